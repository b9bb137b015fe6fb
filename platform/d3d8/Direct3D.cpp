// IDirect3D8 over SDL's video subsystem, and the SDL side of a device's
// window: fullscreen switching, focus tracking for device loss, the cursor.
#include <SDL.h>
#include <win_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d8/Device.h"
#include "platform/d3d8/DriverPin.h"
#include "platform/d3d8/GlBackend.h"
#include "platform/d3d8/TextureFormats.h"

namespace d3d8 {

namespace {

// The two adapter formats reported here, the same pair DesktopFormat chooses between and each
// listed mode carries.
bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }

// Back-buffer formats accepted by CheckDeviceType and CheckDepthStencilMatch: the display formats
// plus the alpha and 555 variants.
bool IsRenderFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
         f == D3DFMT_A1R5G5B5;
}

// Depth formats accepted for depth-stencil surfaces and depth matches.
bool IsDepthFormat(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D16; }

// Binds a device to one SDL window: Apply switches it between windowed and desktop fullscreen, an
// event watch keeps focused_ and minimised_ current for Inactive, and the cursor calls swap
// between the device cursor and the system one. shown_ and modeShown_ record what must be undone
// on leaving fullscreen or on destruction.
class SdlDeviceWindow final : public DeviceWindow {
 public:
  // The watch only sees later events, so the minimised state is read from the window flags here;
  // the watch gets this as user data and must be removed before the object goes.
  SdlDeviceWindow(HWND handle, SDL_Window* window) : handle_(handle), window_(window), id_(SDL_GetWindowID(window)) {
    minimised_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    SDL_AddEventWatch(&SdlDeviceWindow::Watch, this);
  }

  // The watch is removed first so no event can reach Watch with a dangling pointer.
  ~SdlDeviceWindow() override {
    SDL_DelEventWatch(&SdlDeviceWindow::Watch, this);
    // Without its device the window is back on the desktop's pixels.
    if (modeShown_ && Alive()) ShowModeInWindow(handle_, 0, 0);
    if (cursor_) {
      // SDL switches to its default cursor before the custom one is freed, so the freed cursor is
      // never the active one.
      SDL_SetCursor(SDL_GetDefaultCursor());
      SDL_FreeCursor(cursor_);
      RestoreSystemCursor();
    }
  }

  // False once the handle maps to no window or to a different SDL window.
  bool Alive() override { return GetSdlWindow(handle_) == window_; }

