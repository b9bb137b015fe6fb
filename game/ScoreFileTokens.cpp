/*
 * Splits a file into whitespace-separated tokens through a 16384-byte buffer, never reading past
 * the byte limit. Next draws bytes from NextByte, which refills the buffer through Fill. A token
 * that runs into the end of the data is withheld if a read failed or if the file goes on past the
 * limit inside it. CutByTheLimit records the byte it reads past the limit, and BeyondTheLimit
 * later gives that answer.
 */
#include "game/ScoreFileTokens.h"

#include <algorithm>
#include <cctype>

namespace {
bool IsSeparator(int c) { return std::isspace(c) != 0; }
}  // namespace

ScoreFileTokens::ScoreFileTokens(const std::string& path, uint64_t maxBytes, size_t keepBytes)
    : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr)),
      limit_(maxBytes),
      keep_(keepBytes),
      buffer_(16384) {
  if (file_ == INVALID_HANDLE_VALUE) openError_ = GetLastError();
}

ScoreFileTokens::~ScoreFileTokens() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool ScoreFileTokens::Fill() {
  if (file_ == INVALID_HANDLE_VALUE || read_ >= limit_ || readFailed_) return false;
  // At most the room left under the limit: with a limit of 20000, the first read asks for 16384
  // bytes and the second for 3616.
  const DWORD want = DWORD(std::min<uint64_t>(buffer_.size(), limit_ - read_));
  DWORD got = 0;
  if (!ReadFile(file_, buffer_.data(), want, &got, nullptr)) {
    readFailed_ = true;
    readError_ = GetLastError();
    return false;
  }
  // At end of file at_ stays equal to end_, so every later NextByte tries Fill again and gets -1.
  if (got == 0) return false;
  read_ += got;
  at_ = 0;
  end_ = got;
  return true;
}

int ScoreFileTokens::NextByte() {
  if (at_ == end_ && !Fill()) return -1;
  ++consumed_;
  return static_cast<unsigned char>(buffer_[at_++]);
}

bool ScoreFileTokens::BeyondTheLimit() {
  if (!beyondChecked_ && file_ != INVALID_HANDLE_VALUE && read_ >= limit_ && !readFailed_) {
    char next = 0;
    DWORD got = 0;
    beyond_ = ReadFile(file_, &next, 1, &got, nullptr) && got == 1;
    beyondChecked_ = true;
  }
  return beyond_;
}

// Whether the file goes on past the limit inside the token that ends there.
bool ScoreFileTokens::CutByTheLimit() {
  if (read_ < limit_ || readFailed_) return false;
  char next = 0;
  DWORD got = 0;
  beyondChecked_ = true;
  beyond_ = ReadFile(file_, &next, 1, &got, nullptr) && got == 1;
  // A separator right after the limit means the token ended there whole.
  return beyond_ && !IsSeparator(static_cast<unsigned char>(next));
}

bool ScoreFileTokens::Next(Token* token) {
  int c = NextByte();
  while (c >= 0 && IsSeparator(c)) c = NextByte();
  if (c < 0) return false;
  token->Text.clear();
  token->Length = 0;
  // consumed_ counts the bytes handed out, this token's first byte included, hence the minus one.
  token->Offset = consumed_ - 1;
  bool decimal = true, digits = false;
  for (; c >= 0 && !IsSeparator(c); c = NextByte()) {
    if (c >= '0' && c <= '9')
      digits = true;
    else if (c != '-' || token->Length > 0)
      decimal = false;
    if (token->Text.size() < keep_) token->Text.push_back(static_cast<char>(c));
    ++token->Length;
  }
  token->Decimal = decimal && digits;
  // A token that a failed read or the limit cuts is not given.
  return !(c < 0 && (readFailed_ || CutByTheLimit()));
}
