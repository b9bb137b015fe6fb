#pragma once
// The utility layer's window object. The application keeps its main window's
// handle here; the holder can also make a small window of its own whose
// messages run through chains of message hooks.
#include <windows.h>

// Returns 0 when it handled the message (*result is then the answer) and
// non-zero to pass the message on.
typedef int (*MessageHookCallback)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageHook {
  MessageHookCallback Callback;
  int Priority;
  MessageHook* Next;
};

class WindowHolder {
 public:
  // Sets the initial values and becomes WindowHolder::Instance.
  WindowHolder();
  // Clears WindowHolder::Instance when it is this holder.
  ~WindowHolder();
  WindowHolder(const WindowHolder&) = delete;
  WindowHolder& operator=(const WindowHolder&) = delete;

  // Registers the class and creates and shows the holder's own window.
  bool Create(int showCommand);

  static WindowHolder* Instance;

  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  WNDCLASSA windowClass;
  char caption[256];
  DWORD style;
  int x = 0, y = 0;
  int width = 200, height = 200;
  HMENU menu = nullptr;
  int hasFocus = 1;
};

LRESULT CALLBACK HolderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Lists 1 to 5. List 4 keeps descending priorities, the others ascending;
// equal priorities keep the order of insertion. A null callback is ignored.
void AddMessageHook(int list, int priority, MessageHookCallback callback);
// Removes the first hook of the list with that callback.
void RemoveMessageHook(int list, MessageHookCallback callback);
// The head of a list (null when empty or for a list that does not exist).
const MessageHook* FirstMessageHook(int list);
void AddMessageHook3(int priority, MessageHookCallback callback);
void RemoveMessageHook3(MessageHookCallback callback);
void AddMessageHook4(int priority, MessageHookCallback callback);
void RemoveMessageHook4(MessageHookCallback callback);
// List 5 is the one the holder's window runs.
void AddMessageHook5(int priority, MessageHookCallback callback);
void RemoveMessageHook5(MessageHookCallback callback);
