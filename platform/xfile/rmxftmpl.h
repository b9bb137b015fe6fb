#pragma once
// The standard template block (D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES).
#include "dxfile.h"
