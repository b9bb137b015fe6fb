#pragma once
// Windows, the message queue, cursor, message boxes.
#include "win_types.h"
