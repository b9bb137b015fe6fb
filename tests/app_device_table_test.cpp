// Building the device table from what Direct3D reports: mode filtering and
// order, behaviour and depth/stencil choice, the default fullscreen mode and
// the choice of the starting device.
#include <gtest/gtest.h>

#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingApp.h"
#include "tests/support/StubDirect3D.h"

using stub::CallLog;
using stub::Mode;

namespace {

// Each test starts with one adapter whose desktop is 1920 x 1080 X8R8G8B8 and which lists no
// modes. Tests fill its mode list and tell the stub which formats pass before calling
// EnumerateDevices.
class DeviceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ShownBoxes is one static list for the whole test program, so boxes from an earlier test stay
    // in it unless cleared here.
    ShownBoxes().clear();
    // RecordBox appends each box's text, caption and type to ShownBoxes and returns IDOK.
    SetMessageBoxInterceptor(RecordBox);
    d3d.adapters.push_back({Mode(1920, 1080, D3DFMT_X8R8G8B8), {}});
    app.Direct3D = &d3d;
  }
  void TearDown() override {
    // Undoes both settings from SetUp, so the application no longer points at the fixture's stub.
    SetMessageBoxInterceptor(nullptr);
    app.Direct3D = nullptr;
  }
  // The game's requirements: depth buffer of 16/4 bits, no hardware vertex processing.
  void UseGameRequirements() {
    app.UseDepthBuffer = 1;
    app.MinDepthBits = 16;
    app.MinStencilBits = 4;
    // Refusing every behaviour that carries the hardware vertex processing bit also refuses
    // hardware plus pure device, which shares that bit. Enumeration therefore settles on mixed
    // vertex processing, as the first test expects.
    app.accept = [](const D3DCAPS8&, DWORD behavior, D3DFORMAT) {
      return (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
    };
  }
  // Valid only after EnumerateDevices has succeeded; the tests that use it expect the HAL as the
  // adapter's one device.
  DeviceEntry& Hal() { return app.Adapters[0].Devices[0]; }

  // Declared before the stub and the application, which both hold its address, so it is built
  // before them and destroyed after them.
  CallLog log;
  stub::Direct3D d3d{&log};
  RecordingApp app{&log};
};

