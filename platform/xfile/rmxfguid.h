#pragma once
// Template ids of the standard .x templates.
#include "dxfile.h"
