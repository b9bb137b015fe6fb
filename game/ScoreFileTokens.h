#pragma once
// The whitespace-separated tokens of a score file, read a piece at a time:
// only the first maxBytes of the file are read, and each token keeps only
// its first keepBytes, so a damaged or hostile file costs no more memory
// than a small one.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ScoreFileTokens {
 public:
  struct Token {
    std::string Text;      // the first keepBytes of the token
    uint64_t Length = 0;   // of the whole token
    uint64_t Offset = 0;   // of its first byte in the file
    bool Decimal = false;  // the whole token is an optional minus and decimal digits
  };

  ScoreFileTokens(const std::string& path, uint64_t maxBytes, size_t keepBytes);
  ~ScoreFileTokens();
  ScoreFileTokens(const ScoreFileTokens&) = delete;
  ScoreFileTokens& operator=(const ScoreFileTokens&) = delete;

  // Whether the file opened; when not, why (the last error of the open).
  bool Opened() const { return file_ != INVALID_HANDLE_VALUE; }
  DWORD OpenError() const { return openError_; }

  // The next token; false at the end of the file, or at the end of its
  // first maxBytes, where a token the limit cuts is not given, or where a
  // read failed.
  bool Next(Token* token);

  // After the last token: whether a read failed (its last error), and
  // whether the file goes on past maxBytes.
  bool ReadFailed() const { return readFailed_; }
  DWORD ReadError() const { return readError_; }
  bool BeyondTheLimit();

 private:
  int NextByte();  // -1 at the end
  bool Fill();
  bool CutByTheLimit();

  HANDLE file_;
  DWORD openError_ = ERROR_SUCCESS;
  uint64_t limit_;
  size_t keep_;
  uint64_t read_ = 0;
  uint64_t consumed_ = 0;
  bool readFailed_ = false;
  DWORD readError_ = ERROR_SUCCESS;
  bool beyondChecked_ = false, beyond_ = false;
  std::vector<char> buffer_;
  size_t at_ = 0, end_ = 0;
};
