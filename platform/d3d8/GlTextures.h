#pragma once
// The device's textures as GL texture objects: made and filled from the
// system copy when first bound or changed, sampled as the stage asks, read
// back and deleted. A stage without a texture binds an opaque white one, so
// that texture arguments read as 1 as they do in Direct3D.
#include <d3d8.h>

#include "platform/d3d8/GlStateCache.h"

namespace d3d8 {

class Texture;

class GlTextures {
 public:
  explicit GlTextures(GlStateCache& state) : state_(state) {}

  // Once the context is current.
  void Initialise();
  // Binds the texture (or the white one) to the unit with the stage's
  // filters, mip levels and addressing, uploading what changed.
  void Bind(int unit, Texture* texture, const DWORD* stage);
  void Delete(unsigned name);
  // One level as rows of 32-bit BGRA pixels; false when it cannot be read.
  bool ReadLevel(unsigned name, UINT level, UINT width, UINT height, void* bgra);

 private:
  void Upload(Texture* texture);

  GlStateCache& state_;
  GLuint white_ = 0;
};

}  // namespace d3d8