  bool Apply(D3DPRESENT_PARAMETERS& p) override {
    if (!Alive()) return false;
    // Windowed: clear the mode picture, leave any fullscreen state and size zero back-buffer
    // dimensions from the drawable.
    if (p.Windowed) {
      modeShown_ = false;
      ShowModeInWindow(handle_, 0, 0);
      if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window_, 0);
      // The device cursor belongs to fullscreen; a window shows the system's.
      if (shown_) {
        shown_ = false;
        RestoreSystemCursor();
      }
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(window_, &w, &h);
      // A zero size takes the drawable size, at least 1; e.g. a 0x0 drawable gives a 1x1 back
      // buffer.
      if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
      if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
      return true;
    }
    // Fullscreen covers the desktop; the back buffer keeps the mode's size
    // and is scaled on present, its shape kept, and the window takes the
    // mode's pixels as a real mode change would. The window is first laid
    // over the whole display itself: without a window manager (a bare X
    // server) nobody carries out the fullscreen request. Leaving
    // fullscreen, the application puts its windowed bounds back.
    SDL_Rect display;
    // A negative display index from SDL falls back to display 0, and the window is only moved and
    // resized when it is not already fullscreen.
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0 &&
        !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    }
    // On failure modeShown_ stays as it was and the caller gets false.
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    ShowModeInWindow(handle_, static_cast<int>(p.BackBufferWidth), static_cast<int>(p.BackBufferHeight));
    modeShown_ = true;
    return true;
  }

  // Where a width x height back buffer lands inside the current drawable, as LetterboxRect
  // computes it.
  RECT FullscreenPicture(UINT width, UINT height) override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return LetterboxRect(static_cast<int>(width), static_cast<int>(height), w, h);
  }

  // Minimised or unfocused both count as inactive, as Watch tracks them.
  bool Inactive() override { return minimised_ || !focused_; }

  void SetCursorImage(const std::vector<uint32_t>& argb, UINT w, UINT h, UINT hotX, UINT hotY) override {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_LockSurface(surface);
    // Rows are copied one at a time because the surface pitch may exceed w * 4 bytes; argb must
    // hold w * h pixels.
    for (UINT y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                  &argb[static_cast<size_t>(y) * w], w * 4);
    SDL_UnlockSurface(surface);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(hotX), static_cast<int>(hotY));
    SDL_FreeSurface(surface);
    if (!cursor) return;
    // The new cursor becomes active only while the device cursor is shown, and the old one is
    // freed after that switch.
    if (shown_) SDL_SetCursor(cursor);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cursor;
  }

  // Hiding restores the system cursor only if the device cursor was shown, so repeated hides do
  // nothing.
  void ShowCursor(bool show) override {
    bool wasShown = shown_;
    shown_ = show;
    if (show) {
      if (cursor_) SDL_SetCursor(cursor_);
      SDL_ShowCursor(SDL_ENABLE);
    } else if (wasShown) {
      // Hiding the device cursor leaves whatever the Win32 calls chose.
      RestoreSystemCursor();
    }
  }

 private:
  // Sees every window event, real or pushed, as it enters the queue.
  static int Watch(void* self, SDL_Event* event) {
    // Events for other windows are ignored; SDL does not use an event watch's return value.
    auto* me = static_cast<SdlDeviceWindow*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != me->id_) return 0;
    switch (event->window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST: me->focused_ = false; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: me->focused_ = true; break;
      case SDL_WINDOWEVENT_MINIMIZED: me->minimised_ = true; break;
      // Both restore and maximise end the minimised state.
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED: me->minimised_ = false; break;
      default: break;
    }
    return 0;
  }

  HWND handle_;
  SDL_Window* window_;
  Uint32 id_;
  bool focused_ = true;  // the device is created by the active application
  bool minimised_ = false;
  // shown_ is set while the device cursor shows; modeShown_ while the window shows the mode's
  // pixels from a fullscreen Apply.
  bool shown_ = false;
  bool modeShown_ = false;
  SDL_Cursor* cursor_ = nullptr;
};

