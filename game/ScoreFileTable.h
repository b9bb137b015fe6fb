#pragma once
// A score file read as a table: its best pairs of a score and a name in the
// table's order, and whether the file could be read whole. A file that
// could not be is damaged: saving over it would lose what was not read.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ScoreFileTable {
  enum class Source {
    Missing,     // no file of that name
    Unopenable,  // there, but it cannot be read at all (OpenError says why)
    Read,
  };
  Source From = Source::Missing;
  DWORD OpenError = ERROR_SUCCESS;
  // Why the file was not read whole ("a token that is no score at byte
  // 12"); empty when it was.
  std::string Damage;
  // The best `keep` pairs, highest score first, equal scores in file order.
  std::vector<std::pair<int, std::string>> Entries;
};

// Pairs of a score and a name, whatever the line breaks. A token that is no
// integer cannot start a pair: it is passed over alone, so that the pairs
// after it keep their places. A score beyond 32 bits takes its name with it;
// a score at the end without a name is dropped. Names keep their first
// maxNameBytes; only the first maxBytes of the file are read.
ScoreFileTable ReadScoreFileTable(const std::string& path, size_t keep, uint64_t maxBytes, size_t maxNameBytes);
