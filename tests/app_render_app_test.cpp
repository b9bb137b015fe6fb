// The framework's frame step, pause counting, message handling and error
// boxes, against the Direct3D test doubles and a fake clock.
#include <gtest/gtest.h>

#include "app/AppTimer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingApp.h"
#include "tests/support/StubDirect3D.h"

using stub::CallLog;
using stub::Mode;

namespace {

// The fixture writes a one-adapter, one-device, one-mode table by hand and marks the application
// windowed, active and ready with a stub device. Tests therefore start past enumeration and device
// creation.
class RenderAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock starts at 5.0 and moves only when Wait advances it, so every elapsed time
    // below is exact.
    fake_clock::Use(5.0);
    AppTimer(AppTimerCommand::Start);
    // PauseCount is static and shared by every RenderApp. It is reset here and in TearDown so that
    // one test's pauses stay out of the next.
    RenderApp::PauseCount = 0;
    ShownBoxes().clear();
    SetMessageBoxInterceptor(RecordBox);
    d3d.adapters.push_back({Mode(1920, 1080, D3DFMT_X8R8G8B8), {}});
    app.Adapters[0].DesktopMode = d3d.adapters[0].desktop;
    app.AdapterCount = 1;
    app.Adapters[0].DeviceCount = 1;
    app.Adapters[0].Devices[0].ModeCount = 1;
    // Fields follow ModeEntry order: width, height, format, behaviour flags, depth-stencil format.
    app.Adapters[0].Devices[0].Modes[0] = {1280, 1024, D3DFMT_X8R8G8B8, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_D24S8};
    app.Adapters[0].Devices[0].Windowed = 1;
    app.Adapters[0].Devices[0].CanRenderWindowed = 1;
    app.Windowed = 1;
    app.Active = 1;
    app.Ready = 1;
    app.WindowTitle = "Pelmora";
    app.Direct3D = &d3d;
    app.Device = &device;
    app.PresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  }
  void TearDown() override {
    SetMessageBoxInterceptor(nullptr);
    SetAppTimerClock(nullptr);
    RenderApp::PauseCount = 0;
    app.Direct3D = nullptr;
    app.Device = nullptr;
  }
  void Wait(double seconds) { fake_clock::Advance(seconds); }

  CallLog log;
  stub::Direct3D d3d{&log};
  stub::Device device{&log, D3DPRESENT_PARAMETERS{}};
  RecordingApp app{&log};
};

// With no elapsed time or a lost device, the step returns S_OK and does nothing. DEVICENOTRESET
// releases volatile resources, resets and restores without drawing. Other cooperative failures and
// Update or Draw failures are returned; a failed Update skips Draw, and a failed Draw skips
// Present.
TEST_F(RenderAppTest, StepFrameFollowsTheDeviceStateAndTheClock) {
  const struct {
    const char* name;
    HRESULT cooperative;
    BOOL windowed;
    double wait;
    HRESULT update, draw;
    HRESULT expected;
    CallLog calls;
  } cases[] = {
      {"normal frame", D3D_OK, 1, 0.02, S_OK, S_OK, S_OK, {"Update", "Draw", "Device::Present"}},
      {"no time passed", D3D_OK, 1, 0.0, S_OK, S_OK, S_OK, {}},
      {"device lost", D3DERR_DEVICELOST, 1, 0.02, S_OK, S_OK, S_OK, {}},
      {"device not reset, windowed", D3DERR_DEVICENOTRESET, 1, 0.02, S_OK, S_OK, S_OK,
       {"ReleaseVolatileResources", "Device::Reset", "RestoreDeviceResources"}},
      {"device not reset, fullscreen", D3DERR_DEVICENOTRESET, 0, 0.02, S_OK, S_OK, S_OK,
       {"ReleaseVolatileResources", "Device::Reset", "RestoreDeviceResources"}},
      {"other device failure", D3DERR_DRIVERINTERNALERROR, 1, 0.02, S_OK, S_OK, D3DERR_DRIVERINTERNALERROR, {}},
      {"update fails", D3D_OK, 1, 0.02, E_FAIL, S_OK, E_FAIL, {"Update"}},
      {"draw fails", D3D_OK, 1, 0.02, S_OK, E_OUTOFMEMORY, E_OUTOFMEMORY, {"Update", "Draw"}},
  };
  for (const auto& c : cases) {
    log.clear();
    // One scripted result per row; any later TestCooperativeLevel call in the step gets D3D_OK
    // from the empty queue.
    device.cooperativeResults = {c.cooperative};
    app.Windowed = c.windowed;
    app.updateResult = c.update;
    app.drawResult = c.draw;
    d3d.adapters[0].desktop.Format = D3DFMT_R5G6B5;  // the desktop changed while the device was lost
    app.PresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    Wait(c.wait);
    EXPECT_EQ(app.StepFrame(), c.expected) << c.name;
    EXPECT_EQ(log, c.calls) << c.name;
    if (c.cooperative == D3DERR_DEVICENOTRESET) {
      // After a reset, a windowed device takes the desktop's new format, 16-bit here, while a
      // fullscreen one keeps its X8R8G8B8 back buffer.
      EXPECT_EQ(app.PresentParameters.BackBufferFormat, c.windowed ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8) << c.name;
    }
    AppTimer(AppTimerCommand::ElapsedTime);  // each row starts from a fresh reading
  }
}

