// Opening, resetting and switching the device against the Direct3D test
// doubles: present parameters, the hook passes, the reference fallback, the
// windowed fallback, and the device cursor.
#include <gtest/gtest.h>

#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingApp.h"
#include "tests/support/StubDirect3D.h"

using stub::CallLog;
using stub::Mode;

namespace {

// Appended to the error text of the warning that announces the move to the reference device.
const std::string ReferenceSuffix =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";
const std::string FatalSuffix = "\n\nThis sample will now exit.";

// One adapter with a 1920 x 1080 desktop and four modes. HAL and REF both accept both back-buffer
// formats and a D24S8 depth buffer, which meets the minimum of 16 depth and 4 stencil bits. The
// accept hook refuses hardware vertex processing, so the device opens with mixed processing.
class DeviceSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes are recorded instead of shown, and the record starts empty for each test.
    ShownBoxes().clear();
    SetMessageBoxInterceptor(RecordBox);
    d3d.adapters.push_back({Mode(1920, 1080, D3DFMT_X8R8G8B8),
                            {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_X8R8G8B8),
                             Mode(640, 480, D3DFMT_R5G6B5), Mode(1280, 1024, D3DFMT_R5G6B5)}});
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
      d3d.Accept(type, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
      d3d.AcceptDepth(type, {D3DFMT_D24S8});
    }
    app.UseDepthBuffer = 1;
    app.MinDepthBits = 16;
    app.MinStencilBits = 4;
    app.WindowTitle = "Pelmora";
    app.accept = [](const D3DCAPS8&, DWORD behavior, D3DFORMAT) {
      return (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
    };
    // The windowed back buffer takes its 640 x 499 size from this client rectangle.
    app.Direct3D = &d3d;
    app.ClientRect = RECT{0, 0, 640, 499};
  }
  // Afterwards the app holds no pointers into the fixture's doubles.
  void TearDown() override {
    SetMessageBoxInterceptor(nullptr);
    app.Direct3D = nullptr;
    app.Device = nullptr;
  }
  // The log is cleared so that a test sees only the calls made after the device is open.
  void Open() {
    ASSERT_EQ(app.EnumerateDevices(), S_OK);
    ASSERT_EQ(app.OpenDevice(), S_OK);
    log.clear();
  }
  stub::Device* Device() { return static_cast<stub::Device*>(app.Device); }
  DeviceEntry& Current() { return app.CurrentDeviceEntry(); }

  // The log is declared first, so it is built before the two doubles that write to it.
  CallLog log;
  stub::Direct3D d3d{&log};
  RecordingApp app{&log};
};

// A windowed open creates on HAL, then runs the create and restore hooks once each. The back
// buffer takes the client size and the desktop format.
TEST_F(DeviceSwitchTest, OpensWindowedWithTheClientSizeAndDesktopFormat) {
  ASSERT_EQ(app.EnumerateDevices(), S_OK);
  ASSERT_EQ(app.OpenDevice(), S_OK);
  EXPECT_EQ(log, (CallLog{"CreateDevice(HAL)", "CreateDeviceResources", "RestoreDeviceResources"}));
  EXPECT_EQ(d3d.createdBehavior, static_cast<DWORD>(D3DCREATE_MIXED_VERTEXPROCESSING));
  const D3DPRESENT_PARAMETERS& p = Device()->parameters;
  EXPECT_EQ(p.BackBufferWidth, 640u);
  EXPECT_EQ(p.BackBufferHeight, 499u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_TRUE(p.Windowed);
  EXPECT_TRUE(p.EnableAutoDepthStencil);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(app.BackBufferWidth, 640u);
  EXPECT_EQ(app.BackBufferHeight, 499u);
  EXPECT_TRUE(app.Active);
  EXPECT_TRUE(ShownBoxes().empty());
}

// A switch keeps the same device: it releases volatile resources, resets, shows the cursor because
// ShowCursorWhenFullscreen is set, and restores. Switching again returns to the windowed
// parameters without a cursor call.
TEST_F(DeviceSwitchTest, SwitchesToTheCurrentModeAndBack) {
  Open();
  app.ShowCursorWhenFullscreen = 1;
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "Device::Reset", "Device::ShowCursor(TRUE)",
                          "RestoreDeviceResources"}));
  const D3DPRESENT_PARAMETERS& full = Device()->parameters;
  EXPECT_EQ(full.BackBufferWidth, 1280u);  // the default mode: 16-bit 1280 x 1024
  EXPECT_EQ(full.BackBufferHeight, 1024u);
  EXPECT_EQ(full.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_FALSE(full.Windowed);
  EXPECT_EQ(app.BackBufferWidth, 1280u);
  EXPECT_FALSE(app.Windowed);
  EXPECT_FALSE(Current().Windowed);
  EXPECT_TRUE(app.Ready);

  log.clear();
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "Device::Reset", "RestoreDeviceResources"}));
  EXPECT_EQ(Device()->parameters.BackBufferWidth, 640u);
  EXPECT_EQ(Device()->parameters.BackBufferHeight, 499u);
  EXPECT_EQ(Device()->parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_TRUE(Device()->parameters.Windowed);
  EXPECT_EQ(app.BackBufferHeight, 499u);
  EXPECT_TRUE(app.Windowed);

  // A mode index written by the game takes effect at the next switch.
  Current().CurrentMode = 0;  // 640 x 480 R5G6B5, first in table order
  // The next switch uses mode 0, which is 640 x 480 in R5G6B5.
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(Device()->parameters.BackBufferWidth, 640u);
  EXPECT_EQ(Device()->parameters.BackBufferHeight, 480u);
  EXPECT_EQ(Device()->parameters.BackBufferFormat, D3DFMT_R5G6B5);
}

