// Full path names, on the layer's Windows path mapping.
#include "Win32Internal.h"
#include "win_file.h"

#include <unistd.h>

#include <string>
#include <vector>

// Builds a full path for a narrow name. Backslashes become slashes, and a name not starting with
// '/' is joined to the current working directory. Then '.' and '..' segments are folded by text
// before the result goes through MapWindowsPath; '/a/./b/../c' folds to '/a/c'. On success it
// returns the length without the terminator. When the buffer is absent or too small it returns the
// size needed with it. A trailing separator is kept, and filePart then stays null.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferSize, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!fileName || !*fileName) return 0;

  std::string name(fileName);
  for (char& c : name)
    if (c == '\\') c = '/';
  std::string absolute;
  if (name[0] == '/') {
    absolute = name;
  } else {
    std::vector<char> folder(4096);
    if (!getcwd(folder.data(), folder.size())) return 0;
    absolute = std::string(folder.data()) + "/" + name;
  }

  // "." and ".." are folded by name, as Windows does, before the lookup.
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  const bool endsInSeparator = absolute.back() == '/' && !parts.empty();
  std::string folded;
  for (const std::string& part : parts) folded += "/" + part;
  if (folded.empty()) folded = "/";
  std::string full = MapWindowsPath(folded.c_str());
  if (endsInSeparator) full += '/';

  const DWORD length = static_cast<DWORD>(full.size());
  // bufferSize must exceed the length to fit the terminator: a 7-character result with size 7
  // returns 8 and copies nothing.
  if (!buffer || bufferSize <= length) return length + 1;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (filePart && !endsInSeparator) {
    const size_t last = full.find_last_of('/');
    if (last + 1 < full.size()) *filePart = buffer + last + 1;
  }
  return length;
}
