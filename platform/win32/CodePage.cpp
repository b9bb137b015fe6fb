// Code-page conversion through iconv. The layer's active code page is UTF-8.
#include "win_file.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// iconv's name of a Windows code page; empty for one we cannot name.
std::string IconvName(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_OEMCP) codePage = CP_UTF8;
  if (codePage == CP_UTF8) return "UTF-8";
  if (codePage == 20127) return "ASCII";
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage == 1200 || codePage == 1201 || codePage == 65000) return std::string();  // not byte code pages
  return "CP" + std::to_string(codePage);
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : Handle(to.empty() || from.empty() ? (iconv_t)-1 : iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Ready()) iconv_close(Handle);
  }
  bool Ready() const { return Handle != (iconv_t)-1; }

  // Converts all of `input`; at each input sequence that cannot be converted,
  // `onBad(output)` appends its replacement (returning false aborts) and
  // `badLength` input bytes are skipped.
  template <class OnBad>
  bool Run(const char* input, size_t inputBytes, size_t badLength, std::string& output, OnBad onBad) {
    iconv(Handle, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    char* in = const_cast<char*>(input);
    size_t left = inputBytes;
    char chunk[256];
    while (left > 0) {
      char* out = chunk;
      size_t room = sizeof chunk;
      size_t result = iconv(Handle, &in, &left, &out, &room);
      output.append(chunk, out - chunk);
      if (result != (size_t)-1) continue;
      if (errno == E2BIG) continue;
      if (errno != EILSEQ && errno != EINVAL) return false;
      if (!onBad(output)) return false;
      size_t skip = std::min(badLength, left);
      in += skip;
      left -= skip;
      iconv(Handle, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    }
    char* out = chunk;
    size_t room = sizeof chunk;
    iconv(Handle, nullptr, nullptr, &out, &room);
    output.append(chunk, out - chunk);
    return true;
  }

 private:
  iconv_t Handle;
};

}  // namespace

UINT GetACP() { return CP_UTF8; }
UINT GetOEMCP() { return CP_UTF8; }

// UTF-8 and the single-byte code pages the layer offers have no lead bytes.
BOOL IsDBCSLeadByte(BYTE) { return FALSE; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize) {
  if (!source || sourceLength == 0 || sourceLength < -1 || destinationSize < 0) return 0;
  if (destinationSize > 0 && !destination) return 0;
  size_t bytes = sourceLength == -1 ? std::strlen(source) + 1 : size_t(sourceLength);
  Converter converter("UTF-16LE", IconvName(codePage));
  if (!converter.Ready()) return 0;
  std::string wide;
  bool strict = flags & MB_ERR_INVALID_CHARS;
  if (!converter.Run(source, bytes, 1, wide, [&](std::string& out) {
        if (strict) return false;
        out.append("\xFD\xFF", 2);  // U+FFFD
        return true;
      }))
    return 0;
  int units = int(wide.size() / 2);
  if (destinationSize == 0) return units;
  if (units > destinationSize) return 0;
  for (int i = 0; i < units; ++i)
    destination[i] = WCHAR((unsigned char)wide[2 * i] | ((unsigned char)wide[2 * i + 1] << 8));
  return units;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, LPBOOL usedDefault) {
  if (usedDefault) *usedDefault = FALSE;
  if (!source || sourceLength == 0 || sourceLength < -1 || destinationSize < 0) return 0;
  if (destinationSize > 0 && !destination) return 0;
  size_t units = 0;
  if (sourceLength == -1) {
    while (source[units]) ++units;
    ++units;  // the terminator is converted too
  } else {
    units = size_t(sourceLength);
  }
  std::vector<char> input(units * 2);
  for (size_t i = 0; i < units; ++i) {
    input[2 * i] = char(source[i] & 0xFF);
    input[2 * i + 1] = char(source[i] >> 8);
  }
  Converter converter(IconvName(codePage), "UTF-16LE");
  if (!converter.Ready()) return 0;
  std::string replacement = defaultChar && *defaultChar ? std::string(1, *defaultChar) : std::string("?");
  std::string narrow;
  // One character (a unit, or a surrogate pair) at a time, so that one the
  // code page lacks, or a lone surrogate, is replaced exactly where it stands.
  for (size_t i = 0; i < units;) {
    size_t width = source[i] >= 0xD800 && source[i] <= 0xDBFF && i + 1 < units && source[i + 1] >= 0xDC00 &&
                           source[i + 1] <= 0xDFFF
                       ? 2
                       : 1;
    std::string one;
    bool bad = false;
    converter.Run(input.data() + i * 2, width * 2, width * 2, one, [&](std::string&) {
      bad = true;
      return false;
    });
    if (bad) {
      narrow += replacement;
      if (usedDefault) *usedDefault = TRUE;
    } else {
      narrow += one;
    }
    i += width;
  }
  int bytes = int(narrow.size());
  if (destinationSize == 0) return bytes;
  if (bytes > destinationSize) return 0;
  std::memcpy(destination, narrow.data(), narrow.size());
  return bytes;
}
