/*
 * Builds and uses the table of adapters, devices and fullscreen modes that RenderApp opens
 * Direct3D 8 devices from. EnumerateDevices collects each adapter's modes, then for a hardware
 * device and a reference device checks which formats render. It picks vertex processing through
 * AcceptDevice and a depth format through PickDepthStencilFormat, and keeps devices that have at
 * least one mode. OpenDevice, ResetDevice, SwitchFullscreen and FallBackToWindowed then work from
 * CurrentAdapter, the adapter's CurrentDevice and the device's CurrentMode, filling
 * PresentParameters before each create or reset.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/RenderApp.h"

namespace {

// Used for fullscreen: a popup with no caption or sizing frame. Windowed mode applies WindowStyle
// instead.
constexpr DWORD FullscreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;
// Hardware is tried before the reference device, so within an adapter it gets the lower index and
// wins the search for the first windowed device.
constexpr D3DDEVTYPE DeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};

bool IsSixteenBit(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// What the hardware devices showed, for the reason given when the reference
// device has to be chosen.
struct HalFindings {
  // These flags gather over every adapter, because EnumerateDevices passes one HalFindings to all
  // of them.
  bool seen = false;
  bool hasMode = false;
  bool canWindow = false;
  bool takesDesktopFormat = false;
};

// An adapter's display modes, sorted, and their formats, the desktop's first.
struct AdapterModes {
  // Index 0 is always the desktop format, even when no listed mode uses it. CheckFormats and
  // EnumerateDevices test that index for windowed rendering.
  D3DFORMAT formats[RenderApp::MaxScratchFormats];
  UINT formatCount = 0;
  D3DDISPLAYMODE modes[RenderApp::MaxScratchModes];
  UINT modeCount = 0;
};

// How a device renders into each format of AdapterModes, when it can.
struct FormatSupport {
  // Each array is indexed like AdapterModes::formats.
  bool usable[RenderApp::MaxScratchFormats] = {};
  DWORD behavior[RenderApp::MaxScratchFormats] = {};
  D3DFORMAT depthStencil[RenderApp::MaxScratchFormats] = {};
};

// Modes of at least 640 x 400, one per size and format.
void CollectModes(IDirect3D8* direct3D, UINT adapter, D3DFORMAT desktopFormat, AdapterModes* found) {
  found->formats[found->formatCount++] = desktopFormat;
  const UINT adapterModeCount = direct3D->GetAdapterModeCount(adapter);
  for (UINT m = 0; m < adapterModeCount; ++m) {
    D3DDISPLAYMODE mode{};
    // A failed call leaves the zeroed mode, which the size filter below drops.
    direct3D->EnumAdapterModes(adapter, m, &mode);
    if (mode.Width < 640 || mode.Height < 400) continue;
    // Modes that differ only in refresh rate count once.
    const bool known = std::any_of(found->modes, found->modes + found->modeCount, [&](const D3DDISPLAYMODE& other) {
      return other.Width == mode.Width && other.Height == mode.Height && other.Format == mode.Format;
    });
    if (known) continue;
    D3DFORMAT* formatsEnd = found->formats + found->formatCount;
    const bool formatKnown = std::find(found->formats, formatsEnd, mode.Format) != formatsEnd;
    // The scratch lists are fixed; what does not fit is left out.
    if (found->modeCount == RenderApp::MaxScratchModes ||
        (!formatKnown && found->formatCount == RenderApp::MaxScratchFormats))
      continue;
    found->modes[found->modeCount++] = mode;
    if (!formatKnown) found->formats[found->formatCount++] = mode.Format;
  }
  // Sorted by CompareModes, so modes come grouped by format and then by size.
  std::sort(found->modes, found->modes + found->modeCount, [](const D3DDISPLAYMODE& x, const D3DDISPLAYMODE& y) {
    return RenderApp::CompareModes(x, y) < 0;
  });
}

// The vertex processing the application accepts for the format: hardware
// (pure first) when the device transforms and lights, else software.
bool ChooseBehavior(RenderApp& app, D3DCAPS8* caps, D3DFORMAT format, DWORD* behavior) {
  // Candidates are tried from most to least hardware, and the first that AcceptDevice allows wins.
  // With the base class, which accepts everything, a device with the pure-device cap gets hardware
  // plus pure. Returns false only when even software processing is refused.
  if (caps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    std::vector<DWORD> candidates;
    if (caps->DevCaps & D3DDEVCAPS_PUREDEVICE)
      candidates.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
    candidates.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING);
    candidates.push_back(D3DCREATE_MIXED_VERTEXPROCESSING);
    for (DWORD flags : candidates) {
      if (SUCCEEDED(app.AcceptDevice(caps, flags, format))) {
        *behavior = flags;
        return true;
      }
    }
  }
  if (FAILED(app.AcceptDevice(caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, format))) return false;
  *behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  return true;
}

void CheckFormats(RenderApp& app, UINT adapter, DeviceEntry& device, const AdapterModes& modes,
                  FormatSupport* support, HalFindings* hal) {
  const bool canWindow = (device.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
  for (UINT f = 0; f < modes.formatCount; ++f) {
    const D3DFORMAT format = modes.formats[f];
    // Checks the format as both display and back-buffer format for fullscreen. A format this
    // device type rejects is skipped without touching the findings.
    if (FAILED(app.Direct3D->CheckDeviceType(adapter, device.DeviceType, format, format, FALSE))) continue;
    if (device.DeviceType == D3DDEVTYPE_HAL) {
      // Hardware findings are recorded before the application's own checks. They therefore
      // describe what the hardware offers even when AcceptDevice or the depth format later rules
      // the format out.
      hal->seen = true;
      if (canWindow) {
        hal->canWindow = true;
        if (f == 0) hal->takesDesktopFormat = true;
      }
    }
    if (!ChooseBehavior(app, &device.Caps, format, &support->behavior[f])) continue;
    // Without a depth buffer, depthStencil stays 0 from FormatSupport's initialiser.
    if (app.UseDepthBuffer &&
        !app.PickDepthStencilFormat(adapter, device.DeviceType, format, &support->depthStencil[f]))
      continue;
    support->usable[f] = true;
  }
}

// Emits one entry for each sorted mode whose format is usable, carrying that format's behaviour
// and depth format.
void ListModes(DeviceEntry& device, const AdapterModes& modes, const FormatSupport& support, HalFindings* hal) {
  for (UINT m = 0; m < modes.modeCount; ++m) {
    for (UINT f = 0; f < modes.formatCount; ++f) {
      if (!support.usable[f] || modes.formats[f] != modes.modes[m].Format) continue;
      if (device.ModeCount == DeviceEntry::MaxModes) continue;
      ModeEntry& entry = device.Modes[device.ModeCount++];
      entry.Width = modes.modes[m].Width;
      entry.Height = modes.modes[m].Height;
      entry.Format = modes.modes[m].Format;
      entry.BehaviorFlags = support.behavior[f];
      entry.DepthStencilFormat = support.depthStencil[f];
      if (device.DeviceType == D3DDEVTYPE_HAL) hal->hasMode = true;
    }
  }
}

// The first 16-bit 1280 x 1024, else the last 1280 x 1024 of another
// format, else the first mode.
void ChooseDefaultMode(DeviceEntry& device) {
  // CurrentMode stays 0 from the memset when no 1280 x 1024 mode exists. Example: if the sorted
  // list holds 1280 x 1024 first in a 32-bit format and later in R5G6B5, CurrentMode is set at the
  // first and then at the second, where the loop stops.
  for (UINT m = 0; m < device.ModeCount; ++m) {
    const ModeEntry& entry = device.Modes[m];
    if (entry.Width == 1280 && entry.Height == 1024) {
      device.CurrentMode = m;
      if (IsSixteenBit(entry.Format)) break;
    }
  }
}

// Why the reference device was chosen over the hardware.
HRESULT ReferenceReason(const HalFindings& hal) {
  // Checked in order, so the first missing finding names the reason. Only when all four hold is
  // the fault put on the desktop format's features.
  if (!hal.seen) return AppError::NoAcceleratedDevice;
  if (!hal.hasMode) return AppError::AcceleratorLacksFeatures;
  if (!hal.canWindow) return AppError::AcceleratorCannotWindow;
  if (!hal.takesDesktopFormat) return AppError::AcceleratorDesktopFormat;
  return AppError::AcceleratorDesktopFeatures;
}

}  // namespace

DeviceEntry& RenderApp::CurrentDeviceEntry() {
  AdapterEntry& adapter = CurrentAdapterEntry();
  return adapter.Devices[adapter.CurrentDevice];
}

ModeEntry& RenderApp::CurrentModeEntry() {
  DeviceEntry& device = CurrentDeviceEntry();
  // A mode index written from outside is only trusted inside the list.
  return device.Modes[device.CurrentMode < device.ModeCount ? device.CurrentMode : 0];
}

// Returns NoUsableDevice when no adapter keeps a device, and NoWindowedDevice when none renders
// into a window. On success the first windowed device is current and Windowed is set.
HRESULT RenderApp::EnumerateDevices() {
  HalFindings hal;
  const UINT adapterCount = Direct3D->GetAdapterCount();
  for (UINT a = 0; a < adapterCount && AdapterCount < MaxAdapters; ++a) {
    AdapterEntry& adapter = Adapters[AdapterCount];
    // Zeroed first, so a failed query leaves D3DFMT_UNKNOWN rather than stale data.
    std::memset(&adapter.DesktopMode, 0, sizeof adapter.DesktopMode);
    Direct3D->GetAdapterDisplayMode(a, &adapter.DesktopMode);
    adapter.DeviceCount = 0;
    adapter.CurrentDevice = 0;
    AdapterModes modes;
    CollectModes(Direct3D, a, adapter.DesktopMode.Format, &modes);

    for (D3DDEVTYPE type : DeviceTypes) {
      if (adapter.DeviceCount == AdapterEntry::MaxDevices) break;
      DeviceEntry& device = adapter.Devices[adapter.DeviceCount];
      // Clearing the slot starts ModeCount, CurrentMode, CanRenderWindowed and Windowed at 0.
      std::memset(&device, 0, sizeof device);
      device.DeviceType = type;
      Direct3D->GetDeviceCaps(a, type, &device.Caps);
      device.WindowedMultiSampleType = D3DMULTISAMPLE_NONE;
      device.FullscreenMultiSampleType = D3DMULTISAMPLE_NONE;
      FormatSupport support;
      CheckFormats(*this, a, device, modes, &support, &hal);
      ListModes(device, modes, support, &hal);
      ChooseDefaultMode(device);
      // Windowed rendering needs the desktop format, index 0, to be usable as well as the windowed
      // caps bit.
      if (support.usable[0] && (device.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
        device.CanRenderWindowed = 1;
        device.Windowed = 1;
      }
      // A device without modes is not counted, so the next device type reuses its slot. The same
      // holds for adapters below.
      if (device.ModeCount > 0) ++adapter.DeviceCount;
    }
    if (adapter.DeviceCount > 0) ++AdapterCount;
  }

  if (AdapterCount == 0) return AppError::NoUsableDevice;

  // The first device that renders into a window.
  for (UINT a = 0; a < AdapterCount; ++a) {
    AdapterEntry& adapter = Adapters[a];
    for (UINT d = 0; d < adapter.DeviceCount; ++d) {
      if (!adapter.Devices[d].Windowed) continue;
      CurrentAdapter = a;
      adapter.CurrentDevice = d;
      Windowed = 1;
      // Non-fatal: the reference device stays chosen, and a message box explains why hardware was
      // passed over.
      if (adapter.Devices[d].DeviceType == D3DDEVTYPE_REF) ShowError(ReferenceReason(hal), ErrorKind::ReferenceFallback);
      return S_OK;
    }
  }
  return AppError::NoWindowedDevice;
}

// Orders formats by descending enum value, then width and height ascending. For example, 640 x 480
// sorts before 800 x 600 in the same format.
int RenderApp::CompareModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  const INT formatA = static_cast<INT>(a.Format);
  const INT formatB = static_cast<INT>(b.Format);
  if (formatA > formatB) return -1;
  if (formatA < formatB) return 1;
  if (a.Width < b.Width) return -1;
  if (a.Width > b.Width) return 1;
  if (a.Height < b.Height) return -1;
  if (a.Height > b.Height) return 1;
  return 0;
}

// Takes the first candidate in table order that meets MinDepthBits and MinStencilBits, that the
// device accepts as a depth-stencil surface, and that matches the target format. With
// MinStencilBits 1, the bit counts skip D16, D15S1 and D24X8, so D24S8 is the first checked with
// Direct3D. When nothing fits it returns false and leaves depthStencil untouched.
bool RenderApp::PickDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT target,
                                       D3DFORMAT* depthStencil) {
  struct Candidate {
    D3DFORMAT format;
    UINT depthBits;
    UINT stencilBits;
  };
  static const Candidate candidates[] = {
      {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
      {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
  };
  for (const Candidate& candidate : candidates) {
    if (MinDepthBits > candidate.depthBits || MinStencilBits > candidate.stencilBits) continue;
    if (FAILED(Direct3D->CheckDeviceFormat(adapter, type, target, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_SURFACE, candidate.format)))
      continue;
    if (FAILED(Direct3D->CheckDepthStencilMatch(adapter, type, target, target, candidate.format)))
      continue;
    *depthStencil = candidate.format;
    return true;
  }
  return false;
}

// Windowed mode sizes the back buffer to the client rectangle in the desktop format; fullscreen
// takes the current mode's size and format. The depth format always comes from the current mode.
void RenderApp::FillPresentParameters() {
  const AdapterEntry& adapter = CurrentAdapterEntry();
  const DeviceEntry& device = CurrentDeviceEntry();
  const ModeEntry& mode = CurrentModeEntry();
  // Zeroing leaves refresh rate and presentation interval at their defaults.
  std::memset(&PresentParameters, 0, sizeof PresentParameters);
  if (Windowed) {
    PresentParameters.BackBufferWidth = ClientRect.right - ClientRect.left;
    PresentParameters.BackBufferHeight = ClientRect.bottom - ClientRect.top;
    PresentParameters.BackBufferFormat = adapter.DesktopMode.Format;
    PresentParameters.MultiSampleType = device.WindowedMultiSampleType;
  } else {
    PresentParameters.BackBufferWidth = mode.Width;
    PresentParameters.BackBufferHeight = mode.Height;
    PresentParameters.BackBufferFormat = mode.Format;
    PresentParameters.MultiSampleType = device.FullscreenMultiSampleType;
  }
  PresentParameters.BackBufferCount = 1;
  PresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  PresentParameters.hDeviceWindow = Window;
  PresentParameters.Windowed = device.Windowed;
  PresentParameters.EnableAutoDepthStencil = UseDepthBuffer;
  PresentParameters.AutoDepthStencilFormat = mode.DepthStencilFormat;
}

// Restores the rectangle saved in WindowBounds and drops any topmost state left from fullscreen.
void RenderApp::PutWindowBack() {
  SetWindowPos(Window, HWND_NOTOPMOST, WindowBounds.left, WindowBounds.top,
               WindowBounds.right - WindowBounds.left, WindowBounds.bottom - WindowBounds.top,
               SWP_SHOWWINDOW);
}

void RenderApp::ReadBackBufferSize() {
  IDirect3DSurface8* backBuffer = nullptr;
  if (SUCCEEDED(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
    D3DSURFACE_DESC description{};
    backBuffer->GetDesc(&description);
    BackBufferWidth = description.Width;
    BackBufferHeight = description.Height;
    backBuffer->Release();
  }
}

// Called after each device create and reset, and only acts for fullscreen with
// ShowCursorWhenFullscreen set.
void RenderApp::ShowFullscreenCursor() {
  if (!ShowCursorWhenFullscreen || Windowed) return;
  // The window class's cursor becomes the device's hardware cursor.
  InstallDeviceCursor(Device, reinterpret_cast<HCURSOR>(GetClassLongPtrA(Window, GCL_HCURSOR)), true);
  Device->ShowCursor(TRUE);
}

// Sets the window style, fills PresentParameters, creates the device, then runs
// CreateDeviceResources and RestoreDeviceResources; if either fails, both are undone and the
// device released. A failed hardware device is replaced by adapter 0's reference device and
// OpenDevice is called again. The recursion ends because a failure on a non-hardware device
// returns at the type check.
HRESULT RenderApp::OpenDevice() {
  // After the teardown there is nothing to create a device with.
  if (!Direct3D || AdapterCount == 0) return E_FAIL;
  DeviceEntry& device = CurrentDeviceEntry();
  const ModeEntry& mode = CurrentModeEntry();
  PrepareWindowForMode();
  FillPresentParameters();

  if (device.Caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
    ShowError(AppError::NothingRendered, ErrorKind::Warning);

  Device = nullptr;
  HRESULT hr = Direct3D->CreateDevice(CurrentAdapter, device.DeviceType, FocusWindow,
                                      mode.BehaviorFlags, &PresentParameters, &Device);
  if (SUCCEEDED(hr) && Device) {
    if (Windowed) PutWindowBack();
    ReadBackBufferSize();
    ShowFullscreenCursor();
    hr = CreateDeviceResources();
    if (SUCCEEDED(hr)) hr = RestoreDeviceResources();
    if (SUCCEEDED(hr)) {
      Active = 1;
      return S_OK;
    }
    ReleaseVolatileResources();
    DestroyDeviceResources();
    SAFE_RELEASE(Device);
  } else {
    Device = nullptr;
    if (SUCCEEDED(hr)) hr = E_FAIL;
  }

  if (device.DeviceType != D3DDEVTYPE_HAL) return hr;

  // Fall back to the reference device of the first adapter.
  AdapterEntry& first = Adapters[0];
  UINT reference = 0;
  while (reference < first.DeviceCount && first.Devices[reference].DeviceType != D3DDEVTYPE_REF)
    ++reference;
  if (AdapterCount == 0 || reference == first.DeviceCount) return hr;
  CurrentAdapter = 0;
  first.CurrentDevice = reference;
  // The retry takes the reference device's windowed flag, which may change the mode.
  Windowed = first.Devices[reference].Windowed;
  PutWindowBack();
  PrepareWindowForMode();
  ShowError(hr, ErrorKind::ReferenceFallback);
  return OpenDevice();
}

HRESULT RenderApp::ResetDevice() {
  if (!Device) return D3DERR_INVALIDCALL;
  // Volatile resources are released before Reset and rebuilt by RestoreDeviceResources only after
  // a successful reset.
  HRESULT hr = ReleaseVolatileResources();
  if (FAILED(hr)) return hr;
  hr = Device->Reset(&PresentParameters);
  // Lost again: the frame step resets once the device can be reset.
  if (hr == D3DERR_DEVICELOST) return S_OK;
  if (FAILED(hr)) return hr;
  ReadBackBufferSize();
  ShowFullscreenCursor();
  hr = RestoreDeviceResources();
  if (FAILED(hr)) return hr;
  return S_OK;
}

// Toggles the current device between windowed and fullscreen with a reset. Leaving fullscreen on a
// device that cannot window, or failing to get back to a window, goes through FallBackToWindowed,
// which recreates the device. Ready stays 0 meanwhile, so RunLoop steps no frames.
HRESULT RenderApp::SwitchFullscreen() {
  // A fatal error has released the device: the program is closing.
  if (!Device || !Direct3D) return E_FAIL;
  DeviceEntry& device = CurrentDeviceEntry();
  if (!Windowed && !device.CanRenderWindowed) return FallBackToWindowed();

  Ready = 0;
  Windowed = !Windowed;
  // Kept equal to Windowed because FillPresentParameters reads the device's flag.
  device.Windowed = Windowed;
  PrepareWindowForMode();
  FillPresentParameters();

  HRESULT hr = ResetDevice();
  if (FAILED(hr)) {
    if (Windowed) return FallBackToWindowed();
    // Fullscreen could not be entered: go back to the window and say so,
    // rather than leaving the program waiting on a device it cannot reset.
    Windowed = 1;
    device.Windowed = 1;
    PrepareWindowForMode();
    FillPresentParameters();
    if (FAILED(ResetDevice())) return FallBackToWindowed();
    PutWindowBack();
    Ready = 1;
    ShowError(AppError::DeviceResetFailed, ErrorKind::Warning);
    return hr;
  }
  if (Windowed) PutWindowBack();
  Ready = 1;
  return S_OK;
}

// If the current device cannot render windowed, picks the first device in table order that can. It
// then releases the device and opens a new one in a window. Any reference left after Release, or a
// failed open, is fatal and closes the window.
HRESULT RenderApp::FallBackToWindowed() {
  if (!Direct3D || AdapterCount == 0) return E_FAIL;
  if (!CurrentDeviceEntry().CanRenderWindowed) {
    bool found = false;
    for (UINT a = 0; a < AdapterCount && !found; ++a) {
      for (UINT d = 0; d < Adapters[a].DeviceCount; ++d) {
        if (Adapters[a].Devices[d].CanRenderWindowed) {
          CurrentAdapter = a;
          Adapters[a].CurrentDevice = d;
          found = true;
          break;
        }
      }
    }
    if (!found) return E_FAIL;
  }

  CurrentDeviceEntry().Windowed = 1;
  Windowed = 1;
  Ready = 0;
  ReleaseVolatileResources();
  DestroyDeviceResources();
  if (Device) {
    const ULONG references = Device->Release();
    Device = nullptr;
    // A nonzero count means something else still holds the old device.
    if (references > 0) return ShowError(AppError::ObjectsStillReferenced, ErrorKind::Fatal);
  }
  HRESULT hr = OpenDevice();
  if (FAILED(hr)) return ShowError(hr, ErrorKind::Fatal);
  Ready = 1;
  return S_OK;
}

HRESULT RenderApp::PrepareWindowForMode() {
  SetWindowLongA(Window, GWL_STYLE, static_cast<LONG>(Windowed ? WindowStyle : FullscreenStyle));
  return S_OK;
}

// Only a fullscreen application acts here: it switches back to a window.
HRESULT RenderApp::ChooseDevice() {
  if (!Windowed && FAILED(SwitchFullscreen())) {
    // A failed fall-back has already shown its fatal box and torn down.
    if (Device) ShowError(AppError::DeviceResetFailed, ErrorKind::Fatal);
    return E_FAIL;
  }
  return S_OK;
}
