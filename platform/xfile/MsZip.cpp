#include "MsZip.h"

#include <zlib.h>

#include <algorithm>

#include "XFileTokens.h"

namespace xfile {

// MSZIP: after the header a DWORD with the whole uncompressed size, then
// blocks of WORD uncompressed size, WORD compressed size, "CK" and raw
// deflate data that may refer back into the previous blocks' output.
bool InflateMsZip(const uint8_t* p, size_t n, std::vector<uint8_t>& out, size_t room) {
  if (n < 4) return false;
  uint32_t total = ReadU32(p);
  p += 4;
  n -= 4;
  // The declared size counts the 16-byte header too.
  if (total < 16 || total - 16 > kMaxInflatedBytes) return false;
  const size_t declared = total - 16;
  // The header's size is only a claim: room for what the data plausibly
  // gives, growing from there, so that a few bytes cannot make it reserve
  // megabytes.
  out.reserve(room >= declared ? declared : std::min<size_t>(declared, 16 * n));
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  bool ok = true;
  std::vector<uint8_t> block;
  while (n > 0) {
    if (n < 6) { ok = false; break; }
    uint16_t plain = ReadU16(p);
    uint16_t packed = ReadU16(p + 2);
    p += 4;
    n -= 4;
    if (packed < 2 || packed > n || p[0] != 'C' || p[1] != 'K') { ok = false; break; }
    // Blocks beyond the declared size are malformed data: a few bytes of
    // each may stand for 32 KB of output.
    if (plain > declared - out.size()) { ok = false; break; }
    inflateReset(&z);
    if (!out.empty()) {
      size_t dict = std::min<size_t>(out.size(), 32768);
      inflateSetDictionary(&z, out.data() + out.size() - dict, uInt(dict));
    }
    block.assign(plain, 0);
    z.next_in = const_cast<Bytef*>(p + 2);
    z.avail_in = packed - 2u;
    z.next_out = block.data();
    z.avail_out = plain;
    int r = inflate(&z, Z_FINISH);
    size_t produced = plain - z.avail_out;
    // Growth never goes past the declared size.
    if (out.size() + produced > out.capacity())
      out.reserve(std::min(declared, std::max(out.size() + produced, 2 * out.capacity())));
    out.insert(out.end(), block.begin(), block.begin() + long(produced));
    if (r != Z_STREAM_END || produced != plain) { ok = false; break; }
    p += packed;
    n -= packed;
  }
  inflateEnd(&z);
  return ok && out.size() == declared;
}

}  // namespace xfile
