// DirectSound follows its window's focus: muted, never paused, while the
// window is not in focus.
#include <dsound.h>
#include <dsound_mix.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/win32/win_sdl.h"
#include "tests/render/RenderTestDevice.h"
#include "tests/support/ManualSoundOutput.h"
#include "tests/support/PcmSoundBuffer.h"

namespace {

// Sends a focus event for the SDL window behind the given HWND by pushing it onto SDL's queue, so
// the sound code can see it during the next manual render.
void PushFocus(HWND window, Uint8 which) {
  SDL_Event event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(GetSdlWindow(window));
  event.window.event = which;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST(DSoundFocus, MutedWhileTheWindowIsNotInFocus) {
  RenderTestDevice screen;
  // The game's own windowed style.
  ASSERT_TRUE(screen.OpenWindow(320, 240, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX));
  HWND window = screen.Window;
  ASSERT_NE(GetSdlWindow(window), nullptr);

  IDirectSound* ds = nullptr;
  {
    ManualSoundOutput manual;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  }
  ASSERT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
  // 2000 bytes of 16-bit mono hold 1000 samples, and sample i is written as 1000 + i, so a
  // rendered value shows how far playback has got.
  IDirectSoundBuffer* buffer = CreatePcmBuffer(ds, 2000, 1, 16, 22050);
  ASSERT_NE(buffer, nullptr);
  void *p1, *p2;
  DWORD n1, n2;
  buffer->Lock(0, 2000, &p1, &n1, &p2, &n2, 0);
  for (DWORD i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = int16_t(1000 + i);
  buffer->Unlock(p1, n1, p2, n2);
  buffer->Play(0, 0, DSBPLAY_LOOPING);

  std::vector<int16_t> out(2 * 100);
  PushFocus(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  DSoundRenderManual(out.data(), 100);
  // The first render starts at sample 0, which holds 1000.
  EXPECT_EQ(out[0], 1000);
  PushFocus(window, SDL_WINDOWEVENT_FOCUS_LOST);
  DSoundRenderManual(out.data(), 100);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  DWORD play = 0, write = 0;
  buffer->GetCurrentPosition(&play, &write);
  // Two renders of 100 samples each, at 2 bytes per sample, move the play cursor by 400 bytes,
  // even though the second render was muted.
  EXPECT_EQ(play, 400u);  // played on while muted
  PushFocus(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  DSoundRenderManual(out.data(), 1);
  // The next sample after those 200 is 1000 + 200.
  EXPECT_EQ(out[0], 1200);

  buffer->Release();
  ds->Release();
  screen.CloseDevice();
}

}  // namespace
