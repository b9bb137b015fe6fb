#pragma once
// D3DX 8 as the game calls it, computed on the CPU.
#include <d3d8.h>

#include "d3dx8math.h"
#include "d3dx8core.h"
#include "d3dx8mesh.h"
#include "d3dx8tex.h"
