#include "scene/TextureCache.h"

TextureCache* TextureCache::Instance() {
  static TextureCache* cache = new TextureCache;
  return cache;
}

void TextureCache::Add(const std::string& key, IDirect3DTexture8* texture) { Textures[key] = texture; }

IDirect3DTexture8* TextureCache::Get(const std::string& key) const {
  auto found = Textures.find(key);
  return found == Textures.end() ? nullptr : found->second;
}

bool TextureCache::Contains(const std::string& key) const { return Textures.count(key) != 0; }

void TextureCache::ReleaseAll() {
  for (auto& entry : Textures) {
    if (entry.second) entry.second->Release();
    entry.second = nullptr;
  }
  Textures.clear();
}
