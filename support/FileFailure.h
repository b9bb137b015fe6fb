#pragma once
// Why a file call failed, in words, and the report of a file the game keeps
// (the settings, the score table) that could not be written: the player
// learns it was not saved.
#include <string>

// "Could not save <path>: <reason>" on standard error and in the active log;
// the reason is the system's text for the calling thread's last error.
void ReportFailedWrite(const std::string& path);

// The system's text for the last error, without its line end.
std::string LastErrorText();