// The eleven reported modes trace to eight entries. The 600 x 400 and 640 x 399 modes are absent,
// and the 60 Hz and 75 Hz 640 x 480 X8R8G8B8 modes merge into one. The rest sort by format value
// descending (A1R5G5B5, X1R5G5B5, R5G6B5, X8R8G8B8), then by width, then by height.
TEST_F(DeviceTableTest, ModesAreFilteredMergedAndSortedByFormatThenSize) {
  UseGameRequirements();
  d3d.adapters[0].modes = {
      Mode(1280, 1024, D3DFMT_X8R8G8B8), Mode(600, 400, D3DFMT_X8R8G8B8),  Mode(640, 399, D3DFMT_R5G6B5),
      Mode(640, 480, D3DFMT_X8R8G8B8, 60), Mode(640, 480, D3DFMT_X8R8G8B8, 75), Mode(1280, 1024, D3DFMT_R5G6B5),
      Mode(800, 600, D3DFMT_R5G6B5),     Mode(640, 480, D3DFMT_R5G6B5),     Mode(1024, 768, D3DFMT_X1R5G5B5),
      Mode(800, 600, D3DFMT_A1R5G5B5),   Mode(800, 480, D3DFMT_R5G6B5),
  };
  // Every display format passes CheckDeviceType for the HAL. No REF format is accepted, so the HAL
  // is the adapter's only device.
  d3d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5});
  // The minimum is 16 depth bits and 4 stencil bits, and D16 has no stencil bits, so each mode
  // records D24S8.
  d3d.AcceptDepth(D3DDEVTYPE_HAL, {D3DFMT_D16, D3DFMT_D24S8});

  ASSERT_EQ(app.EnumerateDevices(), S_OK);
  ASSERT_EQ(app.AdapterCount, 1u);
  ASSERT_EQ(app.Adapters[0].DeviceCount, 1u);
  const struct {
    UINT width, height;
    D3DFORMAT format;
  } expected[] = {
      {800, 600, D3DFMT_A1R5G5B5}, {1024, 768, D3DFMT_X1R5G5B5}, {640, 480, D3DFMT_R5G6B5},
      {800, 480, D3DFMT_R5G6B5},   {800, 600, D3DFMT_R5G6B5},    {1280, 1024, D3DFMT_R5G6B5},
      {640, 480, D3DFMT_X8R8G8B8}, {1280, 1024, D3DFMT_X8R8G8B8},
  };
  ASSERT_EQ(Hal().ModeCount, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ModeEntry& mode = Hal().Modes[i];
    EXPECT_EQ(mode.Width, expected[i].width) << i;
    EXPECT_EQ(mode.Height, expected[i].height) << i;
    EXPECT_EQ(mode.Format, expected[i].format) << i;
    EXPECT_EQ(mode.BehaviorFlags, static_cast<DWORD>(D3DCREATE_MIXED_VERTEXPROCESSING)) << i;
    EXPECT_EQ(mode.DepthStencilFormat, D3DFMT_D24S8) << i;
  }
  // Five entries come before index 5: the A1R5G5B5 and X1R5G5B5 entries and the three smaller
  // R5G6B5 ones. The X8R8G8B8 1280 x 1024 at index 7 is not chosen.
  EXPECT_EQ(Hal().CurrentMode, 5u);  // the 16-bit 1280 x 1024
  // The stub's HAL caps allow windowed rendering by default and the desktop's X8R8G8B8 passes, so
  // both the device and the application start windowed.
  EXPECT_TRUE(Hal().CanRenderWindowed);
  EXPECT_TRUE(Hal().Windowed);
  EXPECT_TRUE(app.Windowed);
  EXPECT_EQ(app.CurrentAdapter, 0u);
  EXPECT_EQ(app.Adapters[0].CurrentDevice, 0u);
  EXPECT_TRUE(ShownBoxes().empty());
}

// A negative result puts a first. Formats compare as numbers, with the larger one first, and only
// equal formats go on to width and then height, so a difference in refresh rate alone gives 0.
TEST(CompareModes, OrdersByFormatDescendingThenWidthThenHeight) {
  const struct {
    D3DDISPLAYMODE a, b;
    int expected;
  } cases[] = {
      {Mode(640, 480, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_X8R8G8B8), -1},
      {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_A1R5G5B5), 1},
      {Mode(1600, 480, D3DFMT_R5G6B5), Mode(640, 1200, D3DFMT_X8R8G8B8), -1},
      {Mode(640, 1200, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_R5G6B5), -1},
      {Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 480, D3DFMT_R5G6B5), 1},
      {Mode(800, 600, D3DFMT_R5G6B5, 60), Mode(800, 600, D3DFMT_R5G6B5, 85), 0},
      // Signed comparison: a four-character code counts as a large format.
      {Mode(640, 480, D3DFMT_DXT1), Mode(640, 480, D3DFMT_X8R8G8B8), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenderApp::CompareModes(c.a, c.b), c.expected)
        << c.a.Width << "x" << c.a.Height << ":" << c.a.Format << " vs " << c.b.Width << "x" << c.b.Height
        << ":" << c.b.Format;
  }
}

