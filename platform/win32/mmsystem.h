#pragma once
// timeGetTime and the performance counter.
#include "win_types.h"
