// Window classes and windows. A top-level window is an SDL window with an
// OpenGL-capable pixel format whose client area is the SDL window; its frame
// (caption, sizing border) is accounted for in the classic Windows metrics,
// so that the rectangles the program computes with AdjustWindowRect give the
// client area it expects. Child windows and list boxes are records only.
#include "HangupSignal.h"
#include "IgnoreCase.h"
#include "PointerHold.h"
#include "Win32Internal.h"
#include "win_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>

namespace win32 {

// Record of one registered class. Windows hold it through a shared_ptr, which lets
// UnregisterClassA find a class still in use. system marks the built-in LISTBOX, which can never
// be unregistered and whose windows never get an SDL window.
struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool system = false;
};

namespace {

// Classic frame metrics.
const int kCaptionHeight = 19;
// FrameInsets and GetSystemMetrics both read these constants, so the metrics the program asks for
// match the frames AdjustWindowRect adds.
const int kMenuHeight = 19;
const int kSizingFrame = 4;
const int kFixedFrame = 3;
const int kBorder = 1;
const int kClientEdge = 2;

// All shared state of this file. Class atoms count up from 0xC000, the range Windows gives
// registered classes. Windows are keyed by handle value; focus is the handle GetFocus reports.
struct WindowTables {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  HWND focus = nullptr;
};

// Allocated once and never freed, so the tables stay valid for calls made while static objects are
// being destroyed.
WindowTables& Tables() {
  static WindowTables* tables = new WindowTables();
  return *tables;
}

// The first lookup with a non-null name registers LISTBOX, so it always takes atom 0xC000. An
// atom-form name (IS_INTRESOURCE) matches by atom; a string matches the class name without regard
// to case. Null finds nothing and registers nothing.
std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  if (Tables().classes.empty()) {
    auto listBox = std::make_shared<WindowClass>();
    listBox->name = "LISTBOX";
    listBox->atom = Tables().nextAtom++;
    listBox->proc = ListBoxProc;
    listBox->system = true;
    Tables().classes.push_back(listBox);
  }
  for (auto& windowClass : Tables().classes) {
    if (IS_INTRESOURCE(name) ? windowClass->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                             : EqualIgnoringCase(windowClass->name, name))
      return windowClass;
  }
  return nullptr;
}

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Frame thickness by style, tested in this order: sizing frame, then a full caption or a dialog
// frame, then a plain border. A client edge adds 2 on every side. Example: WS_OVERLAPPEDWINDOW has
// a sizing frame and a caption, so the sides and bottom are 4 and the top is 4+19=23, or 42 with a
// menu.
Insets FrameInsets(DWORD style, DWORD exStyle, bool menu) {
  Insets insets;
  int frame = 0;
  if (style & WS_THICKFRAME) frame = kSizingFrame;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME)) frame = kFixedFrame;
  else if (style & WS_BORDER) frame = kBorder;
  if (exStyle & WS_EX_CLIENTEDGE) frame += kClientEdge;
  insets.left = insets.right = insets.top = insets.bottom = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
  if (menu) insets.top += kMenuHeight;
  return insets;
}

bool IsChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }

// Any of these bits makes the SDL window bordered. It decides SDL_WINDOW_BORDERLESS at creation
// and SDL_SetWindowBordered later.
bool HasFrame(DWORD style) {
  return (style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME)) != 0;
}

// SendMessageA runs the window procedure, which may destroy the window. That is why callers check
// IsWindow after each Send before they use the window again.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

// WM_SIZE carries the client size. WM_MOVE packs the screen left and top as signed 16-bit halves,
// so a left of -8 is stored as 0xFFF8 and GET_X_LPARAM reads it back as -8. The handler for
// WM_SIZE may destroy the window, hence the check between the two messages.
void SendSizeAndMove(Window& window) {
  HWND handle = window.handle;
  RECT client;
  GetClientRect(handle, &client);
  Send(handle, WM_SIZE, window.minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
       MAKELPARAM(client.right, client.bottom));
  if (!IsWindow(handle)) return;
  RECT screen = ClientScreenRect(window);
  Send(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.left)),
                                      static_cast<WORD>(static_cast<SHORT>(screen.top))));
}