// Read together, the rows fix the candidate order: D16 and D15S1 before D24S8, D24X8 before D32,
// and D24S8 before D24X4S4. A candidate is skipped when its depth or stencil bits fall short (D32
// for 16/4, D24X4S4 for 24/8), when its format check fails, or when only the match fails, as in
// the mismatched D24S8 row.
TEST_F(DeviceTableTest, DepthStencilFormatIsTheFirstCandidateThatFitsAndPasses) {
  const struct {
    UINT depth, stencil;
    std::vector<D3DFORMAT> accepted;
    std::vector<D3DFORMAT> mismatched;
    D3DFORMAT expected;  // D3DFMT_UNKNOWN: none found
  } cases[] = {
      {16, 0, {D3DFMT_D16, D3DFMT_D24S8}, {}, D3DFMT_D16},
      {16, 0, {D3DFMT_D32, D3DFMT_D24X8}, {}, D3DFMT_D24X8},
      {15, 1, {D3DFMT_D15S1, D3DFMT_D24S8}, {}, D3DFMT_D15S1},
      {16, 4, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4}, {}, D3DFMT_D24S8},
      {16, 4, {D3DFMT_D24S8, D3DFMT_D24X4S4}, {D3DFMT_D24S8}, D3DFMT_D24X4S4},
      {16, 4, {D3DFMT_D16, D3DFMT_D32}, {}, D3DFMT_UNKNOWN},
      {24, 8, {D3DFMT_D24X4S4}, {}, D3DFMT_UNKNOWN},
      {32, 0, {D3DFMT_D24X8, D3DFMT_D32}, {}, D3DFMT_D32},
      {16, 0, {}, {}, D3DFMT_UNKNOWN},
  };
  for (const auto& c : cases) {
    // The stub's sets are shared by all rows, so each row replaces them rather than adding to the
    // last row's formats.
    d3d.acceptedDepth.clear();
    d3d.mismatchedDepth.clear();
    for (D3DFORMAT f : c.accepted) d3d.acceptedDepth.insert({D3DDEVTYPE_HAL, f});
    for (D3DFORMAT f : c.mismatched) d3d.mismatchedDepth.insert({D3DDEVTYPE_HAL, f});
    app.MinDepthBits = c.depth;
    app.MinStencilBits = c.stencil;
    // Starting from D3DFMT_UNKNOWN lets the failing rows compare equal whether the call writes
    // UNKNOWN or leaves the output alone.
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    const bool found = app.PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &chosen);
    EXPECT_EQ(found, c.expected != D3DFMT_UNKNOWN) << c.depth << "/" << c.stencil;
    EXPECT_EQ(chosen, c.expected) << c.depth << "/" << c.stencil;
  }
}

// The rows imply the order tried: hardware plus pure device when both caps are present, then
// hardware, then mixed, each only with hardware transform and lighting, and then software. A
// device with no accepted behaviour gives NoUsableDevice.
TEST_F(DeviceTableTest, BehaviourIsTheFirstTheApplicationAccepts) {
  const DWORD hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  const struct {
    DWORD devCaps;
    DWORD refusedBits;  // AcceptDevice refuses any flags sharing these bits
    DWORD expected;     // 0: the device enters no table
  } cases[] = {
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0, hardware | D3DCREATE_PUREDEVICE},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, hardware},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, hardware, D3DCREATE_MIXED_VERTEXPROCESSING},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, hardware | D3DCREATE_MIXED_VERTEXPROCESSING,
       D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {0, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {0, D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0},
  };
  d3d.adapters[0].modes = {Mode(640, 480, D3DFMT_X8R8G8B8)};
  d3d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8});
  for (const auto& c : cases) {
    // A new application per row keeps the previous row's tables out. The stub and log are shared,
    // so halCaps is set again on each row.
    RecordingApp fresh{&log};
    fresh.Direct3D = &d3d;
    d3d.halCaps.DevCaps = c.devCaps;
    // The lambda holds c by reference, which stays valid because fresh is destroyed at the end of
    // the same iteration.
    fresh.accept = [&](const D3DCAPS8&, DWORD behavior, D3DFORMAT) { return (behavior & c.refusedBits) ? E_FAIL : S_OK; };
    const HRESULT hr = fresh.EnumerateDevices();
    if (c.expected == 0) {
      EXPECT_EQ(hr, AppError::NoUsableDevice);
    } else {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(fresh.Adapters[0].Devices[0].Modes[0].BehaviorFlags, c.expected) << std::hex << c.devCaps;
    }
    // Detached before fresh goes out of scope, as the fixture does in TearDown.
    fresh.Direct3D = nullptr;
  }
}

