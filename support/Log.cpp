/*
 * Keeps a log file, an optional list window along the bottom of the screen and an unnamed mutex.
 * Write sends each text to the file, the debugger output and the window while holding that mutex,
 * so one text is written fully before another starts. LogPrintf formats through the active log's
 * FormatLine and does nothing while none is set.
 */
#include "support/Log.h"

#include <cstdio>
#include <cstring>

#include "support/WindowHolder.h"

Log* ActiveLog = nullptr;

namespace {

constexpr DWORD kMutexWaitMs = 5000;
constexpr int kWindowHeight = 128;
constexpr int kHorizontalExtent = 2048;

}  // namespace

bool Log::Open(const char* utf8Name, bool showWindow, bool truncate) {
  bool opened = false;
  // Without truncate, an existing file is appended to; a missing file, or truncate, falls through
  // to creating it.
  if (!truncate && LogFile.Open(utf8Name, FileOpenFlags::ReadWrite)) {
    LogFile.Seek(0, FILE_END);
    opened = true;
  }
  if (!opened && !LogFile.Open(utf8Name, FileOpenFlags::ReadWrite | FileOpenFlags::Create)) return false;

  if (showWindow) {
    WindowHolder* holder = WindowHolder::Instance;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The window is as wide as the screen and 128 pixels high, with its top at the screen height
    // minus 128.
    Window = CreateWindowExA(0, "LISTBOX", "ZLog Window",
                             WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL | LBS_HASSTRINGS, 0,
                             screenHeight - kWindowHeight, screenWidth, kWindowHeight,
                             holder ? holder->window : nullptr, nullptr, holder ? holder->instance : nullptr,
                             nullptr);
    if (Window) {
      SendMessageA(Window, LB_SETHORIZONTALEXTENT, kHorizontalExtent, 0);
      ShowWindow(Window, SW_SHOW);
      UpdateWindow(Window);
    }
  }
  Mutex = CreateMutexA(nullptr, FALSE, nullptr);
  return true;
}

DWORD Log::Write(const char* text) {
  DWORD wait = WaitForSingleObject(Mutex, kMutexWaitMs);
  // After 5 seconds without the mutex, or after a failed wait, the text is dropped.
  if (wait != WAIT_OBJECT_0) return wait;
  if (text) {
    if (LogFile.IsOpen()) LogFile.Write(text, DWORD(std::strlen(text)));
    OutputDebugStringA(text);
    AddLine(text);
  }
  ReleaseMutex(Mutex);
  return wait;
}

void Log::AddLine(const char* text) {
  if (!Window || !text) return;
  LRESULT index;
  // Each refused add drops the oldest line and retries, until no line is left to delete.
  while ((index = SendMessageA(Window, LB_ADDSTRING, 0, LPARAM(text))) == LB_ERR) {
    if (SendMessageA(Window, LB_DELETESTRING, 0, 0) == LB_ERR) return;
  }
  SendMessageA(Window, LB_SETCURSEL, WPARAM(index), 0);
}

void Log::FormatLine(const char* format, va_list arguments) {
  char text[512];
  if (!format || std::vsnprintf(text, sizeof text, format, arguments) < 0) return;
  Write(text);
}

void Log::Close() {
  WaitForSingleObject(Mutex, kMutexWaitMs);
  LogFile.Close();
  if (Window) CloseWindow(Window);
  CloseHandle(Mutex);
  Mutex = nullptr;
}

void LogPrintf(const char* format, ...) {
  if (!ActiveLog) return;
  va_list arguments;
  va_start(arguments, format);
  ActiveLog->FormatLine(format, arguments);
  va_end(arguments);
}
