#include "game/ScoreFileTable.h"

#include <charconv>

#include "game/ScoreFileTokens.h"
#include "support/FileFailure.h"

namespace {

enum class ScoreToken { Score, BeyondRange, NotAnInteger };

// A whole token of an optional minus and decimal digits; a value beyond 32
// bits is refused, never wrapped.
ScoreToken ParseScore(const ScoreFileTokens::Token& token, int* score) {
  if (!token.Decimal) return ScoreToken::NotAnInteger;
  if (token.Length > token.Text.size()) return ScoreToken::BeyondRange;  // longer than any 32-bit value
  const std::string& text = token.Text;
  std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *score);
  return result.ec == std::errc() ? ScoreToken::Score : ScoreToken::BeyondRange;
}

std::string At(const std::string& what, const ScoreFileTokens::Token& token) {
  return what + " at byte " + std::to_string(token.Offset);
}

// Inserts after every entry with the same score and keeps the best `keep`:
// an entry pushed below them can never come back up, as later entries only
// go before it or after it.
void Insert(std::vector<std::pair<int, std::string>>& entries, size_t keep, int score, std::string name) {
  auto at = entries.end();
  while (at != entries.begin() && std::prev(at)->first < score) --at;
  if (size_t(at - entries.begin()) >= keep) return;
  entries.emplace(at, score, std::move(name));
  if (entries.size() > keep) entries.pop_back();
}

}  // namespace

ScoreFileTable ReadScoreFileTable(const std::string& path, size_t keep, uint64_t maxBytes, size_t maxNameBytes) {
  ScoreFileTable table;
  ScoreFileTokens tokens(path, maxBytes, maxNameBytes);
  if (!tokens.Opened()) {
    const DWORD error = tokens.OpenError();
    table.From = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ScoreFileTable::Source::Missing
                                                                               : ScoreFileTable::Source::Unopenable;
    table.OpenError = error;
    return table;
  }
  table.From = ScoreFileTable::Source::Read;
  // The first thing that was not read as the game writes it.
  auto damaged = [&](const std::string& why) {
    if (table.Damage.empty()) table.Damage = why;
  };
  ScoreFileTokens::Token token, name;
  while (tokens.Next(&token)) {
    int score = 0;
    ScoreToken kind = ParseScore(token, &score);
    if (kind == ScoreToken::NotAnInteger) {
      damaged(At("a word where a score belongs", token));
      continue;
    }
    if (!tokens.Next(&name)) {
      damaged(At("a score without a name", token));
      break;
    }
    if (kind != ScoreToken::Score) {
      damaged(At("a score beyond the range of scores", token));
      continue;
    }
    if (name.Length > name.Text.size()) damaged(At("a name longer than " + std::to_string(maxNameBytes) + " bytes", name));
    Insert(table.Entries, keep, score, name.Text);
  }
  if (tokens.ReadFailed()) {
    SetLastError(tokens.ReadError());
    table.Damage = "a read failed: " + LastErrorText();
  } else if (tokens.BeyondTheLimit()) {
    table.Damage = "larger than the " + std::to_string(maxBytes) + " bytes read";
  }
  return table;
}
