// The level loader: scene1.x read through its name into the indexed frame
// list, with its materials, boxes and the shadow volume of every frame.
#include "tests/d3dx_texture_device.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "scene/LevelScene.h"

PELMORA_FUZZ_TARGET(level) {
  WriteFuzzFile("Meshes/scene1.x", data, size);
  d3dxtest::TextureDevice device;
  LevelScene level;
  level.Create(&device, D3DXVECTOR3(30, 80, -20));
  if (level.Frames) {
    level.Frames->ReleaseDrawMeshes();
    level.Frames->RecloneDrawMeshes(&device);
  }
  level.Destroy();
}
