/*
 * Runs the application. Startup creates Direct3D, builds the device table, creates the window,
 * runs InitOnce and opens the device. RunLoop then pumps messages and calls StepFrame whenever the
 * queue is empty while Active and Ready are set. StepFrame recovers lost devices, reads the timer
 * and runs Update and Draw before Present. Messages reach HandleMessage through the static
 * Instance, pauses nest in PauseCount, and a fatal ShowError sends WM_CLOSE, whose handler
 * releases everything through CloseDevice.
 */
#include "app/RenderApp.h"

#include <cstring>

#include "app/AppTimer.h"

// Set by the constructor and cleared by the destructor; only the most recently constructed object
// receives messages.
RenderApp* RenderApp::Instance = nullptr;
INT RenderApp::PauseCount = 0;

namespace {
constexpr DWORD WindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr WORD CloseCommand = 40006;  // Alt+X in accelerator table 113
constexpr WORD AcceleratorTable = 113;
constexpr WORD ApplicationIcon = 101;
}  // namespace

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window that outlives its application object gets the default handling.
  if (!RenderApp::Instance) return DefWindowProcA(window, message, wParam, lParam);
  return RenderApp::Instance->HandleMessage(window, message, wParam, lParam);
}

RenderApp::RenderApp() {
  std::memset(Adapters, 0, sizeof Adapters);
  std::memset(&PresentParameters, 0, sizeof PresentParameters);
  WindowBounds = RECT{0, 0, 0, 0};
  ClientRect = RECT{0, 0, 0, 0};
  Instance = this;
}

RenderApp::~RenderApp() {
  if (Instance == this) Instance = nullptr;
}

// The hooks default to success. The default AcceptDevice lets ChooseBehavior take its first
// candidate.
HRESULT RenderApp::AcceptDevice(D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT RenderApp::InitOnce() { return S_OK; }
HRESULT RenderApp::CreateDeviceResources() { return S_OK; }
HRESULT RenderApp::RestoreDeviceResources() { return S_OK; }
HRESULT RenderApp::Update() { return S_OK; }
HRESULT RenderApp::Draw() { return S_OK; }
HRESULT RenderApp::ReleaseVolatileResources() { return S_OK; }
HRESULT RenderApp::DestroyDeviceResources() { return S_OK; }
HRESULT RenderApp::Shutdown() { return S_OK; }
HRESULT RenderApp::Idle() { return S_OK; }

HRESULT RenderApp::Startup(HINSTANCE instance) {
  // Each failure below releases Direct3D and returns through a fatal ShowError.
  Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!Direct3D) return ShowError(AppError::Direct3DUnavailable, ErrorKind::Fatal);

  HRESULT hr = EnumerateDevices();
  if (FAILED(hr)) {
    SAFE_RELEASE(Direct3D);
    return ShowError(hr, ErrorKind::Fatal);
  }

  // A window supplied beforehand is used as it is. Its style and rectangles are read below either
  // way.
  if (!Window) {
    WNDCLASSA windowClass{};
    windowClass.style = 0;  // no double-click messages: every click is a button-down
    windowClass.lpfnWndProc = AppWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ApplicationIcon));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "D3D Window";
    RegisterClassA(&windowClass);

    WindowStyle = WindowedStyle;
    // Sized as for a window with a menu bar, though it gets none: the
    // client area ends up one menu-bar height taller than asked.
    RECT outer{0, 0, static_cast<LONG>(CreationWidth), static_cast<LONG>(CreationHeight)};
    AdjustWindowRect(&outer, WindowStyle, TRUE);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    // Centres the outer window on the primary screen.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - outerWidth / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - outerHeight / 2;
    Window = CreateWindowExA(0, "D3D Window", WindowTitle, WindowStyle, x, y, outerWidth,
                             outerHeight, nullptr, nullptr, instance, nullptr);
    if (!Window) {
      SAFE_RELEASE(Direct3D);
      return ShowError(E_FAIL, ErrorKind::Fatal);
    }
  }
  if (!FocusWindow) FocusWindow = Window;

  WindowStyle = static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE));
  GetWindowRect(Window, &WindowBounds);
  GetClientRect(Window, &ClientRect);

  // The first frame's elapsed time covers InitOnce and the device opening.
  AppTimer(AppTimerCommand::Start);

  hr = InitOnce();
  if (FAILED(hr)) {
    SAFE_RELEASE(Direct3D);
    return ShowError(hr, ErrorKind::Fatal);
  }
  hr = OpenDevice();
  if (FAILED(hr)) {
    SAFE_RELEASE(Direct3D);
    return ShowError(hr, ErrorKind::Fatal);
  }
  Ready = 1;
  return S_OK;
}

