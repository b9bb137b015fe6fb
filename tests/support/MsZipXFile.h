#pragma once
// A .x file compressed as DirectX File writes them: the header's format
// "tzip" (text) or "bzip" (binary), the size of the whole file once
// inflated, then the body in blocks of at most 32 KB, each "CK" and a raw
// deflate stream, with its inflated and compressed sizes before it.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> MsZipXFile(const std::string& plain) {
  if (plain.size() < 16) return std::vector<uint8_t>(plain.begin(), plain.end());
  std::string header = plain.substr(0, 16);
  header.replace(8, 4, header.compare(8, 3, "bin") == 0 ? "bzip" : "tzip");
  std::vector<uint8_t> file(header.begin(), header.end());
  auto put16 = [&](uint32_t v) { file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8)); };
  put16(uint32_t(plain.size())), put16(uint32_t(plain.size()) >> 16);
  for (size_t at = 16; at < plain.size(); at += 32768) {
    const size_t length = plain.size() - at < 32768 ? plain.size() - at : 32768;
    std::vector<uint8_t> packed(compressBound(uLong(length)) + 16);
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + at));
    z.avail_in = uInt(length);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    put16(uint32_t(length));
    put16(uint32_t(packed.size() + 2));
    file.push_back('C'), file.push_back('K');
    file.insert(file.end(), packed.begin(), packed.end());
  }
  return file;
}
