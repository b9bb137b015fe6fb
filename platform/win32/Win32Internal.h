#pragma once
// Shared internals of the window, message, cursor and GDI pieces of the
// Win32 layer. Not for the game code.
#include "ModeMapping.h"
#include "win_window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;

namespace win32 {

// Handles are small integers from one counter, never reused, so that a
// stale handle is recognised as such.
uintptr_t NewHandleValue();
template <typename H>
H ToHandle(uintptr_t value) { return reinterpret_cast<H>(value); }
inline uintptr_t HandleValue(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// ---- GDI objects ---------------------------------------------------------

struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;            // 1 or 32
  std::vector<uint32_t> pixels;     // top-down, one entry per pixel (1 bpp: 0 or 1)
};

Bitmap* FindBitmap(HGDIOBJ handle);
HBITMAP AddBitmap(Bitmap bitmap);

// An icon or cursor: a colour image with a mask (non-zero = transparent),
// or a monochrome one whose mask holds the AND image over the XOR image.
struct IconImage {
  bool isIcon = false;
  int hotspotX = 0;
  int hotspotY = 0;
  Bitmap mask;
  Bitmap color;        // empty for a monochrome image
  bool shared = true;  // loaded resources are never destroyed
  SDL_Cursor* sdlCursor = nullptr;
};

IconImage* FindIcon(HICON handle);
HICON AddIcon(std::unique_ptr<IconImage> icon);
// ARGB8888 surface of the image (caller frees), null on failure.
SDL_Surface* IconToSurface(const IconImage& icon);

// ---- Resources ------------------------------------------------------------

// The module handle of the program.
HINSTANCE ProgramInstance();
std::unique_ptr<IconImage> MakeArrowCursor();
std::unique_ptr<IconImage> MakeProgramIcon();
std::unique_ptr<IconImage> MakeApplicationIcon();
std::vector<ACCEL> ProgramAccelerators(int id, bool* found);

// ---- Windows --------------------------------------------------------------

struct WindowClass;

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  HINSTANCE instance = nullptr;
  std::string title;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  SDL_Window* sdl = nullptr;
  // Client rectangle: in screen coordinates for top-level windows, relative
  // to the parent's client area for child windows. SDL windows ask SDL.
  RECT client = {0, 0, 0, 0};
  bool visible = false;
  bool minimized = false;
  bool paintPending = false;
  bool destroying = false;
  // The display mode a fullscreen device shows in the window, 0 x 0 for none.
  int modeWidth = 0;
  int modeHeight = 0;
  // The built-in list box.
  std::vector<std::string> lines;
  int topIndex = 0;
  int selection = LB_ERR;
  int horizontalExtent = 0;
};

Window* LookupWindow(HWND handle);
Window* LookupWindowBySdlId(uint32_t sdlWindowId);
std::vector<HWND> TopLevelWindows();
// Client rectangle in screen coordinates (top-level windows ask SDL).
RECT ClientScreenRect(const Window& window);
bool ClassWantsDoubleClicks(const Window& window);
// The window that shows a display mode, or null. While there is one, screen
// coordinates are the mode's: its client area is the whole screen.
Window* ModeWindow();
// How the window shows its mode; false when it shows none.
bool WindowModeMapping(const Window& window, ModeMapping* mapping);
// Client coordinates to the SDL window's pixels and back (the same but for
// a window showing a mode).
POINT ClientToWindowPixels(const Window& window, POINT client);
POINT WindowPixelsToClient(const Window& window, POINT pixel);
// Where a client point of the window is on the desktop (SDL's global
// coordinates).
POINT ClientToDesktop(const Window& window, POINT client);
// Screen coordinates to the desktop's and back.
POINT ScreenToDesktop(POINT screen);
POINT DesktopToScreen(POINT desktop);
// Keeps the focus window in step with SDL's focus events.
void NoteFocus(HWND window, bool gained);
// A visible window (the filter, or any with a null filter) waiting for
// WM_PAINT, or null.
HWND PendingPaint(HWND filter);

// The window procedure of the built-in "LISTBOX" class.
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Initialises SDL's video subsystem once; false without a display.
bool EnsureVideo();

// ---- Queue ----------------------------------------------------------------

// Drops every queued message for a window that is going away.
void ForgetQueuedMessages(HWND window);
// Cursor position known from the last motion event or warp (screen).
void NoteCursorPosition(int x, int y);
bool KnownCursorPosition(POINT* point);
// The area a held pointer moves in: the client area within the clip
// rectangle, in client coordinates.
RECT HeldPointerBounds(const Window& window);
// Shows or hides SDL's cursor as the display counter and SetCursor say;
// without force only when that changed since the last call.
void ApplyCursorVisibility(bool force = false);

}  // namespace win32
