// Writes the generated seeds of every fuzz target: inputs of each family of
// hostile shapes (tests/support's generators), each at a size its target
// takes, into <folder>/<target>/. fuzz/run.sh starts the fuzzers from them.
//
//   fuzz_seeds FOLDER        writes the seeds; fails when one is longer
//                            than its target's longest input
//   fuzz_seeds --max-len T   prints target T's longest input
//   fuzz_seeds --timeout T   prints the seconds after which an input of
//                            target T has hung: past the contract's time
//                            for its longest input
//
// A family is one line of Families(): the targets it seeds, its file name,
// its generator, and for a .x family whether to write it compressed too.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzContract.h"
#include "tests/support/HostileSoundFiles.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/MsZipXFile.h"
#include "tests/support/TgaFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t KB = 1 << 10;
constexpr size_t MB = 1 << 20;

// The longest input of each target: the sizes at which the readers'
// costs show, 1 MB for the .x readers, the sound pack and the music.
const std::map<std::string, size_t>& MaxLengths() {
  static const std::map<std::string, size_t> lengths = {
      {"xfile", MB},      {"d3dx_mesh", MB},   {"d3dx_skin", MB},   {"model", MB},         {"level", MB},
      {"sound_pack", MB}, {"music_ogg", MB},   {"music_wav", MB},   {"music_pcm", MB},     {"texture", 256 * KB},
      {"settings", 64 * KB}, {"top_scores", 64 * KB}, {"utf8", 64 * KB},
  };
  return lengths;
}

// The targets that read .x files.
const char* const kXFile = "xfile d3dx_mesh d3dx_skin model level";

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The sound pack target's input: the index's length, the index, the data.
Bytes PackInput(const hostile::SoundPackFiles& pack) {
  Bytes input;
  hostile::PutLe32(input, uint32_t(pack.Index.size()));
  input.insert(input.end(), pack.Index.begin(), pack.Index.end());
  input.insert(input.end(), pack.Data.begin(), pack.Data.end());
  return input;
}

std::string Repeated(const std::function<std::string(int)>& item, size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += item(i);
  text.resize(bytes);
  return text;
}

struct Family {
  const char* Targets;  // target names separated by spaces
  const char* Name;     // the seed's file name
  std::function<Bytes()> Make;
  bool Compressed = false;  // a .x file written compressed as well
};

