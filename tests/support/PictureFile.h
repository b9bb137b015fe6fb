#pragma once
// A picture file read whole as 8-bit RGBA texels, top row first, for
// suites that compare what the screen shows with the picture it came from.
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

class PictureFile {
 public:
  explicit PictureFile(const std::string& path) : texels_(stbi_load(path.c_str(), &width_, &height_, &channels_, 4)) {}
  ~PictureFile() { stbi_image_free(texels_); }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  bool Loaded() const { return texels_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Red, green, blue and alpha of the texel, clamped to the picture.
  const unsigned char* Texel(int x, int y) const {
    x = x < 0 ? 0 : x >= width_ ? width_ - 1 : x;
    y = y < 0 ? 0 : y >= height_ ? height_ - 1 : y;
    return texels_ + 4 * (size_t(y) * size_t(width_) + size_t(x));
  }

 private:
  int width_ = 0, height_ = 0, channels_ = 0;
  unsigned char* texels_;
};
