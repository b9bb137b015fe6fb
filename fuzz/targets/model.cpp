// The animated-model loader: the game's model file read through its name,
// frames, skinned meshes, animation sets and keys; then posed and drawn.
#include "tests/support/StubDevice.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "scene/AnimatedModel.h"
#include "scene/TextureCache.h"

namespace {

ModelMeshPart* FirstPart(ModelFrame* frame) {
  for (; frame; frame = frame->Sibling) {
    if (frame->MeshParts) return frame->MeshParts;
    if (ModelMeshPart* part = FirstPart(frame->FirstChild)) return part;
  }
  return nullptr;
}

}  // namespace

PELMORA_FUZZ_TARGET(model) {
  WriteFuzzFile("Meshes/model.x", data, size);
  stub::Device device;
  device.textureResult = D3D_OK;  // textures in memory
  {
    AnimatedModel model("model.x", &device);
    if (SUCCEEDED(model.Load())) {
      model.SetTime(1234.5f);
      model.AdvanceTime(0.75f);
      model.Draw();
      model.FindFrameMatrix("Bip01");
      if (ModelMeshPart* part = FirstPart(model.RootFrame))
        if (part->Mesh) model.TestRayHit(part->Mesh, D3DXVECTOR3(0, 0, -20), D3DXVECTOR3(0.01f, 0.02f, 1));
    }
  }
  TextureCache::Instance()->ReleaseAll();
}
