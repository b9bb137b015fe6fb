#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace makedata {

// One named sound of the pack: mono 16-bit PCM at `rate` Hz.
struct PackSound {
  std::string name;
  int rate = 22050;
  std::vector<int16_t> samples;
};

// The game's sound pack as two files: an index of names (each with one
// variant) and a data file of sound blocks. `prefix` is the "path" setting;
// the files are prefix + "hdr" and prefix + "rus".
// False (with a message) on an I/O error or a name that does not fit the
// index's 64-byte field.
bool WriteSoundPack(const std::string& prefix, const std::vector<PackSound>& sounds);

// The two files' bytes, as WriteSoundPack writes them.
std::vector<uint8_t> BuildPackIndex(const std::vector<PackSound>& sounds);
std::vector<uint8_t> BuildPackData(const std::vector<PackSound>& sounds);

}  // namespace makedata