// When HAL creation fails with E_OUTOFMEMORY, the app tries REF and opens on it. One warning box
// joins the error text with the reference suffix.
TEST_F(DeviceSwitchTest, HardwareFailuresFallBackToTheReferenceDevice) {
  d3d.createResults[D3DDEVTYPE_HAL] = E_OUTOFMEMORY;
  ASSERT_EQ(app.EnumerateDevices(), S_OK);
  ASSERT_EQ(app.OpenDevice(), S_OK);
  EXPECT_EQ(log, (CallLog{"CreateDevice(HAL)", "CreateDevice(REF)", "CreateDeviceResources",
                          "RestoreDeviceResources"}));
  EXPECT_EQ(Current().DeviceType, D3DDEVTYPE_REF);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "Not enough memory." + ReferenceSuffix);
  EXPECT_EQ(ShownBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

// A failing create hook tears down each device it was given, in the order shown: first the HAL
// device, then the REF one. OpenDevice returns the hook's E_FAIL, leaves no device and stays
// inactive. Only the announcement of the fallback is shown as a box.
TEST_F(DeviceSwitchTest, AFailedHookReleasesTheDeviceAndTheReferenceDeviceDoesNotFallFurther) {
  app.createResult = E_FAIL;
  ASSERT_EQ(app.EnumerateDevices(), S_OK);
  EXPECT_EQ(app.OpenDevice(), E_FAIL);
  const CallLog teardown = {"CreateDeviceResources", "ReleaseVolatileResources", "DestroyDeviceResources",
                            "Device::Release"};
  CallLog expected = {"CreateDevice(HAL)"};
  expected.insert(expected.end(), teardown.begin(), teardown.end());
  expected.push_back("CreateDevice(REF)");
  expected.insert(expected.end(), teardown.begin(), teardown.end());
  EXPECT_EQ(log, expected);
  EXPECT_EQ(app.Device, nullptr);
  EXPECT_FALSE(app.Active);
  ASSERT_EQ(ShownBoxes().size(), 1u);  // only the announcement of the fallback
}

// Hardware caps marked as a null reference device still open, with a single NothingRendered
// warning.
TEST_F(DeviceSwitchTest, NullReferenceDeviceWarnsAndStillOpens) {
  d3d.halCaps.PrimitiveMiscCaps = D3DPMISCCAPS_NULLREFERENCE;
  ASSERT_EQ(app.EnumerateDevices(), S_OK);
  ASSERT_EQ(app.OpenDevice(), S_OK);
  ASSERT_NE(app.Device, nullptr);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, AppErrorText(AppError::NothingRendered));
  EXPECT_EQ(ShownBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

// When the fullscreen reset fails, a second reset returns to the window and restores resources
// there. The first reset's error is returned, and one warning is shown.
TEST_F(DeviceSwitchTest, AFailedSwitchToFullscreenReturnsToTheWindowWithAWarning) {
  Open();
  Device()->resetResults = {D3DERR_INVALIDCALL};
  EXPECT_EQ(app.SwitchFullscreen(), D3DERR_INVALIDCALL);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "Device::Reset", "ReleaseVolatileResources",
                          "Device::Reset", "RestoreDeviceResources"}));
  EXPECT_TRUE(app.Windowed);
  EXPECT_TRUE(Current().Windowed);
  EXPECT_TRUE(app.Ready);
  EXPECT_TRUE(Device()->parameters.Windowed);
  EXPECT_EQ(Device()->parameters.BackBufferWidth, 640u);
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, "Could not reset the Direct3D device.");
  EXPECT_EQ(ShownBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

// When the reset back to the window fails, the fullscreen device is destroyed and a new HAL device
// is created windowed. The call still returns S_OK.
TEST_F(DeviceSwitchTest, AFailedReturnToTheWindowRecreatesTheDevice) {
  Open();
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  log.clear();
  stub::Device* fullscreen = Device();
  fullscreen->resetResults = {D3DERR_INVALIDCALL};
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "Device::Reset", "ReleaseVolatileResources",
                          "DestroyDeviceResources", "Device::Release", "CreateDevice(HAL)", "CreateDeviceResources",
                          "RestoreDeviceResources"}));
  EXPECT_NE(app.Device, fullscreen);
  EXPECT_TRUE(Device()->parameters.Windowed);
  EXPECT_TRUE(app.Windowed);
  EXPECT_TRUE(app.Ready);
}

