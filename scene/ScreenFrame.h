#pragma once
// Where a 2D page or picture lies on the screen.
//
// The pages (menus, options, score table, in-game display, logo, banner and
// sights) are laid out for screens from 5:4 to 4:3: the 640 x 499 window,
// 800 x 600 and 1280 x 1024. On such a screen, or a taller one, a page's
// frame is the whole screen and the page is laid out exactly as it always
// was. On a wider screen the frame is the largest 4:3 rectangle that fits,
// centred: the page scales by what fits both ways and keeps its
// proportions. Pages test the pointer against the very rectangles they
// draw, so a click lands on what is shown.
//
// The splash and loading pictures keep their own shape: the largest
// rectangle of it that fits, centred, with bars beside it.

struct ScreenFrame {
  float Left = 0, Top = 0, Width = 0, Height = 0;

  // The frame of a page on a screen of this size.
  static ScreenFrame ForPage(float screenWidth, float screenHeight);
  // The largest rectangle of the picture's shape on the screen, centred.
  static ScreenFrame ForPicture(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight);

  // Screen pixels per unit of a layout this many units wide (or high).
  float Scale(float referenceWidth) const { return Width / referenceWidth; }
  float VerticalScale(float referenceHeight) const { return Height / referenceHeight; }
  float CentreX() const { return Left + Width / 2; }
  float CentreY() const { return Top + Height / 2; }
  float Right() const { return Left + Width; }
  float Bottom() const { return Top + Height; }

  // A place given in fractions of the frame (-1 at its left or top edge, 1
  // at its right or bottom edge), as a fraction of the whole screen: what
  // the texture font takes. The same number on a frame that is the screen.
  float ScreenFractionX(float x, float screenWidth) const {
    return x * (Width / screenWidth) + (2 * Left + Width - screenWidth) / screenWidth;
  }
  float ScreenFractionY(float y, float screenHeight) const {
    return y * (Height / screenHeight) + (2 * Top + Height - screenHeight) / screenHeight;
  }
};
