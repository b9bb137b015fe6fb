/*
 * Writes byte buffers to disk and encodes an Image as a TGA file. WriteTga builds the 18-byte
 * header and all pixel bytes in memory, then hands them to WriteFileBytes. WriteFileBytes creates
 * parent folders, writes the file and reports failures on stderr.
 */
#include "Tga.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace makedata {

bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // Folder creation errors go into `error` and are not checked here; a missing folder shows up
  // when the file is opened below.
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
    return false;
  }
  out.write(static_cast<const char*>(data), std::streamsize(size));
  out.close();
  // Closing flushes the stream, so checking after close also catches failed writes.
  if (!out) {
    std::fprintf(stderr, "makedata: error writing %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteTga(const std::string& path, const Image& image) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;  // uncompressed true colour
  // Width and height are stored as 16-bit little-endian; only their low 16 bits are kept.
  bytes[12] = uint8_t(image.width & 0xFF);
  bytes[13] = uint8_t(image.width >> 8);
  bytes[14] = uint8_t(image.height & 0xFF);
  bytes[15] = uint8_t(image.height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x20 | 8;  // top-left origin, 8 alpha bits
  bytes.reserve(18 + image.pixels.size() * 4);
  // Pixels go out in stored order from row 0, which the header's 0x20 bit marks as the top row;
  // each 0xAARRGGBB becomes the bytes B, G, R, A.
  for (uint32_t argb : image.pixels) {
    bytes.push_back(uint8_t(argb));        // blue
    bytes.push_back(uint8_t(argb >> 8));   // green
    bytes.push_back(uint8_t(argb >> 16));  // red
    bytes.push_back(uint8_t(argb >> 24));  // alpha
  }
  return WriteFileBytes(path, bytes.data(), bytes.size());
}

}  // namespace makedata