// HAL caps with Caps2 of 0 stop the HAL device from windowing, so enumeration picks REF. Forcing
// the HAL device for fullscreen means leaving fullscreen recreates the device on REF instead of
// resetting it.
TEST_F(DeviceSwitchTest, LeavingFullscreenOnADeviceThatCannotWindowMovesToOneThatCan) {
  d3d.halCaps.Caps2 = 0;
  ASSERT_EQ(app.EnumerateDevices(), S_OK);  // starts on the reference device
  ASSERT_EQ(Current().DeviceType, D3DDEVTYPE_REF);
  app.Adapters[0].CurrentDevice = 0;        // the game chose the fullscreen-only hardware device
  app.Windowed = 0;
  ASSERT_EQ(app.OpenDevice(), S_OK);
  EXPECT_FALSE(Device()->parameters.Windowed);
  log.clear();

  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "DestroyDeviceResources", "Device::Release",
                          "CreateDevice(REF)", "CreateDeviceResources", "RestoreDeviceResources"}));
  EXPECT_EQ(Current().DeviceType, D3DDEVTYPE_REF);
  EXPECT_TRUE(Device()->parameters.Windowed);
}

// With references still held after release, FallBackToWindowed reports ObjectsStillReferenced with
// an error icon and the fatal suffix. The device pointer is cleared rather than released a second
// time.
TEST_F(DeviceSwitchTest, ADeviceStillReferencedAfterReleaseIsFatal) {
  Open();
  Device()->referencesHeldElsewhere = 2;
  EXPECT_EQ(app.FallBackToWindowed(), AppError::ObjectsStillReferenced);
  EXPECT_EQ(app.Device, nullptr);  // released once, never again
  ASSERT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(ShownBoxes()[0].text, AppErrorText(AppError::ObjectsStillReferenced) + FatalSuffix);
  EXPECT_EQ(ShownBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

// A reset that finds the device lost returns S_OK and skips the restore, waiting for a later
// frame. Any other reset error is returned as it is.
TEST_F(DeviceSwitchTest, AResetThatFindsTheDeviceLostWaitsForTheNextFrame) {
  Open();
  Device()->resetResults = {D3DERR_DEVICELOST};
  EXPECT_EQ(app.ResetDevice(), S_OK);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "Device::Reset"}));
  EXPECT_TRUE(ShownBoxes().empty());

  log.clear();
  Device()->resetResults = {D3DERR_INVALIDCALL};
  EXPECT_EQ(app.ResetDevice(), D3DERR_INVALIDCALL);
  EXPECT_EQ(log, (CallLog{"ReleaseVolatileResources", "Device::Reset"}));
}

// ChooseDevice does nothing while windowed. From fullscreen it returns to a windowed device.
TEST_F(DeviceSwitchTest, ChooseDeviceLeavesFullscreenOnly) {
  Open();
  EXPECT_EQ(app.ChooseDevice(), S_OK);
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(app.SwitchFullscreen(), S_OK);
  EXPECT_EQ(app.ChooseDevice(), S_OK);
  EXPECT_TRUE(app.Windowed);
  EXPECT_TRUE(Device()->parameters.Windowed);
}