TEST_F(RenderAppTest, FrameAfterAResetDrawsWithTheTimeSinceTheLastFrame) {
  Wait(0.5);
  device.cooperativeResults = {D3DERR_DEVICENOTRESET, D3D_OK};
  EXPECT_EQ(app.StepFrame(), S_OK);
  EXPECT_EQ(device.presents, 0);
  Wait(0.25);
  EXPECT_EQ(app.StepFrame(), S_OK);
  EXPECT_EQ(device.presents, 1);
  EXPECT_NEAR(app.ElapsedTime, 0.75f, 1e-4);
  EXPECT_NEAR(app.Time, 0.75f, 1e-4);
}

// onUpdate runs before the hook logs, so the teardown calls appear ahead of "Update". With Device
// null afterwards, the step fails instead of presenting, and so does the next one.
TEST_F(RenderAppTest, AFrameStopsWhenItsUpdateTearsTheDeviceDown) {
  app.onUpdate = [this] { app.CloseDevice(); };
  Wait(0.02);
  EXPECT_TRUE(FAILED(app.StepFrame()));
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "DestroyDeviceResources", "Device::Release",
                          "Direct3D::Release", "Shutdown", "Update"}));
  EXPECT_EQ(app.Device, nullptr);
  EXPECT_EQ(device.presents, 0);
  EXPECT_TRUE(FAILED(app.StepFrame()));  // and no later frame touches it
}

// Each true adds one to PauseCount and each false takes one away. The rows show Ready set only
// when the count is back at 0, and the clock stopped while the count is above 0. One extra resume
// therefore leaves Ready cleared with the clock running.
TEST_F(RenderAppTest, PausesNestAndHoldTheClock) {
  const struct {
    std::vector<bool> calls;
    BOOL ready;
    bool clockRuns;
  } cases[] = {
      {{true}, 0, false},
      {{true, false}, 1, true},
      {{true, true, false}, 0, false},
      {{true, true, false, false}, 1, true},
      {{false}, 0, true},  // not clamped: an unbalanced resume leaves the count at -1
  };
  for (const auto& c : cases) {
    RenderApp::PauseCount = 0;
    AppTimer(AppTimerCommand::Start);
    for (bool pause : c.calls) app.SetPaused(pause);
    EXPECT_EQ(app.Ready, c.ready) << c.calls.size();
    // Start and this read set the reference point, so the later reading covers only the one second
    // of Wait.
    AppTimer(AppTimerCommand::ElapsedTime);
    Wait(1.0);
    EXPECT_EQ(AppTimer(AppTimerCommand::ElapsedTime) > 0.0f, c.clockRuns) << c.calls.size();
  }
}