// The rows show the rule. A 16-bit 1280 x 1024 entry wins, and the first one in table order wins
// when there are several (X1R5G5B5 sorts before R5G6B5). With no 16-bit one, the last 1280 x 1024
// in table order wins (A8R8G8B8 sorts after X8R8G8B8). With no 1280 x 1024 at all, entry 0 wins,
// here the 1024 x 768 R5G6B5, since R5G6B5 sorts before X8R8G8B8.
TEST_F(DeviceTableTest, DefaultFullscreenModePrefersSixteenBit1280x1024) {
  const struct {
    std::vector<D3DDISPLAYMODE> modes;
    UINT expectedWidth;
    D3DFORMAT expectedFormat;
  } cases[] = {
      {{Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_R5G6B5)}, 1024, D3DFMT_R5G6B5},  // mode 0
      {{Mode(1280, 1024, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_A8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5)},
       1280,
       D3DFMT_A8R8G8B8},
      {{Mode(1280, 1024, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_R5G6B5), Mode(1280, 1024, D3DFMT_X1R5G5B5)},
       1280,
       D3DFMT_X1R5G5B5},
  };
  d3d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5});
  for (const auto& c : cases) {
    RecordingApp fresh{&log};
    fresh.Direct3D = &d3d;
    d3d.adapters[0].modes = c.modes;
    ASSERT_EQ(fresh.EnumerateDevices(), S_OK);
    const DeviceEntry& hal = fresh.Adapters[0].Devices[0];
    EXPECT_EQ(hal.Modes[hal.CurrentMode].Width, c.expectedWidth);
    EXPECT_EQ(hal.Modes[hal.CurrentMode].Format, c.expectedFormat);
    fresh.Direct3D = nullptr;
  }
}

// Each row breaks the HAL in one way while the REF accepts both formats and D24S8. Enumeration
// still succeeds, starts on the REF device in a window, and shows exactly one warning box. Its
// text is the row's error followed by the reference fallback suffix.
TEST_F(DeviceTableTest, ReferenceDeviceStartsWithAWarningSayingWhy) {
  const std::string suffix =
      "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
      "Direct3D feature set, but runs very slowly.";
  const struct {
    const char* name;
    std::function<void(stub::Direct3D&, RecordingApp&)> setUp;
    HRESULT expected;
  } cases[] = {
      {"no hardware device", [](stub::Direct3D&, RecordingApp&) {}, AppError::NoAcceleratedDevice},
      {"hardware device without a mode",
       [](stub::Direct3D& d, RecordingApp& a) {
         d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
         a.UseDepthBuffer = 1;
         // A depth buffer is required, and removing the only HAL depth format leaves the HAL with
         // display formats but no usable mode.
         d.acceptedDepth.erase({D3DDEVTYPE_HAL, D3DFMT_D24S8});
       },
       AppError::AcceleratorLacksFeatures},
      {"hardware device cannot window",
       [](stub::Direct3D& d, RecordingApp&) {
         d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
         // Caps2 of 0 drops the windowed rendering cap that the stub gives the HAL by default.
         d.halCaps.Caps2 = 0;
       },
       AppError::AcceleratorCannotWindow},
      {"hardware device refuses the desktop format",
       [](stub::Direct3D& d, RecordingApp&) { d.Accept(D3DDEVTYPE_HAL, {D3DFMT_R5G6B5}); },
       AppError::AcceleratorDesktopFormat},
      {"application refuses the hardware device on the desktop format",
       [](stub::Direct3D& d, RecordingApp& a) {
         d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
         a.accept = [](const D3DCAPS8& caps, DWORD, D3DFORMAT format) {
           return caps.DeviceType == D3DDEVTYPE_HAL && format == D3DFMT_X8R8G8B8 ? E_FAIL : S_OK;
         };
       },
       AppError::AcceleratorDesktopFeatures},
  };
  for (const auto& c : cases) {
    // Each row gets a new stub, because the setups change its caps and format sets.
    stub::Direct3D fakeD3d{&log};
    fakeD3d.adapters.push_back({Mode(1920, 1080, D3DFMT_X8R8G8B8),
                                {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_R5G6B5)}});
    fakeD3d.Accept(D3DDEVTYPE_REF, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
    fakeD3d.AcceptDepth(D3DDEVTYPE_REF, {D3DFMT_D24S8});
    fakeD3d.AcceptDepth(D3DDEVTYPE_HAL, {D3DFMT_D24S8});
    RecordingApp fresh{&log};
    fresh.WindowTitle = "Pelmora";
    fresh.Direct3D = &fakeD3d;
    c.setUp(fakeD3d, fresh);
    // Cleared after the setup so that only boxes from EnumerateDevices are counted.
    ShownBoxes().clear();

    ASSERT_EQ(fresh.EnumerateDevices(), S_OK) << c.name;
    const AdapterEntry& adapter = fresh.Adapters[0];
    EXPECT_EQ(adapter.Devices[adapter.CurrentDevice].DeviceType, D3DDEVTYPE_REF) << c.name;
    EXPECT_TRUE(fresh.Windowed) << c.name;
    ASSERT_EQ(ShownBoxes().size(), 1u) << c.name;
    EXPECT_EQ(ShownBoxes()[0].text, std::string(AppErrorText(c.expected)) + suffix) << c.name;
    EXPECT_EQ(ShownBoxes()[0].caption, "Pelmora");
    EXPECT_EQ(ShownBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING)) << c.name;
    fresh.Direct3D = nullptr;
  }
}