// A fatal box inside a frame tears everything down; the game may still ask
// for a switch before the frame ends. Nothing is left to switch or recreate.
TEST_F(DeviceSwitchTest, SwitchRequestsAfterTheTeardownDoNothing) {
  // The loop runs once from fullscreen and once from windowed. After CloseDevice, every switch,
  // fallback and open fails without a call or a box. ChooseDevice succeeds only when already
  // windowed, and the windowed flag is kept.
  for (BOOL windowed : {FALSE, TRUE}) {
    SCOPED_TRACE(windowed);
    Open();
    if (!windowed) {
      ASSERT_EQ(app.SwitchFullscreen(), S_OK);
    }
    app.CloseDevice();
    ASSERT_EQ(app.Device, nullptr);
    ASSERT_EQ(app.Direct3D, nullptr);
    log.clear();
    ShownBoxes().clear();

    EXPECT_TRUE(FAILED(app.SwitchFullscreen()));
    EXPECT_TRUE(FAILED(app.FallBackToWindowed()));
    EXPECT_TRUE(FAILED(app.OpenDevice()));
    EXPECT_EQ(app.Windowed, windowed);
    EXPECT_EQ(app.ChooseDevice(), windowed ? S_OK : E_FAIL);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_EQ(app.Device, nullptr);

    // Puts back the Direct3D pointer and the fields the next pass's Open depends on.
    app.Direct3D = &d3d;
    app.AdapterCount = 0;
    app.Windowed = 0;
  }
}

// Cursor bitmaps as read bottom-up: row 0 of each array is the bottom row.
TEST(DeviceCursor, ColourCursorKeepsRowsTopDownAndMasksTransparency) {
  // In the mask, 0xFFFFFF marks a transparent pixel, which comes out 0. Other pixels take their
  // colour with alpha 0xFF. The output starts at the top row, which is last in the input, so
  // out[0] is the top row's first, masked pixel.
  const UINT width = 3, height = 2;
  const DWORD colour[] = {0x000000B1, 0x000000B2, 0x000000B3,    // bottom row
                          0x00A1A1A1, 0x00A2A2A2, 0x00A3A3A3};   // top row
  const DWORD mask[] = {0, 0, 0xFFFFFF,                           // bottom row: last pixel transparent
                        0xFFFFFF, 0, 0};                          // top row: first pixel transparent
  std::vector<DWORD> out(width * height, 0x12345678);
  ComposeCursorPixels(mask, colour, width, height, false, reinterpret_cast<BYTE*>(out.data()), width * 4);
  EXPECT_EQ(out, (std::vector<DWORD>{0x00000000, 0xFFA2A2A2, 0xFFA3A3A3, 0xFF0000B1, 0xFF0000B2, 0x00000000}));
}

// The mask holds 2 x height rows: AND rows and then XOR rows, counted from the top. The top output
// row pairs AND {0, 0xFFFFFF} with XOR {0x20, 0x21}, giving 0xFF000020 followed by a transparent
// pixel. The bottom output row is fully opaque: 0xFF000022 and 0xFF000023.
TEST(DeviceCursor, MonochromeCursorTakesTheXorImageFromTheLowerHalf) {
  const UINT width = 2, height = 2;
  // Top-down the mask is: AND row 0, AND row 1, XOR row 0, XOR row 1.
  const DWORD mask[] = {0x00000022, 0x00000023,   // XOR row 1 (bottom of the array)
                        0x00000020, 0x00000021,   // XOR row 0
                        0, 0,                     // AND row 1
                        0, 0xFFFFFF};             // AND row 0 (top)
  std::vector<DWORD> out(width * height, 0);
  ComposeCursorPixels(mask, nullptr, width, height, false, reinterpret_cast<BYTE*>(out.data()), width * 4);
  EXPECT_EQ(out, (std::vector<DWORD>{0xFF000020, 0x00000000, 0xFF000022, 0xFF000023}));
}

