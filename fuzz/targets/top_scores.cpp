// The score table: read, saved and read again. What the second read gives
// is what the first read shows: its fifteen best entries, every name
// written so that it reads back.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzTarget.h"
#include "game/TopScores.h"

namespace {

using Table = std::vector<std::pair<int, std::string>>;

Table FirstEntries(const TopScores& scores, size_t count) {
  Table table;
  for (auto it = scores.Entries.begin(); it != scores.Entries.end() && table.size() < count; ++it)
    table.push_back(*it);
  return table;
}

}  // namespace

PELMORA_FUZZ_TARGET(top_scores) {
  WriteFuzzFile("score.top", data, size);
  Table expected;
  {
    TopScores scores;
    for (const auto& entry : scores.Entries) FUZZ_CHECK(!entry.second.empty());
    expected = FirstEntries(scores, TopScores::ShownEntries);
    scores.Save();
  }
  for (auto& entry : expected)
    for (char& c : entry.second)
      if (c == 0 || std::isspace(static_cast<unsigned char>(c))) c = '?';
  TopScores again;
  FUZZ_CHECK(FirstEntries(again, size_t(-1)) == expected);
}
