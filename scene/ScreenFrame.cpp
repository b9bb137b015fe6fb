#include "scene/ScreenFrame.h"

#include <cmath>

namespace {

// The widest shape the pages are laid out for.
constexpr float kPageShapeWidth = 4.0f;
constexpr float kPageShapeHeight = 3.0f;

// Whole pixels of bar on the left, so that a page's pictures keep the
// filtering they have at the left edge of a screen.
float CentredStart(float screen, float frame) { return std::floor((screen - frame) / 2); }

}  // namespace

ScreenFrame ScreenFrame::ForPage(float screenWidth, float screenHeight) {
  ScreenFrame frame{0, 0, screenWidth, screenHeight};
  // Products of whole pixel counts are exact: a screen of exactly 4:3 is
  // not wider, and keeps its whole width.
  if (screenWidth * kPageShapeHeight > screenHeight * kPageShapeWidth) {
    frame.Width = screenHeight * kPageShapeWidth / kPageShapeHeight;
    frame.Left = CentredStart(screenWidth, frame.Width);
  }
  return frame;
}

ScreenFrame ScreenFrame::ForPicture(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight) {
  ScreenFrame frame{0, 0, screenWidth, screenHeight};
  if (screenWidth * pictureHeight > screenHeight * pictureWidth) {
    frame.Width = screenHeight * pictureWidth / pictureHeight;
    frame.Left = CentredStart(screenWidth, frame.Width);
  } else if (screenWidth * pictureHeight < screenHeight * pictureWidth) {
    frame.Height = screenWidth * pictureHeight / pictureWidth;
    frame.Top = CentredStart(screenHeight, frame.Height);
  }
  return frame;
}