// Asks the procedure for its minimum track size, starting from 1 x 1. The window is looked up
// again because the handler may have destroyed it. SDL's minimum is a client size, so the frame is
// subtracted: a 200 x 150 minimum on an overlapped frame gives 192 x 123. Each side is at least 1.
void ApplyMinimumSize(Window& window) {
  MINMAXINFO info = {};
  info.ptMinTrackSize.x = 1;
  info.ptMinTrackSize.y = 1;
  Send(window.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  Window* alive = LookupWindow(window.handle);
  if (!alive || !alive->sdl) return;
  Insets insets = FrameInsets(alive->style, alive->exStyle, false);
  int w = std::max<int>(1, info.ptMinTrackSize.x - insets.left - insets.right);
  int h = std::max<int>(1, info.ptMinTrackSize.y - insets.top - insets.bottom);
  SDL_SetWindowMinimumSize(alive->sdl, w, h);
}

// Uses the class icon, converted to an ARGB surface. The surface is this function's to free, as
// IconToSurface requires. Nothing happens without an SDL window, a class icon, or a known icon
// handle.
void SetSdlIcon(Window& window) {
  if (!window.sdl || !window.windowClass || !window.windowClass->icon) return;
  IconImage* icon = FindIcon(window.windowClass->icon);
  if (!icon) return;
  if (SDL_Surface* surface = IconToSurface(*icon)) {
    SDL_SetWindowIcon(window.sdl, surface);
    SDL_FreeSurface(surface);
  }
}

// SDL always gets a size from 1 to 16384: a zero-width client gives 1, and 20000 gives 16384.
int ClampSize(int value) { return std::min(std::max(value, 1), 16384); }

// SDL keeps a fullscreen window's frame as it was, so the frame the style
// asks for is applied again whenever the window may have left fullscreen.
void SyncSdlFrame(const Window& window) {
  if (!window.sdl || (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_FULLSCREEN)) return;
  // Bordered whenever any frame bit is set, and resizable only with WS_THICKFRAME, the same rules
  // CreateWindowExA uses for its flags.
  SDL_SetWindowBordered(window.sdl, HasFrame(window.style) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(window.sdl, (window.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

// A null handle returns null without a search. Handles are never reused, so a stale handle finds
// nothing.
Window* LookupWindow(HWND handle) {
  if (!handle) return nullptr;
  auto it = Tables().windows.find(HandleValue(handle));
  return it == Tables().windows.end() ? nullptr : it->second.get();
}

// Linear search. Windows without an SDL window (children, list boxes) are never matched.
Window* LookupWindowBySdlId(uint32_t sdlWindowId) {
  for (auto& entry : Tables().windows)
    if (entry.second->sdl && SDL_GetWindowID(entry.second->sdl) == sdlWindowId) return entry.second.get();
  return nullptr;
}

// Every window without WS_CHILD, including list boxes created without it and windows in the middle
// of DestroyWindow.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> result;
  for (auto& entry : Tables().windows)
    if (!IsChildStyle(entry.second->style)) result.push_back(entry.second->handle);
  return result;
}

// There are three cases. A window showing a mode covers the screen, which is the mode. An SDL
// window takes its position and size from SDL. A child adds its parent's screen origin to its
// stored rectangle, recursively: a child at {10,20,110,70} in a parent whose client origin is
// (64,87) gives {74,107,174,157}. A child whose parent is gone, and any top-level record without
// SDL, keeps the stored rectangle.
RECT ClientScreenRect(const Window& window) {
  RECT rect = window.client;
  if (window.sdl && window.modeWidth > 0 && window.modeHeight > 0) {
    // The mode is the screen, and the window covers it.
    rect = {0, 0, window.modeWidth, window.modeHeight};
  } else if (window.sdl) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window.sdl, &x, &y);
    SDL_GetWindowSize(window.sdl, &w, &h);
    rect = {x, y, x + w, y + h};
  } else if (IsChildStyle(window.style)) {
    if (Window* parent = LookupWindow(window.parent)) {
      RECT origin = ClientScreenRect(*parent);
      rect.left += origin.left;
      rect.right += origin.left;
      rect.top += origin.top;
      rect.bottom += origin.top;
    }
  }
  return rect;
}

// ShowModeInWindow clears every other mode before it sets one, so at most one window is found
// here.
Window* ModeWindow() {
  for (auto& entry : Tables().windows)
    if (entry.second->sdl && entry.second->modeWidth > 0 && entry.second->modeHeight > 0) return entry.second.get();
  return nullptr;
}

// Needs an SDL window and a positive mode size. The mapping is built from the mode size and the
// window's current pixel size.
bool WindowModeMapping(const Window& window, ModeMapping* mapping) {
  if (!window.sdl || window.modeWidth <= 0 || window.modeHeight <= 0) return false;
  // Asked each time: a window manager makes the window fullscreen later.
  int w = 0, h = 0;
  SDL_GetWindowSize(window.sdl, &w, &h);
  *mapping = MapModeOnto(window.modeWidth, window.modeHeight, w, h);
  return true;
}

// The identity for a window that shows no mode. WindowPixelsToClient is its inverse.
POINT ClientToWindowPixels(const Window& window, POINT client) {
  ModeMapping mapping;
  return WindowModeMapping(window, &mapping) ? ModeToWindow(mapping, client) : client;
}

POINT WindowPixelsToClient(const Window& window, POINT pixel) {
  ModeMapping mapping;
  return WindowModeMapping(window, &mapping) ? WindowToMode(mapping, pixel) : pixel;
}

// Adds the SDL window's position to the window pixel, so the window must have an SDL window.
// Example: a window at (100,50) showing no mode maps client (10,10) to (110,60).
POINT ClientToDesktop(const Window& window, POINT client) {
  int x = 0, y = 0;
  SDL_GetWindowPosition(window.sdl, &x, &y);
  const POINT pixel = ClientToWindowPixels(window, client);
  return {x + pixel.x, y + pixel.y};
}

POINT ScreenToDesktop(POINT screen) {
  // The mode window's client area is the whole screen.
  Window* window = ModeWindow();
  // Without a mode window, screen and desktop coordinates are the same.
  return window ? ClientToDesktop(*window, screen) : screen;
}

// The inverse of ScreenToDesktop: the window's position is subtracted, then the result is mapped
// from window pixels back to mode coordinates.
POINT DesktopToScreen(POINT desktop) {
  Window* window = ModeWindow();
  if (!window) return desktop;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window->sdl, &x, &y);
  return WindowPixelsToClient(*window, {desktop.x - x, desktop.y - y});
}

// Read from the class style. It feeds EventContext.doubleClicks when mouse events are translated.
bool ClassWantsDoubleClicks(const Window& window) {
  return window.windowClass && (window.windowClass->style & CS_DBLCLKS) != 0;
}

// Once video is initialised this only checks. A failed initialisation is not remembered, so each
// later call tries again.
bool EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace win32

using namespace win32;

// Returns null once DestroyWindow has begun, even while the record still exists.
SDL_Window* GetSdlWindow(HWND handle) {
  Window* window = LookupWindow(handle);
  return window && !window->destroying ? window->sdl : nullptr;
}

// A size with either side zero or less clears only this window's mode. A positive size first
// clears the mode of every window, so ModeWindow stays unique. Windows without an SDL window are
// ignored.
void ShowModeInWindow(HWND handle, int modeWidth, int modeHeight) {
  Window* window = LookupWindow(handle);
  if (!window || !window->sdl) return;
  const bool shown = modeWidth > 0 && modeHeight > 0;
  // One screen, one mode: another window showing one gives it up.
  if (shown)
    for (auto& entry : Tables().windows) entry.second->modeWidth = entry.second->modeHeight = 0;
  window->modeWidth = shown ? modeWidth : 0;
  window->modeHeight = shown ? modeHeight : 0;
}

namespace {

// Refuses a null name or procedure, an empty string name, and any name FindClass already knows.
// Calling FindClass here also registers LISTBOX first, so user classes start at atom 0xC001.
// Returns 0 on refusal.
ATOM RegisterClassCommon(const WNDCLASSEXA& description) {
  if (!description.lpszClassName || !description.lpfnWndProc) return 0;
  if (!IS_INTRESOURCE(description.lpszClassName) && description.lpszClassName[0] == '\0') return 0;
  if (FindClass(description.lpszClassName)) return 0;  // the name is taken
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = description.lpszClassName;
  windowClass->atom = Tables().nextAtom++;
  windowClass->style = description.style;
  windowClass->proc = description.lpfnWndProc;
  windowClass->instance = description.hInstance;
  windowClass->icon = description.hIcon;
  windowClass->cursor = description.hCursor;
  windowClass->background = description.hbrBackground;
  Tables().classes.push_back(windowClass);
  return windowClass->atom;
}

}  // namespace

// The narrow structure is widened so both entry points share one set of checks. The fields it
// lacks, such as the small icon, stay zero.
ATOM RegisterClassA(const WNDCLASSA* description) {
  if (!description) return 0;
  WNDCLASSEXA extended = {};
  extended.cbSize = sizeof(extended);
  extended.style = description->style;
  extended.lpfnWndProc = description->lpfnWndProc;
  extended.hInstance = description->hInstance;
  extended.hIcon = description->hIcon;
  extended.hCursor = description->hCursor;
  extended.hbrBackground = description->hbrBackground;
  extended.lpszMenuName = description->lpszMenuName;
  extended.lpszClassName = description->lpszClassName;
  return RegisterClassCommon(extended);
}

// cbSize must equal sizeof(WNDCLASSEXA) exactly, or nothing is registered.
ATOM RegisterClassExA(const WNDCLASSEXA* description) {
  if (!description || description->cbSize != sizeof(WNDCLASSEXA)) return 0;
  return RegisterClassCommon(*description);
}

// The instance is not consulted. The call is refused for LISTBOX and while any window, including
// one being destroyed, still holds the class.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  auto windowClass = FindClass(className);
  if (!windowClass || windowClass->system) return FALSE;
  for (auto& entry : Tables().windows)
    if (entry.second->windowClass == windowClass) return FALSE;  // still in use
  auto& classes = Tables().classes;
  classes.erase(std::remove(classes.begin(), classes.end(), windowClass), classes.end());
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto windowClass = FindClass(className);
  if (!windowClass) return nullptr;
  const bool child = IsChildStyle(style);
  // A child needs a live parent. Any parent given, child or not, must be live.
  if (child && !IsWindow(parent)) return nullptr;
  if (parent && !IsWindow(parent)) return nullptr;

  auto record = std::make_unique<Window>();
  Window& window = *record;
  window.handle = ToHandle<HWND>(NewHandleValue());
  window.windowClass = windowClass;
  window.proc = windowClass->proc;
  // These bits are not stored. ShowWindow and SDL track the states they stand for, and
  // GetWindowLongPtrA adds them back.
  window.style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  window.exStyle = exStyle;
  window.parent = parent;
  window.instance = instance;
  window.title = windowName ? windowName : "";
  // For a child, the menu argument is its control id.
  if (child) window.id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu));

  // If either coordinate is CW_USEDEFAULT, both reset: to (64,64) for a top-level window, (0,0)
  // for a child. A default width or height gives a 640 x 480 outer size.
  if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) x = y = child ? 0 : 64;
  if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  const Insets insets = FrameInsets(style, exStyle, false);
  const int clientWidth = std::max(0, width - insets.left - insets.right);
  const int clientHeight = std::max(0, height - insets.top - insets.bottom);
  // The outer rectangle becomes the client rectangle. An overlapped window at (64,64) of 640 x 480
  // gets a client of {68,87,700,540}, which is 632 x 453.
  window.client = {x + insets.left, y + insets.top, x + insets.left + clientWidth, y + insets.top + clientHeight};

  const bool visible = (style & WS_VISIBLE) != 0;
  // Only top-level windows of non-system classes get an SDL window. Children and list boxes stay
  // records.
  if (!child && !windowClass->system) {
    if (!EnsureVideo()) return nullptr;
    // GL attributes apply to windows created after they are set, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (!HasFrame(style)) flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // The SDL window is placed at the client's screen origin with the client's clamped size,
    // because its contents are the client area.
    window.sdl = SDL_CreateWindow(window.title.c_str(), window.client.left, window.client.top,
                                  ClampSize(clientWidth), ClampSize(clientHeight), flags);
    // On failure the record has not been added yet, so the unique_ptr frees it and nothing else
    // needs undoing.
    if (!window.sdl) return nullptr;
    WatchForHangup();  // now there is a window for a hang-up to close
    SetSdlIcon(window);
  }
  window.visible = visible;

  HWND handle = window.handle;
  // The record is inserted before the first message, so the procedure can use the handle from
  // WM_GETMINMAXINFO onward.
  Tables().windows.emplace(HandleValue(handle), std::move(record));

  // The structure carries the outer rectangle and the style as passed, WS_VISIBLE included.
  CREATESTRUCTA create = {};
  create.lpCreateParams = param;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = parent;
  create.cx = width;
  create.cy = height;
  create.x = x;
  create.y = y;
  create.style = static_cast<LONG>(style);
  create.lpszName = windowName;
  create.lpszClass = className;
  create.dwExStyle = exStyle;
  // WM_GETMINMAXINFO is the first message the window receives.
  ApplyMinimumSize(*LookupWindow(handle));
  if (!IsWindow(handle)) return nullptr;
  // FALSE from WM_NCCREATE, or -1 from WM_CREATE, destroys the window and makes creation fail.
  // DefWindowProcA answers TRUE to WM_NCCREATE.
  if (!Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (!IsWindow(handle)) return nullptr;
  if (Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (!IsWindow(handle)) return nullptr;
  // As on Windows, the new window learns its size and place before
  // CreateWindowEx returns.
  SendSizeAndMove(*LookupWindow(handle));
  if (!IsWindow(handle)) return nullptr;
  // Sent only for a window created visible. The IsWindow checks around every message return null
  // if a handler destroyed the window.
  if (visible) Send(handle, WM_SHOWWINDOW, TRUE, 0);
  return IsWindow(handle) ? handle : nullptr;
}

// Teardown follows a fixed order: WM_DESTROY, then every dependant recursively, then WM_NCDESTROY,
// then the pointer hold, the SDL window, the focus, the record and the queued messages. The
// destroying flag makes a nested call, such as one from a WM_DESTROY handler, return TRUE without
// repeating any of this.
BOOL DestroyWindow(HWND handle) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  if (window->destroying) return TRUE;
  window->destroying = true;
  Send(handle, WM_DESTROY, 0, 0);
  // Children and owned windows go with their parent.
  std::vector<HWND> dependants;
  // Handles are collected first, because each recursive DestroyWindow erases entries from the map
  // being walked.
  for (auto& entry : Tables().windows)
    if (entry.second->parent == handle) dependants.push_back(entry.second->handle);
  for (HWND dependant : dependants) DestroyWindow(dependant);
  Send(handle, WM_NCDESTROY, 0, 0);
  // Looked up again, since a handler may have removed the record.
  window = LookupWindow(handle);
  if (!window) return TRUE;
  ForgetPointerHold(handle);
  if (window->sdl) SDL_DestroyWindow(window->sdl);
  if (Tables().focus == handle) Tables().focus = nullptr;
  Tables().windows.erase(HandleValue(handle));
  // Done after the record is erased, so no message left in the queue reaches a handle that no
  // longer exists.
  ForgetQueuedMessages(handle);
  return TRUE;
}