// Each rows entry is a 16-bit pattern read from bit 15 at the left, and only 12 columns are used.
// Marked pixels on a transparent cursor become 0xFF808080, and every other pixel stays 0.
TEST(DeviceCursor, WatermarkGreysTheTopLeftTwelveByFive) {
  const UINT width = 16, height = 8;
  std::vector<DWORD> colour(width * height, 0x00000000);
  std::vector<DWORD> mask(width * height, 0xFFFFFF);  // fully transparent cursor
  std::vector<DWORD> out(width * height, 0);
  ComposeCursorPixels(mask.data(), colour.data(), width, height, true, reinterpret_cast<BYTE*>(out.data()),
                      width * 4);
  const WORD rows[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      const bool marked = y < 5 && x < 12 && (rows[y] & (1u << (15 - x)));
      EXPECT_EQ(out[y * width + x], marked ? 0xFF808080u : 0u) << x << "," << y;
    }
  }
}

// Only one row and two columns of the mark fit, and both of those bits are set in 0xCCC0. The
// white opaque pixels still come out 0xFFFFFFFF, and nothing is written beyond the 8-byte pitch.
TEST(DeviceCursor, TinyCursorsGetOnlyThePartOfTheWatermarkThatFits) {
  const DWORD colour[] = {0x00FFFFFF, 0x00FFFFFF};
  const DWORD mask[] = {0, 0};
  DWORD out[2] = {};
  ComposeCursorPixels(mask, colour, 2, 1, true, reinterpret_cast<BYTE*>(out), 8);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0xFFFFFFFFu);
}

// Uses the system arrow. A monochrome arrow has no colour bitmap, and its mask holds twice the
// height, so the expected height is halved. GetIconInfo creates the bitmaps, so they are deleted
// here. The 24-byte padding checks that rows are written at the pitch the lock reports.
TEST(DeviceCursor, InstallsTheArrowThroughTheLockedPitch) {
  CallLog log;
  D3DPRESENT_PARAMETERS parameters{};
  stub::Device device(&log, parameters);
  device.surfacePitchPadding = 24;
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  BITMAP bitmap{};
  ASSERT_TRUE(GetObjectA(info.hbmMask, sizeof bitmap, &bitmap));
  const UINT width = static_cast<UINT>(bitmap.bmWidth);
  const UINT height = info.hbmColor ? static_cast<UINT>(bitmap.bmHeight) : static_cast<UINT>(bitmap.bmHeight) / 2;
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);

  // The arrow must reach the device through exactly one SetCursorProperties call, with its size
  // and hot spot.
  ASSERT_EQ(RenderApp::InstallDeviceCursor(&device, arrow, true), S_OK);
  EXPECT_EQ(log, (CallLog{"Device::SetCursorProperties"}));
  EXPECT_EQ(device.cursorWidth, width);
  EXPECT_EQ(device.cursorHeight, height);
  EXPECT_EQ(device.cursorHotSpot.x, static_cast<LONG>(info.xHotspot));
  EXPECT_EQ(device.cursorHotSpot.y, static_cast<LONG>(info.yHotspot));
  ASSERT_EQ(device.cursorPixels.size(), static_cast<size_t>(width) * height);
  // Every pixel is either transparent or opaque; the mark sits at the top left.
  bool anyOpaque = false, anyTransparent = false;
  for (DWORD pixel : device.cursorPixels) {
    EXPECT_TRUE(pixel == 0 || (pixel >> 24) == 0xFF) << std::hex << pixel;
    anyOpaque |= pixel != 0;
    anyTransparent |= pixel == 0;
  }
  EXPECT_TRUE(anyOpaque);
  EXPECT_TRUE(anyTransparent);
  // The top-left pixel lies under a set bit of the mark, so it must carry the grey bits.
  EXPECT_EQ(device.cursorPixels[0] & 0xFF808080u, 0xFF808080u);  // bit 15 of 0xCCC0
}

// A null handle and a handle that is not a cursor both fail with E_FAIL. A failure to create the
// image surface is returned as it is. The empty log shows that SetCursorProperties is never
// reached in any of these cases.
TEST(DeviceCursor, AnythingButACursorIsRefusedWithoutTouchingTheDevice) {
  CallLog log;
  D3DPRESENT_PARAMETERS parameters{};
  stub::Device device(&log, parameters);
  EXPECT_EQ(RenderApp::InstallDeviceCursor(&device, nullptr, true), E_FAIL);
  EXPECT_EQ(RenderApp::InstallDeviceCursor(&device, reinterpret_cast<HCURSOR>(0x7777), true), E_FAIL);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  device.imageSurfaceResult = E_OUTOFMEMORY;
  EXPECT_EQ(RenderApp::InstallDeviceCursor(&device, arrow, true), E_OUTOFMEMORY);
  EXPECT_TRUE(log.empty());
}

}  // namespace