std::vector<Family> Families() {
  using hostile::Tower;
  using hostile::VorbisShape;
  const auto vorbis = [](VorbisShape shape) { return [shape] { return hostile::HostileVorbisFile(shape, 64 * KB); }; };
  return {
      {kXFile, "templates-of-templates.x", [] { return Text(hostile::TowerXFile(Tower::TemplatesOfTemplates, false)); }, true},
      {kXFile, "templates-of-templates-binary.x",
       [] { return Text(hostile::TowerXFile(Tower::TemplatesOfTemplates, true)); }, true},
      {kXFile, "zero-length-array-bottom.x", [] { return Text(hostile::TowerXFile(Tower::ZeroLengthArrayBottom, false)); }, true},
      {kXFile, "arrays-of-empty-templates.x",
       [] { return Text(hostile::TowerXFile(Tower::EmptyTemplateArrays, false, 0, true)); }, true},
      {kXFile, "names-in-another-case.x", [] { return Text(hostile::NamesInAnotherCaseXFile(2000, 4000, false)); }, true},
      {kXFile, "zero-blocks-declaring-two.x",
       [] { return hostile::ZeroBlocksMsZip(hostile::ZeroBlocksFor(256 * KB), 16 + 2 * 32768); }},

      {"music_ogg", "huge-codebook.ogg", vorbis(VorbisShape::HugeCodebook)},
      {"music_ogg", "many-large-codebooks.ogg", vorbis(VorbisShape::ManyLargeCodebooks)},
      {"music_ogg", "wide-lattice-books.ogg", vorbis(VorbisShape::WideLatticeBooks)},
      {"music_ogg", "listed-values.ogg", vorbis(VorbisShape::ListedValues)},
      {"music_ogg", "partition-maps.ogg", vorbis(VorbisShape::PartitionMaps)},
      {"music_ogg", "wide-channels.ogg", vorbis(VorbisShape::WideChannels)},
      {"music_ogg", "chained-links.ogg", [] { return hostile::ChainedVorbisFile(64 * KB); }},
      {"music_ogg", "many-streams.ogg", [] { return hostile::ManyStreamsVorbisFile(64 * KB); }},
      {"music_ogg", "huge-packet.ogg", [] { return hostile::HugePacketVorbisFile(64 * KB); }},
      {"music_wav", "fastest-rate.wav", [] { return hostile::WaveFile(2, 100000, 16, 0xFFFFFFF0u, 4); }},
      {"music_wav", "declaring-more-than-it-holds.wav", [] { return hostile::WaveFile(2, 22050, 16, 1u << 30, 4 * KB); }},
      {"music_pcm", "square.pcm", [] { return hostile::RawPcmFile(64 * KB); }},
      {"sound_pack", "variants-of-one-range.pack",
       [] { return PackInput(hostile::OverlappingSoundPack(256 * KB, false)); }},
      {"sound_pack", "variants-over-overlapping-ranges.pack",
       [] { return PackInput(hostile::OverlappingSoundPack(256 * KB, true)); }},

      {"texture", "run-length-1024.tga", [] { return RunLengthGreyTga(1024, 1024); }},
      {"texture", "run-length-16384-begun.tga",
       [] {
         Bytes tga = RunLengthGreyTga(16384, 16384);
         tga.resize(64 * KB);
         return tga;
       }},
      {"top_scores", "long.top",
       [] { return Text(Repeated([](int i) { return std::to_string(i) + " name" + std::to_string(i) + "\n"; }, 64 * KB)); }},
      {"settings utf8", "many-sections.ini",
       [] { return Text(Repeated([](int i) { return "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n"; }, 64 * KB)); }},
      {"settings utf8", "long-line.ini", [] { return Text("[Game]\nDifficulty=" + std::string(60 * KB, '7') + "\n"); }},
  };
}

// Replaces what the path names, never writing through it: a seed folder
// also holds links to the kept corpus.
bool WriteFile(const std::string& path, const Bytes& bytes) {
  unlink(path.c_str());
  FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool WriteSeed(const std::string& folder, const std::string& target, const std::string& name, const Bytes& bytes) {
  const auto length = MaxLengths().find(target);
  if (length == MaxLengths().end()) {
    std::fprintf(stderr, "%s: no such target\n", target.c_str());
    return false;
  }
  if (bytes.size() > length->second) {
    std::fprintf(stderr, "%s/%s: %zu bytes, longer than the target's %zu\n", target.c_str(), name.c_str(),
                 bytes.size(), length->second);
    return false;
  }
  const std::string dir = folder + "/" + target;
  mkdir(dir.c_str(), 0755);
  if (!WriteFile(dir + "/" + name, bytes)) {
    std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "--max-len") == 0 || std::strcmp(argv[1], "--timeout") == 0)) {
    const auto length = MaxLengths().find(argv[2]);
    if (length == MaxLengths().end()) return 1;
    if (argv[1][2] == 'm')
      std::printf("%zu\n", length->second);
    else
      std::printf("%d\n", int(kSanitizerSlowdown * (1.0 + double(length->second) / MB)) + 10);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER | --max-len TARGET | --timeout TARGET\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  mkdir(folder.c_str(), 0755);
  bool ok = true;
  int written = 0;
  for (const Family& family : Families()) {
    const Bytes bytes = family.Make();
    std::istringstream targets(family.Targets);
    for (std::string target; targets >> target;) {
      ok = WriteSeed(folder, target, family.Name, bytes) && ok;
      if (family.Compressed)
        ok = WriteSeed(folder, target, std::string("compressed-") + family.Name,
                       MsZipXFile(std::string(bytes.begin(), bytes.end()))) && ok;
      written += 1 + family.Compressed;
    }
  }
  std::printf("%d seeds in %s\n", written, folder.c_str());
  return ok ? 0 : 1;
}