BOOL IsWindow(HWND handle) { return LookupWindow(handle) != nullptr; }

// An SDL window counts as visible only when both SDL's shown flag and the record's flag are set.
BOOL IsWindowVisible(HWND handle) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  if (window->sdl) return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0 && window->visible;
  return window->visible;
}

// SDL windows report SDL's state; other windows report the flag ShowWindow keeps.
BOOL IsIconic(HWND handle) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  if (window->sdl) return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
  return window->minimized;
}

// Only SDL windows can be maximised here.
BOOL IsZoomed(HWND handle) {
  Window* window = LookupWindow(handle);
  if (!window || !window->sdl) return FALSE;
  return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MAXIMIZED) != 0;
}

HWND GetParent(HWND handle) {
  Window* window = LookupWindow(handle);
  return window ? window->parent : nullptr;
}

// A null procedure gives 0 without a call.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = LookupWindow(handle);
  if (!window) return 0;
  switch (message) {
    // TRUE lets creation go on.
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    // Clearing the flag stops PendingPaint from returning this window.
    case WM_PAINT:
      window->paintPending = false;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    // The whole window counts as client area, so no frame part is ever reported.
    case WM_NCHITTEST:
      return HTCLIENT;
    // Sets the class cursor only over the client area and only when the class has one. Otherwise
    // it returns FALSE and leaves the cursor alone.
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && window->windowClass && window->windowClass->cursor) {
        SetCursor(window->windowClass->cursor);
        return TRUE;
      }
      return FALSE;
    // Activation takes the focus. Deactivation leaves it where it is.
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) Tables().focus = handle;
      return 0;
    // Null text sets an empty title. The title is mirrored to the SDL window.
    case WM_SETTEXT:
      window->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (window->sdl) SDL_SetWindowTitle(window->sdl, window->title.c_str());
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->title.size());
    case WM_GETTEXT: {
      // At most wParam-1 characters are copied, then a terminator. With the title "Game" and
      // wParam 3, two characters are copied and 2 is returned.
      if (!lParam || wParam == 0) return 0;
      const size_t length = std::min<size_t>(window->title.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), window->title.data(), length);
      reinterpret_cast<char*>(lParam)[length] = '\0';
      return static_cast<LRESULT>(length);
    }
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam says Alt is held. Alt+F4 becomes SC_CLOSE, then WM_CLOSE, and by default
      // DestroyWindow.
      if (wParam == VK_F4 && (lParam & (1 << 29))) Send(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are masked off before the SC_ value is compared.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: Send(handle, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(handle, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(handle, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(handle, SW_RESTORE); break;
        default: break;
      }
      return 0;
    default:
      return 0;
  }
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Grows the rectangle by the same insets CreateWindowExA and SetWindowPos subtract, so their
// results round-trip. A menu is counted only here. Example: a 640 x 480 client with
// WS_OVERLAPPEDWINDOW and a menu gives top -42, left -4, and right and bottom +4.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  const Insets insets = FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

// The frame is added without a menu, as at creation.
BOOL GetWindowRect(HWND handle, LPRECT rect) {
  Window* window = LookupWindow(handle);
  if (!window || !rect) return FALSE;
  RECT client = ClientScreenRect(*window);
  AdjustWindowRectEx(&client, window->style, FALSE, window->exStyle);
  *rect = client;
  return TRUE;
}

// The origin is always zero. A window showing a mode reports the mode's size.
BOOL GetClientRect(HWND handle, LPRECT rect) {
  Window* window = LookupWindow(handle);
  if (!window || !rect) return FALSE;
  RECT client = ClientScreenRect(*window);
  *rect = {0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

// The arguments are an outer rectangle. SWP_NOMOVE and SWP_NOSIZE take the current outer values,
// and the result becomes a client rectangle. SDL windows apply it through SDL; other windows store
// it, a child in its parent's client coordinates.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  const RECT before = ClientScreenRect(*window);
  RECT outer;
  GetWindowRect(handle, &outer);
  if (flags & SWP_NOMOVE) {
    x = outer.left;
    y = outer.top;
  }
  if (flags & SWP_NOSIZE) {
    width = outer.right - outer.left;
    height = outer.bottom - outer.top;
  }
  const Insets insets = FrameInsets(window->style, window->exStyle, false);
  const int clientWidth = std::max(0, width - insets.left - insets.right);
  const int clientHeight = std::max(0, height - insets.top - insets.bottom);
  const RECT client = {x + insets.left, y + insets.top, x + insets.left + clientWidth, y + insets.top + clientHeight};
  if (window->sdl) {
    SyncSdlFrame(*window);
    if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(window->sdl, ClampSize(clientWidth), ClampSize(clientHeight));
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(window->sdl, client.left, client.top);
    // HWND_TOPMOST and HWND_NOTOPMOST update both SDL and exStyle. HWND_TOP raises the window
    // unless SWP_NOACTIVATE is set. Other insert-after handles change nothing.
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) {
        SDL_SetWindowAlwaysOnTop(window->sdl, SDL_TRUE);
        window->exStyle |= WS_EX_TOPMOST;
      } else if (insertAfter == HWND_NOTOPMOST) {
        SDL_SetWindowAlwaysOnTop(window->sdl, SDL_FALSE);
        window->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
      } else if (insertAfter == HWND_TOP && !(flags & SWP_NOACTIVATE)) {
        SDL_RaiseWindow(window->sdl);
      }
    }
  } else if (IsChildStyle(window->style)) {
    window->client = client;
  } else {
    window->client = client;
  }
  // Show and hide come after the geometry. Either may send messages that destroy the window, hence
  // the lookup that follows.
  if (flags & SWP_SHOWWINDOW) ShowWindow(handle, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
  window = LookupWindow(handle);
  if (!window) return TRUE;
  const RECT after = ClientScreenRect(*window);
  // Windows reports the new place and size to the window at once.
  if (after.left != before.left || after.top != before.top)
    Send(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(after.left)),
                                        static_cast<WORD>(static_cast<SHORT>(after.top))));
  // WM_MOVE and WM_SIZE are sent only for what actually changed, compared in screen coordinates. A
  // pure move sends only WM_MOVE.
  if (IsWindow(handle) && (after.right - after.left != before.right - before.left ||
                           after.bottom - after.top != before.bottom - before.top))
    Send(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right - after.left, after.bottom - after.top));
  return TRUE;
}

