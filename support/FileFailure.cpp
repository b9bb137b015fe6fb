/*
 * Turns the calling thread's last error into the system's message text, and reports a failed save
 * on standard error and in the log.
 */
#include "support/FileFailure.h"

#include <windows.h>

#include <cstdio>

#include "support/Log.h"

std::string LastErrorText() {
  // Read first, because FormatMessageA may set its own error; the code also serves the "error N"
  // fallback.
  const DWORD code = GetLastError();
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  if (length == 0) return "error " + std::to_string(code);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  return std::string(text, length);
}

void ReportFailedWrite(const std::string& path) {
  const std::string reason = LastErrorText();
  const std::string line = "Could not save " + MapWindowsPath(path.c_str()) + ": " + reason + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  LogPrintf("%s", line.c_str());
}
