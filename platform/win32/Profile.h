#pragma once
// The private-profile engine's file replacement and parse count, open to its
// tests.
#include "FileReplacement.h"

// How many times a settings file has been read and split into lines: once
// per change of the file, however often it is read.
unsigned ProfileParseCount();