// Modes with no accepted format leave no device at all. A HAL whose caps lack windowed rendering,
// with no REF format accepted, can only run fullscreen. That case fails with NoWindowedDevice even
// though the adapter table was filled.
TEST_F(DeviceTableTest, FailsWithoutAnyUsableOrAnyWindowedDevice) {
  d3d.adapters[0].modes = {Mode(1024, 768, D3DFMT_X8R8G8B8)};
  EXPECT_EQ(app.EnumerateDevices(), AppError::NoUsableDevice);

  RecordingApp fullscreenOnly{&log};
  fullscreenOnly.Direct3D = &d3d;
  d3d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8});
  d3d.halCaps.Caps2 = 0;
  EXPECT_EQ(fullscreenOnly.EnumerateDevices(), AppError::NoWindowedDevice);
  EXPECT_EQ(fullscreenOnly.AdapterCount, 1u);
  fullscreenOnly.Direct3D = nullptr;
  // Neither failure shows a box; the codes are only returned.
  EXPECT_TRUE(ShownBoxes().empty());
}

// Every mode has a distinct width, so none merge, and the formats are arbitrary values the stub
// accepts. The checks are that the adapter count stops at MaxAdapters, that each mode table stays
// within MaxScratchModes without being empty, and that the entries kept are still sorted.
TEST_F(DeviceTableTest, TablesStopAtTheirLimits) {
  // 12 adapters, each with 30 formats and 240 distinct sizes.
  std::vector<D3DDISPLAYMODE> many;
  for (UINT i = 0; i < 240; ++i) {
    const D3DFORMAT format = static_cast<D3DFORMAT>(100 + i % 30);
    many.push_back(Mode(640 + i, 480, format));
    d3d.Accept(D3DDEVTYPE_HAL, {format});
  }
  d3d.adapters.assign(12, {Mode(1920, 1080, D3DFMT_X8R8G8B8), many});
  d3d.Accept(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8});
  ASSERT_EQ(app.EnumerateDevices(), S_OK);
  EXPECT_EQ(app.AdapterCount, RenderApp::MaxAdapters);
  for (UINT a = 0; a < app.AdapterCount; ++a) {
    const DeviceEntry& hal = app.Adapters[a].Devices[0];
    EXPECT_LE(hal.ModeCount, RenderApp::MaxScratchModes);
    EXPECT_GT(hal.ModeCount, 0u);
    // D3DDISPLAYMODE's fields run Width, Height, RefreshRate, Format, so the entries are rebuilt
    // with refresh 0, which CompareModes ignores.
    for (UINT m = 1; m < hal.ModeCount; ++m)
      EXPECT_LE(RenderApp::CompareModes({hal.Modes[m - 1].Width, hal.Modes[m - 1].Height, 0, hal.Modes[m - 1].Format},
                                        {hal.Modes[m].Width, hal.Modes[m].Height, 0, hal.Modes[m].Format}),
                0);
  }
}

}  // namespace