// Every code paired with every kind must show one box whose text is the code's text plus the
// kind's suffix, with the window title as caption and the kind's icon. ShowError hands the code
// back unchanged.
TEST_F(RenderAppTest, ErrorBoxesShowTheCodesTextWithTheKindsSuffix) {
  const HRESULT codes[] = {AppError::Direct3DUnavailable,      AppError::NoUsableDevice,
                           AppError::NoWindowedDevice,         AppError::NoAcceleratedDevice,
                           AppError::AcceleratorLacksFeatures, AppError::AcceleratorCannotWindow,
                           AppError::AcceleratorDesktopFormat, AppError::AcceleratorDesktopFeatures,
                           AppError::ObjectsStillReferenced,   AppError::MediaMissing,
                           AppError::DeviceResetFailed,        AppError::NothingRendered,
                           E_OUTOFMEMORY,                      D3DERR_OUTOFVIDEOMEMORY,
                           E_FAIL,                             static_cast<HRESULT>(0x82000002u)};
  const struct {
    ErrorKind kind;
    const char* suffix;
    UINT icon;
  } kinds[] = {
      {ErrorKind::Warning, "", MB_ICONWARNING},
      {ErrorKind::Fatal, "\n\nThis sample will now exit.", MB_ICONERROR},
      {ErrorKind::ReferenceFallback,
       "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
       "Direct3D feature set, but runs very slowly.",
       MB_ICONWARNING},
  };
  for (HRESULT code : codes) {
    for (const auto& k : kinds) {
      ShownBoxes().clear();
      EXPECT_EQ(app.ShowError(code, k.kind), code);
      ASSERT_EQ(ShownBoxes().size(), 1u);
      EXPECT_EQ(ShownBoxes()[0].text, std::string(AppErrorText(code)) + k.suffix) << std::hex << code;
      EXPECT_EQ(ShownBoxes()[0].caption, "Pelmora");
      EXPECT_EQ(ShownBoxes()[0].type & MB_ICONMASK, k.icon);
    }
  }
  // The composed message is checked by length too: the Direct3DUnavailable text joined with the
  // reference fallback suffix is 359 characters.
  EXPECT_EQ(ComposeErrorMessage(AppError::Direct3DUnavailable, ErrorKind::ReferenceFallback).size(), 359u);
}

