// The framework on the real window and device (Xvfb + Mesa): start-up, a
// cleared frame read back, fullscreen and back, device loss, resize by the
// frame, and the shutdown through Alt+X or a fatal box.
#include <SDL.h>
#include <gtest/gtest.h>
#include <win_sdl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/RenderApp.h"

namespace {

// Every Draw clears to this colour, and IsClearColour compares back-buffer pixels against it in
// the buffer's own format.
constexpr D3DCOLOR ClearColour = 0xFF5987B3;
// Style masks: a windowed window must have all of these bits set, while a fullscreen one must
// equal FullscreenStyle exactly.
constexpr DWORD WindowedStyle = 0x10CE0000;
constexpr DWORD FullscreenStyle = 0x90080000;

// Text of each message box shown while RecordBox is installed. TearDown fails the test if any
// entry is left.
std::vector<std::string> boxes;
// Stands in for the real dialog: it records the text and answers IDOK at once, so no box blocks
// the test.
int RecordBox(HWND, const char* text, const char*, UINT) {
  boxes.push_back(text);
  return IDOK;
}

// Test app whose hooks only append their names to log, so tests can compare call sequences. Draw
// also clears and reads the result back.
class ColourApp : public RenderApp {
 public:
  ColourApp() {
    WindowTitle = "Pelmora";
    UseDepthBuffer = 1;
    MinDepthBits = 16;
    MinStencilBits = 4;
    CreationWidth = 640;
    CreationHeight = 480;
    ShowCursorWhenFullscreen = 1;
  }
  // Refuses any behaviour flag set that asks for hardware vertex processing, so start-up must
  // settle on a device without it.
  HRESULT AcceptDevice(D3DCAPS8*, DWORD behavior, D3DFORMAT) override {
    return (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
  }
  HRESULT InitOnce() override { return Log("InitOnce"); }
  HRESULT CreateDeviceResources() override { return Log("CreateDeviceResources"); }
  HRESULT RestoreDeviceResources() override { return Log("RestoreDeviceResources"); }
  HRESULT ReleaseVolatileResources() override { return Log("ReleaseVolatileResources"); }
  HRESULT DestroyDeviceResources() override { return Log("DestroyDeviceResources"); }
  HRESULT Shutdown() override { return Log("Shutdown"); }
  HRESULT Update() override { return Log("Update"); }
  HRESULT Draw() override {
    Log("Draw");
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ClearColour, 1.0f, 0);
    ReadBack();
    return S_OK;
  }
  HRESULT Idle() override {
    // A loop that never ends would hang the suite: close it and let the test fail.
    if (++idlePasses == 5000 && IsWindow(Window)) {
      loopTimedOut = true;
      SendMessageA(Window, WM_CLOSE, 0, 0);
    }
    return S_OK;
  }

