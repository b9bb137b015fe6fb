/*
 * Keeps GL texture objects behind the device's textures. A texture gets a GL name on first bind,
 * its levels are uploaded while it is dirty, and its sampler parameters are sent only when they
 * differ from the copy stored on it. Binding and unit selection go through the state cache. A 1x1
 * white texture stands in for stages without a texture.
 */
#include "platform/d3d8/GlTextures.h"

#include <algorithm>
#include <vector>

#include "platform/d3d8/GlStateTables.h"
#include "platform/d3d8/Resources.h"
#include "platform/d3d8/TextureFormats.h"

namespace d3d8 {

void GlTextures::Initialise() {
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const uint32_t white = 0xFFFFFFFF;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  // With MAX_LEVEL 0, this one-level texture is complete under GL's default mipmapped minifying
  // filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

void GlTextures::Upload(Texture* texture) {
  // Without a system copy GL already holds the pixels.
  if (!texture->HasSystemCopy()) {
    texture->dirty = false;
    return;
  }
  const D3DFORMAT format = texture->Format();
  // 32-bit rows are what GL_BGRA reads (an RGB texture ignores the unused
  // byte and samples as opaque); other formats are converted.
  const bool thirtyTwoBits = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
  const GLint internalFormat = format == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
  std::vector<uint32_t> converted;
  const auto& levels = texture->Levels();
  for (size_t i = 0; i < levels.size(); ++i) {
    const SurfaceMemory& level = levels[i];
    const void* pixels = level.bits.data();
    // Only tightly packed 32-bit rows are uploaded as they are. A 64-wide A8R8G8B8 level with a
    // 272-byte pitch, or any 16-bit level, is first converted into a packed buffer of width times
    // height words, which is reused across levels.
    if (!thirtyTwoBits || level.pitch != level.width * 4) {
      converted.resize(static_cast<size_t>(level.width) * level.height);
      ConvertToArgb(format, level.bits.data(), level.pitch, level.width, level.height, converted.data());
      pixels = converted.data();
    }
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internalFormat, level.width, level.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels);
  }
  texture->dirty = false;
  texture->ReleaseSystemCopyIfUnneeded();
}

void GlTextures::Bind(int unit, Texture* texture, const DWORD* ts) {
  if (!texture) {
    state_.BindUnitTexture(unit, white_);
    return;
  }
  if (!texture->glName) {
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->glName = name;
    // A new name has no pixels or parameters in GL yet, so both the upload and the sampler setup
    // are forced.
    texture->dirty = true;
    texture->glSampling.known = false;
  }
  state_.BindUnitTexture(unit, texture->glName);
  if (texture->dirty) {
    // Upload writes to the texture bound on the active unit. BindUnitTexture selects the unit only
    // when the binding changes, so the unit is selected here as well.
    state_.SelectUnit(unit);
    Upload(texture);
  }

  TextureSampling want;
  GLint top = static_cast<GLint>(texture->Levels().size()) - 1;
  want.maxLevel = static_cast<DWORD>(top);
  // The base level is the larger of the texture's LOD and the stage's maximum mip level, capped at
  // the last level. With 6 levels, LOD 2 and MAXMIPLEVEL 0, it is 2; with MAXMIPLEVEL 9, it is 5.
  want.baseLevel = static_cast<DWORD>(
      std::min<GLint>(top, static_cast<GLint>(std::max(texture->GetLOD(), ts[D3DTSS_MAXMIPLEVEL]))));
  want.minFilter = ts[D3DTSS_MINFILTER];
  want.mipFilter = ts[D3DTSS_MIPFILTER];
  want.magFilter = ts[D3DTSS_MAGFILTER];
  want.addressU = ts[D3DTSS_ADDRESSU];
  want.addressV = ts[D3DTSS_ADDRESSV];
  want.border = ts[D3DTSS_BORDERCOLOR];
  want.known = true;
  // Sampler parameters belong to the texture object, not to the unit, so they are compared against
  // the copy kept on the texture.
  if (want.Same(texture->glSampling)) return;
  texture->glSampling = want;
  state_.SelectUnit(unit);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(want.baseLevel));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, top);
  bool linearMin = want.minFilter >= D3DTEXF_LINEAR;
  GLint minFilter;
  switch (want.mipFilter) {
    case D3DTEXF_POINT: minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case D3DTEXF_LINEAR: minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    // A mip filter outside POINT and LINEAR leaves a non-mipmap filter, so only the base level is
    // sampled.
    default: minFilter = linearMin ? GL_LINEAR : GL_NEAREST; break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(want.addressU));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(want.addressV));
  GLfloat border[4];
  ColourOf(want.border, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void GlTextures::Delete(unsigned name) {
  GLuint n = name;
  // Afterwards the per-unit texture slots are forgotten, so a later texture given the same name is
  // bound again rather than taken as already bound.
  glDeleteTextures(1, &n);
  // GL unbinds a deleted texture from every unit.
  state_.Forget(GlStateCache::kUnitTexture, kStageCount);
}

bool GlTextures::ReadLevel(unsigned name, UINT level, UINT width, UINT height, void* bgra) {
  // Old errors are drained so that the final glGetError reports only on this read.
  ClearGlErrors();
  state_.BindUnitTexture(0, name);
  state_.SelectUnit(0);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_HEIGHT, &h);
  // A size mismatch returns false before anything is written. Otherwise bgra receives width times
  // height four-byte pixels.
  if (w != static_cast<GLint>(width) || h != static_cast<GLint>(height)) return false;
  glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace d3d8
