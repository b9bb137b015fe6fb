#pragma once
// The process-wide diagnostic log: a file, the debugger output and a list
// window at the bottom of the screen. No log is active unless one is opened
// and made the active log.
#include <windows.h>

#include <cstdarg>

#include "support/File.h"

class Log {
 public:
  // Appends to an existing file (or, with truncate or when that fails,
  // creates it); with showWindow also opens the list window. False when the
  // file cannot be opened or created.
  bool Open(const char* utf8Name, bool showWindow, bool truncate);
  // Writes one text to the file, the debugger output and the window, under
  // the log's mutex; returns the wait's result (WAIT_OBJECT_0 when written).
  DWORD Write(const char* text);
  // Adds the text as the window's last line, dropping the oldest lines while
  // the window refuses it, and shows it.
  void AddLine(const char* text);
  void FormatLine(const char* format, va_list arguments);
  void Close();

  File LogFile;
  HWND Window = nullptr;
  HANDLE Mutex = nullptr;
};

// The log that LogPrintf writes to; null for the whole run unless set.
extern Log* ActiveLog;

// Formats (at most 511 characters) and writes to the active log; without
// one, does nothing.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