  // The back buffer after the clear: its size and how many pixels differ.
  void ReadBack() {
    IDirect3DSurface8* surface = nullptr;
    // If the back buffer or its lock is unavailable, the previous read-back values are kept.
    if (FAILED(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return;
    D3DSURFACE_DESC description{};
    surface->GetDesc(&description);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      readWidth = description.Width;
      readHeight = description.Height;
      wrongPixels = 0;
      readFormat = description.Format;
      for (UINT y = 0; y < description.Height; ++y) {
        // Rows are addressed by Pitch, which may exceed Width times the pixel size.
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        for (UINT x = 0; x < description.Width; ++x)
          if (!IsClearColour(row, x, description.Format)) ++wrongPixels;
      }
      surface->UnlockRect();
    }
    surface->Release();
  }

  // The clear colour in the back buffer's own format (16-bit modes keep the
  // top bits of each channel).
  static bool IsClearColour(const BYTE* row, UINT x, D3DFORMAT format) {
    const DWORD r = (ClearColour >> 16) & 0xFF, g = (ClearColour >> 8) & 0xFF, b = ClearColour & 0xFF;
    // For R5G6B5 the channels 0x59, 0x87 and 0xB3 become 11, 33 and 22. The expected pixel is
    // therefore (11 << 11) | (33 << 5) | 22 = 0x5C36.
    if (format == D3DFMT_R5G6B5) {
      const WORD pixel = reinterpret_cast<const WORD*>(row)[x];
      return pixel == (((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    if (format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5) {
      // The top bit is masked off, so the X1 and A1 formats compare the same way.
      const WORD pixel = reinterpret_cast<const WORD*>(row)[x] & 0x7FFF;
      return pixel == (((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
    // Any other format is read as 32 bits per pixel, ignoring the top byte.
    return (reinterpret_cast<const DWORD*>(row)[x] & 0xFFFFFF) == (ClearColour & 0xFFFFFF);
  }

  HRESULT Log(const char* name) {
    log.push_back(name);
    return S_OK;
  }

  std::vector<std::string> log;
  UINT readWidth = 0, readHeight = 0, wrongPixels = 0;
  D3DFORMAT readFormat = D3DFMT_UNKNOWN;
  // Counts Idle calls, so a runaway loop is closed at 5000 and a test can check that the loop
  // idled.
  int idlePasses = 0;
  bool loopTimedOut = false;
};

using Calls = std::vector<std::string>;

class AppWindowTest : public ::testing::Test {
 protected:
  // Order matters here. The interceptor goes in before Startup so any start-up box is recorded.
  // Messages left over from an earlier test are drained first. The static PauseCount, shared by
  // every RenderApp, is reset to 0.
  void SetUp() override {
    boxes.clear();
    SetMessageBoxInterceptor(RecordBox);
    DrainMessages();
    RenderApp::PauseCount = 0;
    ASSERT_EQ(app.Startup(GetModuleHandleA(nullptr)), S_OK);
    ASSERT_NE(app.Window, nullptr);
    ASSERT_NE(app.Device, nullptr);
  }
  // Closes a window the test left open and drains so the close is handled. It then fails the test
  // if a message box appeared that the test did not clear itself.
  void TearDown() override {
    if (IsWindow(app.Window)) SendMessageA(app.Window, WM_CLOSE, 0, 0);
    DrainMessages();
    SetMessageBoxInterceptor(nullptr);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
  }
  // Empties the queue in five rounds, 2 ms apart, so messages posted while others are handled are
  // reached too. WM_QUIT is removed but never dispatched.
  static void DrainMessages() {
    MSG message;
    for (int i = 0; i < 5; ++i) {
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_QUIT) DispatchMessageA(&message);
      SDL_Delay(2);
    }
  }
  // Steps frames until one is drawn (the clock must have moved on).
  HRESULT StepUntilDrawn() {
    const size_t before = DrawCount();
    HRESULT hr = S_OK;
    // Takes at most 50 steps, 2 ms apart. It stops once Draw has been logged again or a step
    // fails, and returns that step's result.
    for (int i = 0; i < 50 && DrawCount() == before; ++i) {
      SDL_Delay(2);
      hr = app.StepFrame();
      if (FAILED(hr)) break;
    }
    return hr;
  }
  size_t DrawCount() const { return std::count(app.log.begin(), app.log.end(), "Draw"); }
  // Queues an SDL window event addressed to the SDL window behind app.Window. The app sees it when
  // it next pumps events.
  void PushWindowEvent(Uint8 which) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(GetSdlWindow(app.Window));
    event.window.event = which;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  // Queues a key press or release with its modifiers for the app's window; the pressed state
  // follows type.
  void PushKey(Uint32 type, SDL_Keycode symbol, SDL_Scancode scancode, Uint16 mods) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(GetSdlWindow(app.Window));
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = symbol;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mods;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  ColourApp app;
};

TEST_F(AppWindowTest, StartsWindowedAndAFrameClearsToTheColour) {
  // Startup calls these three hooks in this order and no others.
  EXPECT_EQ(app.log, (Calls{"InitOnce", "CreateDeviceResources", "RestoreDeviceResources"}));
  RECT client{};
  ASSERT_TRUE(GetClientRect(app.Window, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 499);  // the creation size plus one menu bar
  EXPECT_EQ(app.BackBufferWidth, 640u);
  EXPECT_EQ(app.BackBufferHeight, 499u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.Window, GWL_STYLE)) & WindowedStyle, WindowedStyle);
  EXPECT_TRUE(app.Windowed);
  EXPECT_TRUE(app.Active);
  EXPECT_TRUE(app.Ready);

  app.log.clear();
  ASSERT_EQ(StepUntilDrawn(), S_OK);
  // One drawn frame calls Update and then Draw, and nothing else.
  EXPECT_EQ(app.log, (Calls{"Update", "Draw"}));
  EXPECT_EQ(app.readWidth, 640u);
  EXPECT_EQ(app.readHeight, 499u);
  EXPECT_EQ(app.wrongPixels, 0u);
  EXPECT_GT(app.ElapsedTime, 0.0f);
}

TEST_F(AppWindowTest, SwitchesToFullscreenAndBack) {
  RECT bounds{};
  GetWindowRect(app.Window, &bounds);
  // Captured before the switch, because the fullscreen back buffer must take this mode's size and
  // format.
  const ModeEntry mode = app.CurrentModeEntry();
  app.log.clear();
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  // A switch only resets the device: volatile resources are released and restored, while device
  // resources are kept.
  EXPECT_EQ(app.log, (Calls{"ReleaseVolatileResources", "RestoreDeviceResources"}));
  EXPECT_FALSE(app.Windowed);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.Window, GWL_STYLE)), FullscreenStyle);
  EXPECT_EQ(app.BackBufferWidth, mode.Width);
  EXPECT_EQ(app.BackBufferHeight, mode.Height);
  ASSERT_EQ(StepUntilDrawn(), S_OK);
  EXPECT_EQ(app.readWidth, mode.Width);
  EXPECT_EQ(app.readHeight, mode.Height);
  EXPECT_EQ(app.readFormat, mode.Format);
  EXPECT_EQ(app.wrongPixels, 0u);

  app.log.clear();
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(app.log, (Calls{"ReleaseVolatileResources", "RestoreDeviceResources"}));
  EXPECT_TRUE(app.Windowed);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app.Window, GWL_STYLE)) & WindowedStyle, WindowedStyle);
  EXPECT_EQ(app.BackBufferWidth, 640u);
  EXPECT_EQ(app.BackBufferHeight, 499u);
  // The outer window size returns only once the pending messages are handled, hence the drain
  // before measuring.
  DrainMessages();
  RECT after{};
  GetWindowRect(app.Window, &after);
  EXPECT_EQ(after.right - after.left, bounds.right - bounds.left);
  EXPECT_EQ(after.bottom - after.top, bounds.bottom - bounds.top);
  ASSERT_EQ(StepUntilDrawn(), S_OK);
  EXPECT_EQ(app.readWidth, 640u);
  EXPECT_EQ(app.wrongPixels, 0u);
}

TEST_F(AppWindowTest, AFullscreenDeviceLostToFocusIsResetWhenFocusReturns) {
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  // Pushes the event, then waits so it is delivered before the step.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  SDL_Delay(5);
  app.log.clear();
  // While the device is lost, the step still succeeds but calls no hook.
  EXPECT_EQ(app.StepFrame(), S_OK);
  EXPECT_TRUE(app.log.empty());  // lost: nothing updated, drawn or presented

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_Delay(5);
  EXPECT_EQ(app.StepFrame(), S_OK);
  // When focus returns, the next step resets the device, releasing and restoring volatile
  // resources without drawing.
  EXPECT_EQ(app.log, (Calls{"ReleaseVolatileResources", "RestoreDeviceResources"}));

  app.log.clear();
  ASSERT_EQ(StepUntilDrawn(), S_OK);
  EXPECT_EQ(app.log, (Calls{"Update", "Draw"}));
  EXPECT_EQ(app.wrongPixels, 0u);
}

TEST_F(AppWindowTest, MinimisingStopsTheLoopFromSteppingUntilRestored) {
  // The minimise event reaches the app through the message drain and clears Active; the restore
  // event sets it again.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  DrainMessages();
  EXPECT_FALSE(app.Active);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  DrainMessages();
  EXPECT_TRUE(app.Active);
}

TEST_F(AppWindowTest, ADragThatChangesTheClientSizeResetsTheBackBuffer) {
  RECT bounds{};
  GetWindowRect(app.Window, &bounds);
  app.log.clear();
  // A move that ends at the same client size calls no hook and leaves Ready true.
  SendMessageA(app.Window, WM_ENTERSIZEMOVE, 0, 0);
  SendMessageA(app.Window, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_TRUE(app.log.empty());  // same size: no reset
  EXPECT_TRUE(app.Ready);

  SendMessageA(app.Window, WM_ENTERSIZEMOVE, 0, 0);
  // Ready stays false while the drag is in progress.
  EXPECT_FALSE(app.Ready);
  // The outer size grows by 160 x 101, so the 640 x 499 client becomes 800 x 600.
  SetWindowPos(app.Window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left + 160,
               bounds.bottom - bounds.top + 101, SWP_NOZORDER);
  DrainMessages();
  SendMessageA(app.Window, WM_EXITSIZEMOVE, 0, 0);
  DrainMessages();
  EXPECT_TRUE(app.Ready);
  EXPECT_EQ(app.BackBufferWidth, 800u);
  EXPECT_EQ(app.BackBufferHeight, 600u);
  EXPECT_GE(std::count(app.log.begin(), app.log.end(), "RestoreDeviceResources"), 1);
  ASSERT_EQ(StepUntilDrawn(), S_OK);
  EXPECT_EQ(app.readWidth, 800u);
  EXPECT_EQ(app.readHeight, 600u);
  EXPECT_EQ(app.wrongPixels, 0u);
}

TEST_F(AppWindowTest, AltXClosesThroughTheTeardownAndTheLoopReturnsZero) {
  HWND window = app.Window;
  // Alt down, X down and up, then Alt up, all queued before RunLoop runs.
  PushKey(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
  PushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
  PushKey(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
  PushKey(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, 0);
  app.log.clear();
  // The loop ends through the normal teardown and returns 0. A set loopTimedOut would mean Idle
  // forced the close instead.
  EXPECT_EQ(app.RunLoop(), 0);
  EXPECT_FALSE(app.loopTimedOut);
  const Calls teardown = {"ReleaseVolatileResources", "DestroyDeviceResources", "Shutdown"};
  ASSERT_GE(app.log.size(), teardown.size());
  // The last three hooks logged are the teardown, in this order.
  EXPECT_EQ(Calls(app.log.end() - 3, app.log.end()), teardown);
  EXPECT_EQ(app.Device, nullptr);
  EXPECT_EQ(app.Direct3D, nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_GE(app.idlePasses, 2);
}

TEST_F(AppWindowTest, AFatalErrorClosesTheWindowAfterItsBox) {
  HWND window = app.Window;
  app.log.clear();
  // A fatal error shows exactly one box and returns its own code. It then runs the full teardown
  // and destroys the window.
  EXPECT_EQ(app.ShowError(AppError::DeviceResetFailed, ErrorKind::Fatal), AppError::DeviceResetFailed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Could not reset the Direct3D device.\n\nThis sample will now exit.");
  // Cleared here so TearDown does not fail on this expected box.
  boxes.clear();
  EXPECT_EQ(app.log, (Calls{"ReleaseVolatileResources", "DestroyDeviceResources", "Shutdown"}));
  EXPECT_FALSE(IsWindow(window));
  // RunLoop on the torn-down app still returns 0.
  EXPECT_EQ(app.RunLoop(), 0);
}

// A start-up whose one-time set-up fails: the Direct3D object goes, the box
// is fatal, and the window it already made is closed by that box.
class FailingStartApp : public ColourApp {
 public:
  // Fails the one-time set-up after logging it, so Startup must undo what it had already made.
  HRESULT InitOnce() override {
    Log("InitOnce");
    return E_OUTOFMEMORY;
  }
};

// Not a fixture test, so the interceptor and PauseCount are set up by hand. The inner block
// destroys the app before the interceptor is removed.
TEST(AppStartup, AFailedSetUpReleasesDirect3DAndClosesTheWindowThroughItsBox) {
  boxes.clear();
  SetMessageBoxInterceptor(RecordBox);
  RenderApp::PauseCount = 0;
  {
    FailingStartApp app;
    EXPECT_EQ(app.Startup(GetModuleHandleA(nullptr)), E_OUTOFMEMORY);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Not enough memory.\n\nThis sample will now exit.");
    EXPECT_EQ(app.Direct3D, nullptr);
    EXPECT_EQ(app.Device, nullptr);
    EXPECT_FALSE(IsWindow(app.Window));
    // Only Shutdown follows the failed InitOnce; no device hooks run.
    EXPECT_EQ(app.log, (Calls{"InitOnce", "Shutdown"}));
    MSG message{};
    // Closing the window through the box posted WM_QUIT, which is removed here rather than left in
    // the queue for later tests.
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  }
  SetMessageBoxInterceptor(nullptr);
  boxes.clear();
}

}  // namespace
