/*
 * Implements IDirect3D8 from sets and maps a test fills, so adapter enumeration and device
 * selection can run without hardware. Adapters, modes and caps come from public fields; the Check
 * methods answer D3D_OK only for (device type, format) pairs a test added through Accept and
 * AcceptDepth. CreateDevice logs each attempt, returns the scripted failure for its device type if
 * there is one, and otherwise makes a stub Device that this object keeps owning.
 */
#pragma once
// A scriptable Direct3D object for the framework's tests: its adapters and
// their modes, the caps of each device type, which formats pass the checks,
// and what creating a device answers. The devices it makes are stub
// devices that log into the same call log.
#include <d3d8.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/StubDevice.h"

namespace stub {

class Direct3D : public IDirect3D8 {
 public:
  // One adapter: the mode GetAdapterDisplayMode answers and the list that mode enumeration walks.
  struct Adapter {
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;
  };

  // Both device types can render windowed; only HAL reports hardware transform and lighting, and
  // every other cap is zero.
  explicit Direct3D(CallLog* log) : log(log) {
    std::memset(&halCaps, 0, sizeof halCaps);
    std::memset(&refCaps, 0, sizeof refCaps);
    halCaps.DeviceType = D3DDEVTYPE_HAL;
    halCaps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    halCaps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    refCaps.DeviceType = D3DDEVTYPE_REF;
    refCaps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
  }

  // Lets CheckDeviceType pass for the type and these display formats.
  void Accept(D3DDEVTYPE type, std::initializer_list<D3DFORMAT> formats) {
    for (D3DFORMAT format : formats) acceptedFormats.insert({type, format});
  }
  void AcceptDepth(D3DDEVTYPE type, std::initializer_list<D3DFORMAT> formats) {
    for (D3DFORMAT format : formats) acceptedDepth.insert({type, format});
  }
  // Null before any device was made.
  Device* LastDevice() { return devices.empty() ? nullptr : devices.back().get(); }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    // Unlike the device, `log` must not be null here and in CreateDevice.
    log->push_back("Direct3D::Release");
    return --references;
  }
  HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3DERR_INVALIDCALL; }
  UINT GetAdapterModeCount(UINT adapter) override {
    // Out-of-range adapters have no modes.
    return adapter < adapters.size() ? static_cast<UINT>(adapters[adapter].modes.size()) : 0;
  }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter >= adapters.size() || mode >= adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].modes[mode];
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].desktop;
    return D3D_OK;
  }
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL) override {
    // The back buffer format must equal the display format: X8R8G8B8 with an A8R8G8B8 back buffer
    // fails even when X8R8G8B8 is accepted. The adapter and windowed flag are ignored.
    return display == back && acceptedFormats.count({type, display}) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                            D3DFORMAT format) override {
    // Only depth-stencil usage can pass; any other usage fails whatever the format.
    return usage == D3DUSAGE_DEPTHSTENCIL && acceptedDepth.count({type, format}) ? D3D_OK
                                                                                  : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override {
    // Multisampling is never available.
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT format) override {
    // A format listed in mismatchedDepth fails here even though it is accepted.
    return acceptedDepth.count({type, format}) && !mismatchedDepth.count({type, format})
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE type, D3DCAPS8* caps) override {
    *caps = type == D3DDEVTYPE_HAL ? halCaps : refCaps;
    return D3D_OK;
  }
  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behavior,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    log->push_back(type == D3DDEVTYPE_HAL ? "CreateDevice(HAL)" : "CreateDevice(REF)");
    // Recorded before the scripted answer, so failed attempts set them too.
    createdBehavior = behavior;
    createdAdapter = adapter;
    auto found = createResults.find(type);
    // A type with no entry, or with a success code, makes a device.
    if (found != createResults.end() && FAILED(found->second)) {
      *device = nullptr;
      return found->second;
    }
    // The unique_ptr keeps the device alive until this object is destroyed; the device's Release
    // only counts.
    devices.push_back(std::make_unique<Device>(log, *parameters));
    *device = devices.back().get();
    return D3D_OK;
  }

  CallLog* log;
  std::vector<Adapter> adapters;
  D3DCAPS8 halCaps;
  D3DCAPS8 refCaps;
  std::set<std::pair<D3DDEVTYPE, D3DFORMAT>> acceptedFormats;
  std::set<std::pair<D3DDEVTYPE, D3DFORMAT>> acceptedDepth;
  std::set<std::pair<D3DDEVTYPE, D3DFORMAT>> mismatchedDepth;  // pass the format check, fail the match
  std::map<D3DDEVTYPE, HRESULT> createResults;
  std::vector<std::unique_ptr<Device>> devices;
  DWORD createdBehavior = 0;
  UINT createdAdapter = 0;
  ULONG references = 1;
};

// Builds a display mode for the Adapter lists; other fields stay zero.
inline D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60) {
  D3DDISPLAYMODE mode{};
  mode.Width = width;
  mode.Height = height;
  mode.RefreshRate = refresh;
  mode.Format = format;
  return mode;
}

}  // namespace stub