int RenderApp::RunLoop() {
  // A missing accelerator table is allowed; messages then go straight to dispatch.
  HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(AcceleratorTable));
  MSG message{};
  message.message = WM_NULL;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  while (message.message != WM_QUIT) {
    BOOL got;
    // While active, PeekMessage keeps the loop spinning so frames run whenever the queue is empty.
    // While inactive, GetMessage blocks until a message arrives, and its 0 for WM_QUIT ends the
    // loop.
    if (Active)
      got = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    else
      got = GetMessageA(&message, nullptr, 0, 0) > 0;

    if (got) {
      if (!accelerators || !TranslateAcceleratorA(Window, accelerators, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    } else if (Active && Ready) {
      // A failed frame closes the window, which posts WM_QUIT for this loop.
      if (FAILED(StepFrame())) SendMessageA(Window, WM_CLOSE, 0, 0);
    }
    Idle();
  }
  return static_cast<int>(message.wParam);
}

// A lost device skips the frame with S_OK. A device that needs a reset is reset, and a windowed
// back buffer first takes the desktop's current format. A frame with zero elapsed time is also
// skipped.
HRESULT RenderApp::StepFrame() {
  if (!Device) return E_FAIL;
  HRESULT hr = Device->TestCooperativeLevel();
  if (FAILED(hr)) {
    if (hr == D3DERR_DEVICELOST) return S_OK;
    if (hr == D3DERR_DEVICENOTRESET) {
      if (Windowed) {
        AdapterEntry& adapter = CurrentAdapterEntry();
        Direct3D->GetAdapterDisplayMode(CurrentAdapter, &adapter.DesktopMode);
        PresentParameters.BackBufferFormat = adapter.DesktopMode.Format;
      }
      return ResetDevice();
    }
    return hr;
  }

  const float running = AppTimer(AppTimerCommand::RunningTime);
  const float elapsed = AppTimer(AppTimerCommand::ElapsedTime);
  if (elapsed == 0.0f) return S_OK;
  Time = running;
  ElapsedTime = elapsed;

  hr = Update();
  if (FAILED(hr)) return hr;
  // A fatal error inside the hook closes the window and releases the device.
  if (!Device) return E_FAIL;
  hr = Draw();
  if (FAILED(hr)) return hr;
  if (!Device) return E_FAIL;
  Device->Present(nullptr, nullptr, nullptr, nullptr);
  return S_OK;
}

// PauseCount nests: entering a size-move loop and then a menu loop gives 2, and stepping resumes
// only when both exits bring it back to 0. The timer stops on the first pause and restarts at 0.
void RenderApp::SetPaused(bool pause) {
  PauseCount += pause ? 1 : -1;
  Ready = PauseCount == 0;
  if (pause && PauseCount == 1) AppTimer(AppTimerCommand::Stop);
  if (PauseCount == 0) AppTimer(AppTimerCommand::Start);
}

HRESULT RenderApp::CloseDevice() {
  // Cleared first so RunLoop stops stepping frames.
  Active = 0;
  Ready = 0;
  if (Device) {
    ReleaseVolatileResources();
    DestroyDeviceResources();
    Device->Release();
    Device = nullptr;
  }
  // Also when the device was already released by a failed fall-back.
  SAFE_RELEASE(Direct3D);
  return Shutdown();
}

LRESULT RenderApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // Minimising clears Active, so RunLoop blocks in GetMessage instead of stepping.
      Active = (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) ? 0 : 1;
      break;

    case WM_PAINT:
      // While stepping is held the scene is still drawn, without an update.
      if (Device && !Ready && Windowed) {
        Draw();
        if (Device) Device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      break;

    case WM_CLOSE:
      // The device goes before the window; PostQuitMessage then ends RunLoop with exit code 0.
      CloseDevice();
      DestroyWindow(window);
      PostQuitMessage(0);
      return 0;

    case WM_SETCURSOR:
      // In fullscreen the GDI cursor is hidden and the device cursor shown in its place.
      if (Active && Ready && !Windowed) {
        SetCursor(nullptr);
        if (ShowCursorWhenFullscreen && Device) Device->ShowCursor(TRUE);
        return TRUE;
      }
      break;

    case WM_GETMINMAXINFO:
      if (lParam) {
        MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize.x = 100;
        limits->ptMinTrackSize.y = 100;
      }
      break;

    case WM_NCHITTEST:
      // Fullscreen has no frame, so every point reports as client area.
      if (!Windowed) return HTCLIENT;
      break;

    case WM_SYSCOMMAND:
      if (!Windowed) {
        // In fullscreen these commands are swallowed. The window cannot be moved, sized or
        // maximised, and keyboard-menu and monitor power-off requests are ignored.
        switch (wParam) {
          case SC_MOVE:
          case SC_SIZE:
          case SC_MAXIMIZE:
          case SC_KEYMENU:
          case SC_MONITORPOWER:
            return TRUE;
        }
      }
      break;

    case WM_MOUSEMOVE:
      if (Active && Ready && Device) {
        POINT cursor{};
        GetCursorPos(&cursor);
        // Windowed mode keeps screen coordinates; fullscreen passes client coordinates.
        if (!Windowed) ScreenToClient(Window, &cursor);
        Device->SetCursorPosition(cursor.x, cursor.y, 0);
      }
      break;

    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      SetPaused(true);
      break;

    case WM_EXITMENULOOP:
      SetPaused(false);
      break;

    case WM_EXITSIZEMOVE:
      SetPaused(false);
      if (Active && Windowed && Device) {
        const RECT previous = ClientRect;
        GetWindowRect(Window, &WindowBounds);
        GetClientRect(Window, &ClientRect);
        // Only a change of client size resets the device; a plain move keeps the back buffer.
        const bool resized = previous.right - previous.left != ClientRect.right - ClientRect.left ||
                             previous.bottom - previous.top != ClientRect.bottom - ClientRect.top;
        if (resized) {
          Ready = 0;
          PresentParameters.BackBufferWidth = ClientRect.right - ClientRect.left;
          PresentParameters.BackBufferHeight = ClientRect.bottom - ClientRect.top;
          if (FAILED(ResetDevice())) {
            ShowError(AppError::DeviceResetFailed, ErrorKind::Fatal);
            // The fatal box has already closed and destroyed the window, so DefWindowProcA is
            // skipped.
            return 0;
          }
          Ready = 1;
        }
      }
      break;

    case WM_POWERBROADCAST:
      // Both power events are answered with TRUE instead of the default handling.
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;

    case WM_COMMAND:
      if (LOWORD(wParam) == CloseCommand) {
        SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Always returns code, so callers can return through it. A fatal error sends WM_CLOSE
// synchronously, so the device and window are gone when this returns. IsWindow keeps a second
// fatal error from closing a destroyed window.
HRESULT RenderApp::ShowError(HRESULT code, ErrorKind kind) {
  const std::string text = ComposeErrorMessage(code, kind);
  const UINT icon = kind == ErrorKind::Fatal ? MB_ICONERROR : MB_ICONWARNING;
  MessageBoxA(nullptr, text.c_str(), WindowTitle, MB_OK | icon);
  if (kind == ErrorKind::Fatal && Window && IsWindow(Window)) SendMessageA(Window, WM_CLOSE, 0, 0);
  return code;
}