// The z-order is untouched. repaint only marks the window for WM_PAINT.
BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
  if (!SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
  if (repaint) InvalidateRect(handle, nullptr, TRUE);
  return TRUE;
}

// Returns the visibility before the call. Every command except SW_HIDE shows the window. An SDL
// window is restored only if it is minimised or maximised.
BOOL ShowWindow(HWND handle, int command) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  const BOOL wasVisible = IsWindowVisible(handle);
  bool show = true;
  bool minimize = false, maximize = false, restore = false;
  switch (command) {
    case SW_HIDE: show = false; break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: minimize = true; break;
    case SW_SHOWMAXIMIZED: maximize = true; break;
    case SW_SHOWNORMAL: case SW_RESTORE: case SW_SHOWDEFAULT: restore = true; break;
    default: break;  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
  }
  if (window->sdl) {
    SyncSdlFrame(*window);
    if (!show) SDL_HideWindow(window->sdl);
    else SDL_ShowWindow(window->sdl);
    if (minimize) SDL_MinimizeWindow(window->sdl);
    if (maximize) SDL_MaximizeWindow(window->sdl);
    if (restore && (SDL_GetWindowFlags(window->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
      SDL_RestoreWindow(window->sdl);
  }
  window->visible = show;
  // SDL windows report their state through SDL; the others keep it here.
  const bool wasMinimized = window->minimized;
  // Only non-SDL windows keep their minimised state here. Maximising counts as leaving the
  // minimised state.
  if (!window->sdl && minimize) window->minimized = true;
  if (!window->sdl && (restore || maximize)) window->minimized = false;
  // WM_SHOWWINDOW is sent only when visibility actually changes.
  if (wasVisible != (show ? TRUE : FALSE)) Send(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // Windows without an SDL window get their size messages here; SDL windows
  // get them from SDL's events.
  window = LookupWindow(handle);
  // A minimised window reports a size of 0. A restored one reports its client size.
  if (window && !window->sdl && wasMinimized != window->minimized) {
    RECT client;
    GetClientRect(handle, &client);
    Send(handle, WM_SIZE, window->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
         window->minimized ? 0 : MAKELPARAM(client.right, client.bottom));
  }
  return wasVisible;
}

// WM_PAINT is sent at once. The flag is cleared before it, so a handler that invalidates again
// leaves the window pending.
BOOL UpdateWindow(HWND handle) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  if (window->paintPending && IsWindowVisible(handle)) {
    window->paintPending = false;
    Send(handle, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// The rectangle and erase flag are not consulted: the whole window is marked. A null handle marks
// every window.
BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
  if (!handle) {
    for (auto& entry : Tables().windows) entry.second->paintPending = true;
    return TRUE;
  }
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  window->paintPending = true;
  return TRUE;
}

// A null handle returns TRUE and clears nothing.
BOOL ValidateRect(HWND handle, const RECT* rect) {
  Window* window = LookupWindow(handle);
  if (!window) return handle == nullptr;
  window->paintPending = false;
  return TRUE;
}

// As on Windows, this minimises and does not destroy.
BOOL CloseWindow(HWND handle) {
  if (!IsWindow(handle)) return FALSE;
  ShowWindow(handle, SW_MINIMIZE);
  return TRUE;
}

// Goes through WM_SETTEXT, so the procedure can act on it before DefWindowProcA stores it.
BOOL SetWindowTextA(HWND handle, LPCSTR text) {
  if (!IsWindow(handle)) return FALSE;
  return Send(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// size counts the terminator.
int GetWindowTextA(HWND handle, LPSTR text, int size) {
  if (!IsWindow(handle) || !text || size <= 0) return 0;
  return static_cast<int>(Send(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
  Window* window = LookupWindow(handle);
  if (!window) return 0;
  switch (index) {
    // The stored style has the live visible, minimised and maximised bits added.
    case GWL_STYLE: {
      DWORD style = window->style;
      if (IsWindowVisible(handle)) style |= WS_VISIBLE;
      if (IsIconic(handle)) style |= WS_MINIMIZE;
      if (IsZoomed(handle)) style |= WS_MAXIMIZE;
      return static_cast<LONG_PTR>(static_cast<LONG>(style));
    }
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(window->exStyle));
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent);
    case GWLP_USERDATA: return window->userData;
    case GWLP_ID: return window->id;
    default: return 0;
  }
}

// Returns the previous value as GetWindowLongPtrA reports it, state bits included for GWL_STYLE.
// Unknown indices, including GWLP_HWNDPARENT, change nothing and return 0.
LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
  Window* window = LookupWindow(handle);
  if (!window) return 0;
  const LONG_PTR previous = GetWindowLongPtrA(handle, index);
  switch (index) {
    case GWL_STYLE: {
      // Visibility and the minimised state follow ShowWindow, not the bits.
      const DWORD style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
      window->style = style;
      SyncSdlFrame(*window);
      break;
    }
    case GWL_EXSTYLE:
      window->exStyle = static_cast<DWORD>(value);
      if (window->sdl)
        SDL_SetWindowAlwaysOnTop(window->sdl, (window->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
      break;
    case GWLP_WNDPROC:
      // A null procedure is refused, and the window keeps its procedure.
      if (!value) return 0;
      window->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE: window->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_USERDATA: window->userData = value; break;
    case GWLP_ID: window->id = value; break;
    default: return 0;
  }
  return previous;
}

LONG GetWindowLongA(HWND handle, int index) {
  // Pointers do not fit 32 bits: those indices need the Ptr forms.
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) return 0;
  return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}

// Style values go through DWORD, so on 64-bit WS_POPUP (0x80000000, a negative LONG) becomes
// 0x80000000 and not a sign-extended value. Other indices keep their sign: user data -1 stays -1.
LONG SetWindowLongA(HWND handle, int index, LONG value) {
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) return 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtrA(handle, index, value));
}

// Reads the window's class record. GCL_STYLE gives the CS_ bits, and unknown indices give 0.
ULONG_PTR GetClassLongPtrA(HWND handle, int index) {
  Window* window = LookupWindow(handle);
  if (!window || !window->windowClass) return 0;
  const WindowClass& windowClass = *window->windowClass;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(windowClass.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(windowClass.icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(windowClass.background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(windowClass.proc);
    case GCL_STYLE: return windowClass.style;
    default: return 0;
  }
}

DWORD GetClassLongA(HWND handle, int index) {
  // Handles of this layer are small numbers, so they fit; a procedure does not.
  if (index == GCLP_WNDPROC) return 0;
  return static_cast<DWORD>(GetClassLongPtrA(handle, index));
}

// While a window shows a mode, the screen is that mode: an 800 x 600 mode gives SM_CYFULLSCREEN
// 581, the caption height taken off. Otherwise display 0's desktop mode is used, and 0 without
// video. The frame metrics are the same constants FrameInsets uses.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
      if (Window* shown = ModeWindow()) {
        if (index == SM_CXSCREEN || index == SM_CXFULLSCREEN) return shown->modeWidth;
        return index == SM_CYSCREEN ? shown->modeHeight : shown->modeHeight - kCaptionHeight;
      }
      SDL_DisplayMode mode;
      if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
      if (index == SM_CXSCREEN) return mode.w;
      if (index == SM_CYSCREEN) return mode.h;
      if (index == SM_CXFULLSCREEN) return mode.w;
      return mode.h - kCaptionHeight;
    }
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXFRAME: case SM_CYFRAME: return kSizingFrame;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kFixedFrame;
    case SM_CXBORDER: case SM_CYBORDER: return kBorder;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT: return 1;
    // A negative error result from SDL is reported as 0.
    case SM_CMONITORS: return EnsureVideo() ? std::max(0, SDL_GetNumVideoDisplays()) : 0;
    default: return 0;
  }
}

// Null clears the focus and sends WM_KILLFOCUS to the old window. An unknown handle returns null
// and leaves the focus alone; the current focus sends nothing. The focus changes before either
// message, so handlers already see the new value.
HWND SetFocus(HWND handle) {
  HWND previous = Tables().focus;
  if (!handle) {
    Tables().focus = nullptr;
    if (previous && IsWindow(previous)) Send(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  Window* window = LookupWindow(handle);
  if (!window) return nullptr;
  if (previous == handle) return previous;
  Tables().focus = handle;
  if (window->sdl) SDL_RaiseWindow(window->sdl);
  if (previous && IsWindow(previous)) Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  if (IsWindow(handle)) Send(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return Tables().focus; }

// The SDL window with input focus wins. Otherwise the focus is followed up through child parents
// to its top-level window.
HWND GetForegroundWindow() {
  for (auto& entry : Tables().windows)
    if (entry.second->sdl && (SDL_GetWindowFlags(entry.second->sdl) & SDL_WINDOW_INPUT_FOCUS))
      return entry.second->handle;
  HWND focus = Tables().focus;
  while (focus && IsChildStyle(LookupWindow(focus)->style)) focus = LookupWindow(focus)->parent;
  return focus;
}

HWND GetActiveWindow() { return GetForegroundWindow(); }

// Sets the focus directly, without WM_KILLFOCUS or WM_SETFOCUS.
BOOL SetForegroundWindow(HWND handle) {
  Window* window = LookupWindow(handle);
  if (!window) return FALSE;
  if (window->sdl) SDL_RaiseWindow(window->sdl);
  Tables().focus = handle;
  return TRUE;
}

namespace win32 {
// The first match in handle order. Windows being destroyed, and windows that are not visible, are
// skipped.
HWND PendingPaint(HWND filter) {
  for (auto& entry : Tables().windows) {
    Window& window = *entry.second;
    if (filter && window.handle != filter) continue;
    if (window.paintPending && !window.destroying && IsWindowVisible(window.handle)) return window.handle;
  }
  return nullptr;
}

// Sends no messages. A loss clears the focus only when this window holds it.
void NoteFocus(HWND handle, bool gained) {
  if (gained) Tables().focus = handle;
  else if (Tables().focus == handle) Tables().focus = nullptr;
}
}  // namespace win32
