#pragma once
// The bridge between our Win32 windows and the layers built on them
// (Direct3D over OpenGL, DirectSound over SDL audio). Only platform/ uses it.
#include "win_types.h"

struct SDL_Window;

// The SDL window behind a window handle; null for a null, destroyed or
// non-SDL (child, listbox) window. SDL windows are created with OpenGL support.
SDL_Window* GetSdlWindow(HWND window);

// SDL has one cursor. After a layer has shown a cursor of its own (the
// Direct3D device cursor) and hides it again, this puts back the cursor the
// Win32 calls chose (ShowCursor's counter, SetCursor's shape).
void RestoreSystemCursor();

// The largest rectangle of a picture's shape centred in an area: where a
// display mode smaller than the desktop is shown, with bars beside it.
RECT LetterboxRect(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// A fullscreen device shows a display mode of this size in the window
// (0 x 0: the desktop again). While it does, the window looks to the
// program as after a real mode change: the screen, the client area, the
// cursor and the mouse messages are in the mode's pixels.
void ShowModeInWindow(HWND window, int modeWidth, int modeHeight);
