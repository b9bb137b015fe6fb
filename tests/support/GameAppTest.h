#pragma once
// The real game application on the real device, in a temporary copy of the
// generated data, driven through its message queue with a clock that moves
// only when the test says so. Message boxes are recorded; a test that ends
// with one shown fails.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/AppTimer.h"
#include "gameapp/GameApp.h"
#include "support/Settings.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GeneratedData.h"
#include "tests/support/MessageBoxRecorder.h"

class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    ShownBoxes().clear();
    SetMessageBoxInterceptor(RecordBox);
    fake_clock::Use(10.0);
    RenderApp::PauseCount = 0;
    SetSettingsFile("./tavrel.ini");
  }
  void TearDown() override {
    if (IsWindow(app_.Window)) SendMessageA(app_.Window, WM_CLOSE, 0, 0);
    Pump();
    SetAppTimerClock(nullptr);
    SetMessageBoxInterceptor(nullptr);
    EXPECT_TRUE(ShownBoxes().empty()) << (ShownBoxes().empty() ? "" : ShownBoxes()[0].text);
  }

  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  // Lets what SDL and the display server report (pointer warps, window
  // changes) come in before new input.
  void Settle(int passes = 3, int milliseconds = 5) {
    for (int i = 0; i < passes; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      Pump();
    }
  }
  // One pass of the loop with a frame of the given length.
  void Step(float seconds) {
    fake_clock::Advance(seconds);
    Pump();
    if (IsWindow(app_.Window)) {
      ASSERT_EQ(S_OK, app_.StepFrame());
    }
    app_.Idle();
  }

  // The client area resized as a player drags the window's frame; the
  // device is reset to the new size.
  void ResizeClient(int width, int height) {
    Settle();
    RECT bounds{}, client{};
    GetWindowRect(app_.Window, &bounds);
    GetClientRect(app_.Window, &client);
    SendMessageA(app_.Window, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(app_.Window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left + width - client.right,
                 bounds.bottom - bounds.top + height - client.bottom, SWP_NOZORDER);
    Pump();
    SendMessageA(app_.Window, WM_EXITSIZEMOVE, 0, 0);
    Pump();
    ASSERT_EQ(UINT(width), app_.BackBufferWidth);
    ASSERT_EQ(UINT(height), app_.BackBufferHeight);
  }

  // A click at a client position, acted on in the next frame.
  void Click(float x, float y, float frame = 0.05f) {
    const LPARAM at = MAKELPARAM(WORD(x), WORD(y));
    PostMessageA(app_.Window, WM_MOUSEMOVE, 0, at);
    PostMessageA(app_.Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(app_.Window, WM_LBUTTONUP, 0, at);
    Step(frame);
  }

  // The back buffer's pixels (RGB, top row first), and its size.
  std::vector<uint32_t> BackBuffer(UINT* width = nullptr, UINT* height = nullptr) {
    std::vector<uint32_t> pixels;
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(app_.Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return pixels;
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    if (width) *width = desc.Width;
    if (height) *height = desc.Height;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
          pixels.push_back(
              reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
              0xFFFFFF);
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }

  GameFolder folder_;
  GameApp app_;
};
