// Where a page or picture lies on screens of every shape: the whole screen,
// to the last bit, on the shapes the pages were drawn for; the largest
// rectangle of the page's or picture's shape, centred, on the others.
#include "scene/ScreenFrame.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  float screenWidth, screenHeight;
  ScreenFrame expected;
};

void ExpectFrame(const ScreenFrame& expected, const ScreenFrame& frame) {
  // Exact: on the shapes drawn for, a page must compute what it always did.
  EXPECT_EQ(expected.Left, frame.Left);
  EXPECT_EQ(expected.Top, frame.Top);
  EXPECT_EQ(expected.Width, frame.Width);
  EXPECT_EQ(expected.Height, frame.Height);
}

TEST(ScreenFrame, APageFillsScreensUpTo4x3AndTheLargest4x3RectangleInTheMiddleOfWiderOnes) {
  const Case cases[] = {
      // the shapes the pages were drawn for, and taller ones: the whole screen
      {640, 499, {0, 0, 640, 499}},
      {640, 480, {0, 0, 640, 480}},
      {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},
      {1280, 1024, {0, 0, 1280, 1024}},
      {1280, 1280, {0, 0, 1280, 1280}},
      {720, 1280, {0, 0, 720, 1280}},
      // wider: as tall as the screen, 4:3, bars of whole pixels
      {1920, 1080, {240, 0, 1440, 1080}},
      {2560, 1080, {560, 0, 1440, 1080}},
      {1920, 1200, {160, 0, 1600, 1200}},
      {3440, 1440, {760, 0, 1920, 1440}},
      {1366, 768, {171, 0, 1024, 768}},
      {1281, 960, {0, 0, 1280, 960}},
      {1000, 700, {33, 0, 2800.0f / 3, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << " x " << c.screenHeight);
    ExpectFrame(c.expected, ScreenFrame::ForPage(c.screenWidth, c.screenHeight));
  }
}

TEST(ScreenFrame, APictureKeepsItsShapeInTheMiddleOfAnyScreen) {
  const Case cases[] = {
      {640, 499, {0, 0, 640, 499}},
      {1280, 998, {0, 0, 1280, 998}},
      {800, 600, {15, 0, 600 * 640 / 499.0f, 600}},
      {1920, 1080, {267, 0, 1080 * 640 / 499.0f, 1080}},
      {640, 600, {0, 50, 640, 499}},
      {320, 1000, {0, 375, 320, 249.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << " x " << c.screenHeight);
    ExpectFrame(c.expected, ScreenFrame::ForPicture(c.screenWidth, c.screenHeight, 640, 499));
  }
}

TEST(ScreenFrame, TextPlacedByFractionsOfTheFrameLandsInTheFrame) {
  // A frame that is the screen leaves every fraction as it is, to the bit.
  const ScreenFrame whole = ScreenFrame::ForPage(800, 600);
  for (float f : {-1.0f, -0.73f, -0.515f, -0.625f, 0.0f, 0.515f, 0.719f, 1.0f}) {
    EXPECT_EQ(f, whole.ScreenFractionX(f, 800));
    EXPECT_EQ(f, whole.ScreenFractionY(f, 600));
  }
  // 1440 x 1080 in the middle of 1920 x 1080: the frame's edges and middle.
  const ScreenFrame wide = ScreenFrame::ForPage(1920, 1080);
  const struct {
    float frame, pixel;
  } points[] = {{-1, 240}, {0, 960}, {1, 1680}, {-0.73f, 240 + 0.27f * 720}};
  for (const auto& p : points) {
    const float x = wide.ScreenFractionX(p.frame, 1920);
    EXPECT_NEAR(p.pixel, (x + 1) * 1920 / 2, 1e-3) << p.frame;
    EXPECT_FLOAT_EQ(p.frame, wide.ScreenFractionY(p.frame, 1080)) << "the frame is as tall as the screen";
  }
}

}  // namespace
