// The level loader: scene1.x read through its name into the indexed frame
// list, with its materials, boxes and the shadow volume of every frame.
#include "tests/support/StubDevice.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "scene/LevelScene.h"

PELMORA_FUZZ_TARGET(level) {
  WriteFuzzFile("Meshes/scene1.x", data, size);
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  LevelScene level;
  level.Create(&device, D3DXVECTOR3(30, 80, -20));
  if (level.Frames) {
    level.Frames->ReleaseDrawMeshes();
    level.Frames->RecloneDrawMeshes(&device);
  }
  level.Destroy();
}