// Adapter 0 is the only adapter and methods reject others. The mode list is built once at
// construction, and the destructor quits the video subsystem Direct3DCreate8 initialised.
class Direct3D final : public win32::RefCounted<IDirect3D8> {
 public:
  Direct3D() { BuildModeList(); }
  ~Direct3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_NOTAVAILABLE; }
  UINT GetAdapterCount() override { return 1; }

  // Zeroes the identifier, then writes the driver name and the SDL video driver in use; the flags
  // argument is ignored.
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
    const char* driver = SDL_GetCurrentVideoDriver();
    std::snprintf(id->Description, sizeof id->Description, "OpenGL on SDL (%s)", driver ? driver : "no video");
    return D3D_OK;
  }

  UINT GetAdapterModeCount(UINT adapter) override {
    return adapter == 0 ? static_cast<UINT>(modes_.size()) : 0;
  }

  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || !out || mode >= modes_.size()) return D3DERR_INVALIDCALL;
    *out = modes_[mode];
    return D3D_OK;
  }

  // The desktop mode of display 0, its format mapped by DesktopFormat.
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return D3DERR_NOTAVAILABLE;
    *out = {static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h), static_cast<UINT>(desktop.refresh_rate),
            DesktopFormat(desktop)};
    return D3D_OK;
  }

  // Only HAL with a listed display and back-buffer format passes; windowed use also needs the
  // display format to match the desktop's, e.g. R5G6B5 on a 32-bit desktop fails.
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(displayFormat) || !IsRenderFormat(backBufferFormat))
      return D3DERR_NOTAVAILABLE;
    if (windowed) {
      D3DDISPLAYMODE desktop{};
      if (FAILED(GetAdapterDisplayMode(0, &desktop)) || desktop.Format != displayFormat) return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    // Depth-stencil usage is answered alone: only surfaces in a depth format pass. Render-target
    // usage is then rejected for every resource type.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
      return resourceType == D3DRTYPE_SURFACE && IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET) return D3DERR_NOTAVAILABLE;
    switch (resourceType) {
      case D3DRTYPE_TEXTURE:
      case D3DRTYPE_SURFACE: return IsTextureFormatSupported(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
      case D3DRTYPE_VERTEXBUFFER: return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
      case D3DRTYPE_INDEXBUFFER:
        return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
      default: return D3DERR_NOTAVAILABLE;
    }
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                     D3DMULTISAMPLE_TYPE samples) override {
    // Only no multisampling is offered, for any format and window mode.
    if (adapter != 0) return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL && samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                 D3DFORMAT depthStencil) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    // The depth/stencil buffer is separate from the colour buffer and
    // combines with every colour format.
    return type == D3DDEVTYPE_HAL && IsDisplayFormat(adapterFormat) && IsRenderFormat(renderTarget) &&
                   IsDepthFormat(depthStencil)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    // Only the hardware device exists; there is no reference rasteriser.
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCaps(caps, 2048);
    return D3D_OK;
  }

  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // processing & (processing - 1) clears the lowest set bit, so it is nonzero when two or more
    // flags are set; e.g. software plus hardware fails, as does no flag at all.
    DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one kind of vertex processing; no pure device (the caps say so).
    if ((processing & (processing - 1)) != 0 || processing == 0 || (flags & D3DCREATE_PUREDEVICE))
      return D3DERR_INVALIDCALL;
    // hDeviceWindow wins over the focus window when set, and it must already be an SDL window.
    HWND deviceWindow = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    SDL_Window* window = GetSdlWindow(deviceWindow);
    if (!window) return D3DERR_INVALIDCALL;
    // The backend gets the same liveness test Alive makes: the handle still maps to this SDL
    // window.
    auto backend = CreateGlBackend(window, [deviceWindow, window] { return GetSdlWindow(deviceWindow) == window; });
    if (!backend) return D3DERR_NOTAVAILABLE;
    KeepGlDriverLoaded();
    auto* created = new Device(this, focusWindow, type, flags, std::move(backend),
                               std::make_unique<SdlDeviceWindow>(deviceWindow, window));
    HRESULT hr = created->Initialise(params);
    // On failure the device is released and its error returned with *device still null.
    if (FAILED(hr)) {
      created->Release();
      return hr;
    }
    *device = created;
    return D3D_OK;
  }

 private:
  static D3DFORMAT DesktopFormat(const SDL_DisplayMode& mode) {
    // 16 bits per pixel maps to R5G6B5; every other depth is reported as X8R8G8B8.
    return SDL_BITSPERPIXEL(mode.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
  }

  // Collects unique sizes from display 0's modes and the desktop, sorts them by width, height then
  // refresh, and lists each size twice, R5G6B5 first. E.g. a 1280x1024 desktop admits all four
  // classic sizes, the last merging with the desktop's own entry.
  void BuildModeList() {
    struct Size {
      UINT w, h, refresh;
    };
    std::vector<Size> sizes;
    // A linear scan drops exact repeats of width, height and refresh.
    auto add = [&](UINT w, UINT h, UINT refresh) {
      for (const Size& s : sizes)
        if (s.w == w && s.h == h && s.refresh == refresh) return;
      sizes.push_back({w, h, refresh});
    };
    // A negative count from SDL leaves the loop empty.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(0, i, &m) == 0) add(m.w, m.h, m.refresh_rate);
    }
    // Fullscreen scales the back buffer onto the desktop, so the classic
    // sizes up to the desktop's are always available.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
      add(desktop.w, desktop.h, desktop.refresh_rate);
      const Size classic[] = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}, {1280, 1024, 0}};
      for (const Size& c : classic)
        if (c.w <= static_cast<UINT>(desktop.w) && c.h <= static_cast<UINT>(desktop.h))
          add(c.w, c.h, desktop.refresh_rate);
    }
    std::sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) {
      return a.w != b.w ? a.w < b.w : a.h != b.h ? a.h < b.h : a.refresh < b.refresh;
    });
    for (const Size& s : sizes) {
      modes_.push_back({s.w, s.h, s.refresh, D3DFMT_R5G6B5});
      modes_.push_back({s.w, s.h, s.refresh, D3DFMT_X8R8G8B8});
    }
  }

  std::vector<D3DDISPLAYMODE> modes_;
};

}  // namespace

}  // namespace d3d8

// Any other SDK version, or a failed video init, gives null; each success pairs one
// SDL_InitSubSystem with the SDL_QuitSubSystem in ~Direct3D.
IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return new d3d8::Direct3D();
}
