#pragma once
// The screens keep their pictures' textures to the end, as the game does;
// a suite that closes its device lets them go first, so that the device
// closes with nothing left on it.
#include <initializer_list>

#include "game/OptionsScreen.h"
#include "scene/ScreenImage.h"

inline void ReleasePictureTextures(std::initializer_list<ScreenImage*> images) {
  for (ScreenImage* image : images) {
    if (!image) continue;
    if (image->Texture) image->Texture->Release();
    image->Texture = nullptr;
  }
}

// The options page: every row's four pictures and the title.
inline void ReleasePictureTextures(OptionsScreen& options) {
  for (OptionRow& row : options.Rows)
    ReleasePictureTextures({row.Image0, row.HighlightImage0, row.Image1, row.HighlightImage1});
  ReleasePictureTextures({options.TitleImage});
}
