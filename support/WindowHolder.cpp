/*
 * Keeps the single current WindowHolder and five singly linked lists of message hooks.
 * AddMessageHook inserts each hook into a list kept sorted by priority, and RemoveMessageHook
 * unlinks and deletes it. HolderWindowProc is the window procedure of the holder's class: it
 * records focus changes in the instance, then offers every message to the hooks of list 5 in order
 * until one handles it, and otherwise uses DefWindowProcA. DispatchCursor is shared by the
 * procedure and by removal, so a hook can remove hooks while messages are being dispatched.
 */
#include "support/WindowHolder.h"

#include <cstring>

// Each constructor points this at the newest holder. A destructor clears it only while it still
// points at that holder, so destroying an older holder later leaves a newer one in place.
WindowHolder* WindowHolder::Instance = nullptr;

namespace {

// Lists[i] holds list number i + 1, so Lists[4] is list 5, the one HolderWindowProc walks.
constexpr int kLists = 5;
MessageHook* Lists[kLists] = {};
// Null outside dispatch, so a removal made outside a message leaves it untouched.
MessageHook* DispatchCursor = nullptr;  // the hook being called

}  // namespace

WindowHolder::WindowHolder() {
  // The zeroed class lets Create tell which of hInstance, hCursor and hIcon the caller left unset.
  std::memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = HolderWindowProc;
  windowClass.hbrBackground = (HBRUSH)GetStockObject(NULL_BRUSH);
  windowClass.lpszClassName = "ZEPTACLASS";
  std::strcpy(caption, "Just a simple ZEPTA window :-)");
  style = WS_POPUP;
  Instance = this;
}

WindowHolder::~WindowHolder() {
  if (Instance == this) Instance = nullptr;
}

// The defaults are filled in just before registering. The return value depends only on whether
// CreateWindowExA produced a window, not on what RegisterClassA reported.
bool WindowHolder::Create(int showCommand) {
  if (!windowClass.hInstance) windowClass.hInstance = instance;
  if (!windowClass.hCursor) windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (!windowClass.hIcon) windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  RegisterClassA(&windowClass);
  window = CreateWindowExA(0, windowClass.lpszClassName, caption, style, x, y, width, height, nullptr, menu,
                           instance, nullptr);
  if (!window) return false;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return true;
}

LRESULT CALLBACK HolderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowHolder* holder = WindowHolder::Instance;
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_SETFOCUS:
      if (holder) holder->hasFocus = 1;
      break;
    case WM_KILLFOCUS:
      if (holder) holder->hasFocus = 0;
      break;
  }
  // A hook may remove itself (or the next one) while it runs: removal moves
  // the cursor on, so the walk continues from the right place.
  for (DispatchCursor = Lists[4]; DispatchCursor;) {
    // The hook is taken from the cursor before its callback runs, because the callback may remove
    // it.
    MessageHook* hook = DispatchCursor;
    LRESULT result = 0;
    if (hook->Callback(window, message, wParam, lParam, &result) == 0) {
      // The cursor is cleared on the early return so that a later RemoveMessageHook does not move
      // a stale cursor.
      DispatchCursor = nullptr;
      return result;
    }
    // If the callback removed this hook, RemoveMessageHook has already moved the cursor to its
    // successor and deleted the hook, so hook->Next is only read while the cursor still points at
    // it.
    if (DispatchCursor == hook) DispatchCursor = hook->Next;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Out-of-range list numbers and null callbacks are ignored.
void AddMessageHook(int list, int priority, MessageHookCallback callback) {
  if (!callback || list < 1 || list > kLists) return;
  bool descending = list == 4;
  MessageHook** link = &Lists[list - 1];
  // Ascending lists walk past every priority <= the new one, and list 4 walks past every >=. Equal
  // priorities therefore go after the existing ones; for example, adding 5 to 1, 5, 9 inserts it
  // between the old 5 and the 9.
  while (*link && (descending ? (*link)->Priority >= priority : (*link)->Priority <= priority))
    link = &(*link)->Next;
  *link = new MessageHook{callback, priority, *link};
}

void RemoveMessageHook(int list, MessageHookCallback callback) {
  if (list < 1 || list > kLists) return;
  MessageHook* found = Lists[list - 1];
  while (found && found->Callback != callback) found = found->Next;
  if (!found) return;
  // The cursor is moved on before the hook is freed, so a walk in progress continues at the
  // successor.
  if (DispatchCursor == found) DispatchCursor = found->Next;
  // The hook was found in the named list, so the scan over all heads unlinks it from that list.
  for (MessageHook*& head : Lists) {
    for (MessageHook** link = &head; *link; link = &(*link)->Next) {
      if (*link == found) {
        *link = found->Next;
        delete found;
        return;
      }
    }
  }
}

// Out-of-range lists give null, the same as an empty list.
const MessageHook* FirstMessageHook(int list) { return list >= 1 && list <= kLists ? Lists[list - 1] : nullptr; }

// Each wrapper fixes the list number: 3, 4 or 5.
void AddMessageHook3(int priority, MessageHookCallback callback) { AddMessageHook(3, priority, callback); }
void RemoveMessageHook3(MessageHookCallback callback) { RemoveMessageHook(3, callback); }
void AddMessageHook4(int priority, MessageHookCallback callback) { AddMessageHook(4, priority, callback); }
void RemoveMessageHook4(MessageHookCallback callback) { RemoveMessageHook(4, callback); }
void AddMessageHook5(int priority, MessageHookCallback callback) { AddMessageHook(5, priority, callback); }
void RemoveMessageHook5(MessageHookCallback callback) { RemoveMessageHook(5, callback); }
