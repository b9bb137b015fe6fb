#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace makedata {

// A 32-bit image in memory, pixels as 0xAARRGGBB, row 0 at the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Writes an uncompressed 32-bit TGA (type 2) with 8 alpha bits and the
// top-left origin bit set. Creates the parent folders. False on an I/O error.
bool WriteTga(const std::string& path, const Image& image);

// Writes bytes to a file, creating its parent folders. False on an I/O error.
bool WriteFileBytes(const std::string& path, const void* data, size_t size);

}  // namespace makedata
