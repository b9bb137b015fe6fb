#pragma once
// The calling thread's last-error code, kept by the layer's failing calls.
#include <string>

namespace win32 {

// Keeps the Windows code that stands for a C library errno value.
void KeepErrno(int error);

// The system's text for the last error, without its line end.
std::string LastErrorReason();

}  // namespace win32
