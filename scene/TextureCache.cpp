#include "scene/TextureCache.h"

#include <d3dx8.h>

#include "scene/ResourcePath.h"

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

IDirect3DTexture8* CachedTexture(IDirect3DDevice8* device, const char* fileName) {
  const std::string key = ResolveResourcePath(fileName);
  TextureCache* cache = TextureCache::Instance();
  if (cache->Contains(key)) return cache->Get(key);
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(D3DXCreateTextureFromFileA(device, key.c_str(), &texture))) texture = nullptr;
  cache->Add(key, texture);
  return texture;
}
