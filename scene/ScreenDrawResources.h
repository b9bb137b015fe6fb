#pragma once
// What a 2D draw over the 3D view needs from the device and loses with a
// reset: a dynamic vertex buffer and two state blocks recorded alike, one
// that saves the device's states around the draw and one that sets the
// draw's. Screen images and the texture font each own one set.
#include <d3d8.h>

// Creates the buffer (write-only, dynamic, default pool, no vertex format)
// and records the saved-state block, then the draw-state block; a block that
// cannot be recorded is 0. A failed buffer creation is the result, with no
// blocks recorded.
HRESULT CreateScreenDrawResources(IDirect3DDevice8* device, IDirect3DTexture8* texture, BOOL depthTest, UINT bytes,
                                  IDirect3DVertexBuffer8** buffer, DWORD* savedBlock, DWORD* drawBlock);
// Releases the buffer and, when there is a device, deletes the blocks; all
// become null and 0.
void ReleaseScreenDrawResources(IDirect3DDevice8* device, IDirect3DVertexBuffer8** buffer, DWORD* savedBlock,
                                DWORD* drawBlock);
