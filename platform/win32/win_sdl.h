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