// AppErrorText must return these strings character for character, including the double spaces and
// embedded line breaks.
TEST(AppErrorText, ExactTexts) {
  const struct {
    HRESULT code;
    const char* text;
  } cases[] = {
      {AppError::Direct3DUnavailable,
       "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
       "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
       "match\nthe installed DirectX DLLs."},
      {AppError::NoUsableDevice, "Could not find any compatible Direct3D\ndevices."},
      {AppError::NoWindowedDevice,
       "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
       "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
      {AppError::NoAcceleratedDevice, "No hardware-accelerated Direct3D devices\nwere found."},
      {AppError::AcceleratorLacksFeatures,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
      {AppError::AcceleratorCannotWindow,
       "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
       "to see a\nlist of available devices and modes."},
      {AppError::AcceleratorDesktopFormat,
       "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
       "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
      {AppError::AcceleratorDesktopFeatures,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
       "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available "
       "devices and modes."},
      {AppError::ObjectsStillReferenced,
       "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
      {AppError::MediaMissing, "Could not load required media."},
      {AppError::DeviceResetFailed, "Could not reset the Direct3D device."},
      {AppError::NothingRendered,
       "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
       "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
       "full\nreference device.\n"},
      {static_cast<HRESULT>(0x8007000Eu), "Not enough memory."},
      {static_cast<HRESULT>(0x8876017Cu), "Not enough video memory."},
      {E_FAIL, "Generic application error. Enable\ndebug output for detailed information."},
  };
  for (const auto& c : cases) EXPECT_STREQ(AppErrorText(c.code), c.text) << std::hex << c.code;
}

// Minimizing, or hiding because another window is maximized, clears Active; restoring or
// maximizing sets it. WM_SIZE still answers with what DefWindowProcA returns for the same
// arguments.
TEST_F(RenderAppTest, MessagesTheFrameworkAnswersItself) {
  EXPECT_EQ(app.HandleMessage(nullptr, WM_SIZE, SIZE_MINIMIZED, 0), DefWindowProcA(nullptr, WM_SIZE, SIZE_MINIMIZED, 0));
  EXPECT_FALSE(app.Active);
  app.HandleMessage(nullptr, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_TRUE(app.Active);
  app.HandleMessage(nullptr, WM_SIZE, SIZE_MAXHIDE, 0);
  EXPECT_FALSE(app.Active);
  app.HandleMessage(nullptr, WM_SIZE, SIZE_MAXIMIZED, 0);
  EXPECT_TRUE(app.Active);

  MINMAXINFO limits{};
  // The handler writes its 100 x 100 minimum track size into the MINMAXINFO passed by address in
  // lParam.
  app.HandleMessage(nullptr, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 100);
  EXPECT_EQ(limits.ptMinTrackSize.y, 100);

  EXPECT_EQ(app.HandleMessage(nullptr, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
  EXPECT_EQ(app.HandleMessage(nullptr, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE);

  // Fullscreen only: the whole window is client area and system moves are swallowed.
  app.Windowed = 0;
  EXPECT_EQ(app.HandleMessage(nullptr, WM_NCHITTEST, 0, 0), HTCLIENT);
  for (WPARAM command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE, SC_KEYMENU, SC_MONITORPOWER})
    EXPECT_EQ(app.HandleMessage(nullptr, WM_SYSCOMMAND, command, 0), TRUE) << command;

  log.clear();
  // With the cursor flag set, WM_SETCURSOR in fullscreen shows the device's cursor and reports the
  // message handled.
  app.ShowCursorWhenFullscreen = 1;
  EXPECT_EQ(app.HandleMessage(nullptr, WM_SETCURSOR, 0, 0), TRUE);
  EXPECT_EQ(log, (CallLog{"Device::ShowCursor(TRUE)"}));
}

// Entering a size-move and then a menu loop pauses twice. WM_PAINT while paused draws and presents
// without calling Update. Ready returns only after both exits bring the count back to 0.
TEST_F(RenderAppTest, MovesAndMenusPauseAndThePaintDrawsWithoutUpdating) {
  app.HandleMessage(nullptr, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_FALSE(app.Ready);
  EXPECT_EQ(RenderApp::PauseCount, 1);
  app.HandleMessage(nullptr, WM_ENTERMENULOOP, 0, 0);
  EXPECT_EQ(RenderApp::PauseCount, 2);

  log.clear();
  app.HandleMessage(nullptr, WM_PAINT, 0, 0);
  EXPECT_EQ(log, (CallLog{"Draw", "Device::Present"}));

  app.HandleMessage(nullptr, WM_EXITMENULOOP, 0, 0);
  EXPECT_FALSE(app.Ready);
  app.HandleMessage(nullptr, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_TRUE(app.Ready);
  EXPECT_EQ(RenderApp::PauseCount, 0);

  log.clear();
  app.HandleMessage(nullptr, WM_PAINT, 0, 0);  // stepping goes on: no extra draw
  EXPECT_TRUE(log.empty());
}

// WM_CLOSE returns 0 after the teardown hooks run in order. Both interfaces are released and
// cleared, the flags drop, and a WM_QUIT with exit code 0 is posted to this thread's queue.
TEST_F(RenderAppTest, CloseRunsTheTeardownPassesInOrder) {
  EXPECT_EQ(app.HandleMessage(nullptr, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "DestroyDeviceResources", "Device::Release",
                          "Direct3D::Release", "Shutdown"}));
  EXPECT_EQ(app.Device, nullptr);
  EXPECT_EQ(app.Direct3D, nullptr);
  EXPECT_FALSE(app.Active);
  EXPECT_FALSE(app.Ready);
  MSG message{};
  // Drains the queue until WM_QUIT. If the queue runs out first, the check below sees whatever
  // message was read last.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
  }
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 0u);
}

}  // namespace

namespace {

// RenderApp::Instance points at the live application from its construction until its destruction,
// and AppWindowProc forwards messages to it.
TEST(AppWindowProc, HandsMessagesToTheApplicationObject) {
  CallLog log;
  {
    RecordingApp app{&log};
    app.Active = 1;
    EXPECT_EQ(RenderApp::Instance, &app);
    AppWindowProc(nullptr, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(app.Active);
  }
  // Once app has left its block, Instance is cleared and the window procedure falls back to
  // default handling.
  EXPECT_EQ(RenderApp::Instance, nullptr);
  AppWindowProc(nullptr, WM_SIZE, SIZE_MINIMIZED, 0);  // no application: default handling only
}

}  // namespace
