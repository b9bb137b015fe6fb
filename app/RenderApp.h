#pragma once
// The 3D application base class: window, Direct3D device table, device
// opening/reset/switching, message loop, frame step, pauses and error boxes.
#include <d3d8.h>
#include <windows.h>

#include "app/AppError.h"

// One display mode a device can use in fullscreen.
struct ModeEntry {
  UINT Width;
  UINT Height;
  D3DFORMAT Format;
  DWORD BehaviorFlags;           // D3DCREATE_* vertex processing to create with
  D3DFORMAT DepthStencilFormat;  // 0 when no depth buffer is used
};

struct DeviceEntry {
  static constexpr UINT MaxModes = 150;

  D3DDEVTYPE DeviceType;
  D3DCAPS8 Caps;
  BOOL CanRenderWindowed;
  UINT ModeCount;
  ModeEntry Modes[MaxModes];
  UINT CurrentMode;  // the fullscreen mode; the game writes it to choose one
  BOOL Windowed;
  D3DMULTISAMPLE_TYPE WindowedMultiSampleType;
  D3DMULTISAMPLE_TYPE FullscreenMultiSampleType;
};

struct AdapterEntry {
  static constexpr UINT MaxDevices = 5;

  D3DDISPLAYMODE DesktopMode;
  UINT DeviceCount;
  DeviceEntry Devices[MaxDevices];
  UINT CurrentDevice;
};

class RenderApp {
 public:
  static constexpr UINT MaxAdapters = 10;
  // Scratch limits while one adapter is enumerated.
  static constexpr UINT MaxScratchModes = 100;
  static constexpr UINT MaxScratchFormats = 20;

  RenderApp();
  RenderApp(const RenderApp&) = delete;
  RenderApp& operator=(const RenderApp&) = delete;

  // The overridable operations, in table order.
  virtual HRESULT PrepareWindowForMode();
  virtual HRESULT AcceptDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format);
  virtual HRESULT InitOnce();
  virtual HRESULT CreateDeviceResources();
  virtual HRESULT RestoreDeviceResources();
  virtual HRESULT Update();
  virtual HRESULT Draw();
  virtual HRESULT ReleaseVolatileResources();
  virtual HRESULT DestroyDeviceResources();
  virtual HRESULT Shutdown();
  virtual HRESULT Idle();
  virtual HRESULT Startup(HINSTANCE instance);
  virtual int RunLoop();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void SetPaused(bool pause);
  // Declared after the fifteen operations so that they keep their slots.
  virtual ~RenderApp();

  HRESULT StepFrame();
  HRESULT CloseDevice();
  HRESULT ShowError(HRESULT code, ErrorKind kind);

  // Device table and device management.
  HRESULT EnumerateDevices();
  static int CompareModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);
  bool PickDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT target,
                              D3DFORMAT* depthStencil);
  HRESULT OpenDevice();
  HRESULT ResetDevice();
  HRESULT SwitchFullscreen();
  HRESULT FallBackToWindowed();
  HRESULT ChooseDevice();
  static HRESULT InstallDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, bool watermark);

  AdapterEntry& CurrentAdapterEntry() { return Adapters[CurrentAdapter]; }
  DeviceEntry& CurrentDeviceEntry();
  ModeEntry& CurrentModeEntry();

  static RenderApp* Instance;
  static INT PauseCount;

  AdapterEntry Adapters[MaxAdapters];
  UINT AdapterCount = 0;
  UINT CurrentAdapter = 0;
  BOOL Windowed = 0;
  BOOL Active = 0;
  BOOL Ready = 0;
  D3DPRESENT_PARAMETERS PresentParameters;
  HWND Window = nullptr;
  HWND FocusWindow = nullptr;
  IDirect3D8* Direct3D = nullptr;
  IDirect3DDevice8* Device = nullptr;
  UINT BackBufferWidth = 0;
  UINT BackBufferHeight = 0;
  DWORD WindowStyle = 0;
  RECT WindowBounds;
  RECT ClientRect;
  float Time = 0.0f;
  float ElapsedTime = 0.0f;
  const char* WindowTitle = "D3D8 Application";
  BOOL UseDepthBuffer = 0;
  UINT MinDepthBits = 16;
  UINT MinStencilBits = 0;
  UINT CreationWidth = 400;
  UINT CreationHeight = 300;
  BOOL ShowCursorWhenFullscreen = 0;

 private:
  void FillPresentParameters();
  void PutWindowBack();
  void ReadBackBufferSize();
  void ShowFullscreenCursor();
};

// The window procedure of the "D3D Window" class: hands every message to
// the application object.
LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Builds the device cursor's A8R8G8B8 pixels from the cursor's bitmaps as
// read bottom-up (32 bits a pixel). A null colour bitmap means a monochrome
// cursor whose mask holds the AND mask above the XOR image, so the mask has
// twice the cursor's height. Rows of the result are `pitch` bytes apart.
void ComposeCursorPixels(const DWORD* maskBottomUp, const DWORD* colourBottomUp, UINT width,
                         UINT height, bool watermark, BYTE* surface, INT pitch);
