#pragma once
// Pictures for the texture loaders: uncompressed 32-bit top-down TGA files.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Pixels 0xAARRGGBB, top row first.
inline void WriteTga(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                              uint8_t(height), uint8_t(height >> 8), 32, 0x28};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  for (uint32_t p : pixels) {
    const uint8_t bgra[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
    out.write(reinterpret_cast<const char*>(bgra), 4);
  }
}

// One colour all over, 4 x 4 unless told.
inline void WriteSolidTga(const std::string& path, uint32_t argb, uint32_t width = 4, uint32_t height = 4) {
  WriteTga(path, width, height, std::vector<uint32_t>(size_t(width) * height, argb));
}

// A run-length grey TGA (8 bits a pixel) of one shade, in runs of 128
// pixels: two bytes stand for 128 pixels, so a file of a few megabytes
// declares a huge picture that it really holds.
inline std::vector<uint8_t> RunLengthGreyTga(uint16_t width, uint16_t height, uint8_t shade = 0x80) {
  std::vector<uint8_t> bytes = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                                uint8_t(height), uint8_t(height >> 8), 8, 0x20};
  for (uint64_t left = uint64_t(width) * height; left > 0;) {
    const uint64_t run = left < 128 ? left : 128;
    bytes.push_back(uint8_t(0x80 | (run - 1)));
    bytes.push_back(shade);
    left -= run;
  }
  return bytes;
}
