#pragma once
// One texture per texture file for the whole run, shared by every material
// that names it. Keys are resolved paths, compared byte for byte; a null
// entry remembers a file that failed to load. The cache holds the pointers as
// added and counts no references.
#include <d3d8.h>

#include <map>
#include <string>

class TextureCache {
 public:
  // The one cache, created on the first call and never destroyed.
  static TextureCache* Instance();

  // Stores the pointer under the key; a pointer held before is not released.
  void Add(const std::string& key, IDirect3DTexture8* texture);
  // Null when the key is absent (or holds null); no reference is added.
  IDirect3DTexture8* Get(const std::string& key) const;
  // Whether the key has an entry, a null one included.
  bool Contains(const std::string& key) const;
  // Releases each stored texture once and empties the cache.
  void ReleaseAll();

 private:
  TextureCache() = default;
  std::map<std::string, IDirect3DTexture8*> Textures;
};

// The texture of a material's file as the model loaders take it: the
// cached one when the resolved path has an entry, else loaded and added
// (null when the load fails, so that the file is not tried again).
IDirect3DTexture8* CachedTexture(IDirect3DDevice8* device, const char* fileName);
