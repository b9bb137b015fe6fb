#pragma once
// Files, private-profile (settings) files, code pages, debug output.
#include "win_types.h"
