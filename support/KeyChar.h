#pragma once
// A typed character of the 8-bit code page as UTF-16, with a line in the log.
#include <cstdint>

// One code-page character as one UTF-16 unit, "?" when it is not exactly one.
uint16_t KeyCharToUnicode(char c);
