#pragma once
// The options page of the menu and the holder of the eight user settings
// that the rest of the game reads every frame. Each setting is one row of
// two states; a click flips it and writes it to the settings file at once.
#include <d3d8.h>

#include <memory>
#include <vector>

#include "scene/ScreenImage.h"

struct OptionRow {
  ScreenImage* Image0 = nullptr;
  ScreenImage* HighlightImage0 = nullptr;
  int Width = 0;  // reference units; every picture of the row is this wide and 32 high
  int State = 0;
  ScreenImage* Image1 = nullptr;
  ScreenImage* HighlightImage1 = nullptr;

  // The picture to show in the current state, lit or plain.
  ScreenImage* Picture(bool underPointer) const;
};

class OptionsScreen {
 public:
  OptionsScreen();
  ~OptionsScreen();
  OptionsScreen(const OptionsScreen&) = delete;
  OptionsScreen& operator=(const OptionsScreen&) = delete;

  // Builds the title and the rows, reads section "Game" of the settings
  // file and raises the display-mode and music requests so that the stored
  // settings are applied once the frames run. Always S_OK.
  HRESULT CreateDeviceResources(IDirect3DDevice8* device);
  // The pictures again for a new device; the settings and requests stay.
  void ReloadDeviceResources(IDirect3DDevice8* device);
  HRESULT RestoreDeviceResources();
  HRESULT ReleaseVolatileResources();
  HRESULT DestroyDeviceResources();

  // Lays the page out in the screen's page frame (reference width 1280; see
  // ScreenFrame), lights the row under the pointer and flips it when clicked.
  void Draw(bool clicked, float screenWidth, float screenHeight, float pointerX, float pointerY);

  // Flags read by the rest of the game; the request bytes are cleared by
  // whoever applies them.
  BYTE Shadow = 0;
  BYTE Fullscreen = 0;
  BYTE Difficulty = 0;
  BYTE Resolution = 0;
  BYTE VideoModeChanged = 0;
  BYTE FullscreenChanged = 0;
  BYTE ColorDepth = 0;
  BYTE Sound = 0;
  BYTE Music = 0;
  BYTE MusicChanged = 0;
  BYTE InvertMouse = 0;
  std::vector<OptionRow> Rows;
  ScreenImage* TitleImage = nullptr;

 private:
  BYTE& Flag(size_t row);
  ScreenImage* MakePicture(const char* file, float width, IDirect3DDevice8* device);
  // The rows' four pictures each, then the title: the images of the passes.
  template <typename Pass>
  void ForEachImage(Pass pass);

  // Every picture of the page, owned here; the fields above point into it.
  std::vector<std::unique_ptr<ScreenImage>> pictures_;
  void RaiseRequests(size_t row);
};
