// GetPrivateProfileString and friends on plain text files.
#include "Profile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "IgnoreCase.h"
#include "LastError.h"
#include "win_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// One line of the file as it stands, with its own line end.
struct Line {
  std::string text;
  std::string end;
  bool isSection = false;
  bool isKey = false;
  std::string name;  // section or key name, blanks trimmed
  std::string value;
};

struct Profile {
  std::vector<Line> lines;
  bool exists = false;
  // False when the file is there but could not be read whole: a write must
  // then leave it alone rather than replace it with what little was read.
  bool readable = true;
  std::string newline = "\r\n";

  static Profile Load(const std::string& path) {
    Profile profile;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      profile.readable = errno == ENOENT;
      return profile;
    }
    std::string data;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) data.append(chunk, size_t(n));
    if (n < 0) profile.readable = false;
    close(fd);
    profile.exists = true;
    if (data.find("\r\n") == std::string::npos && data.find('\n') != std::string::npos) profile.newline = "\n";

    size_t start = 0;
    while (start < data.size()) {
      size_t end = data.find('\n', start);
      Line line;
      if (end == std::string::npos) {
        line.text = data.substr(start);
        start = data.size();
      } else {
        line.text = data.substr(start, end - start);
        line.end = "\n";
        start = end + 1;
      }
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.end = "\r" + line.end;
      }
      Classify(line);
      profile.lines.push_back(line);
    }
    return profile;
  }

  static void Classify(Line& line) {
    std::string trimmed = Trim(line.text);
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      line.isSection = true;
      line.name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      return;
    }
    size_t equals = line.text.find('=');
    if (equals == std::string::npos) return;
    line.isKey = true;
    line.name = Trim(line.text.substr(0, equals));
    std::string value = Trim(line.text.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    line.value = value;
  }

  // [first, last) of the section's lines after its header; first == npos
  // when the section is missing.
  void FindSection(const char* section, size_t& header, size_t& last) const {
    header = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].isSection && win32::EqualIgnoringCase(lines[i].name, section)) {
        header = i;
        break;
      }
    last = lines.size();
    if (header == std::string::npos) return;
    for (size_t i = header + 1; i < lines.size(); ++i)
      if (lines[i].isSection) {
        last = i;
        break;
      }
  }

  const Line* FindKey(const char* section, const char* key) const {
    size_t header, last;
    FindSection(section, header, last);
    if (header == std::string::npos) return nullptr;
    for (size_t i = header + 1; i < last; ++i)
      if (lines[i].isKey && win32::EqualIgnoringCase(lines[i].name, key)) return &lines[i];
    return nullptr;
  }

  std::string Text() const {
    std::string text;
    for (const Line& line : lines) text += line.text + line.end;
    return text;
  }
};

// Whether a line written after this one starts a line of its own: the last
// line of a file may have no line end, or a lone CR, which ends no line.
bool EndsLine(const Line& line) { return !line.end.empty() && line.end.back() == '\n'; }

// Copies a list of names, each NUL-terminated, ended by a second NUL.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (size < 2) {
    if (size == 1) buffer[0] = 0;
    return 0;
  }
  DWORD used = 0;
  for (const std::string& name : names) {
    if (used + name.size() + 1 > size - 1) {
      // Cut: keep what fits before the two last bytes, end the list there,
      // report size - 2. Names that filled the buffer to size - 1 leave no
      // room at all for this one.
      DWORD room = used < size - 2 ? size - 2 - used : 0;
      std::memcpy(buffer + used, name.data(), room);
      buffer[size - 2] = 0;
      buffer[size - 1] = 0;
      return size - 2;
    }
    std::memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += DWORD(name.size() + 1);
  }
  buffer[used] = 0;
  return used;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
  DWORD length = DWORD(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), length);
  buffer[length] = 0;
  return length;
}

std::string HostProfilePath(LPCSTR fileName) { return MapWindowsPath(fileName); }

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n"); }

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& text,
                         const std::function<bool()>& beforeRename) {
  // Write through a symbolic link to the file it names.
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat info;
  bool existed = lstat(path.c_str(), &info) == 0;
  if (existed && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved)) target = resolved;
  existed = stat(target.c_str(), &info) == 0;

  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    win32::KeepErrno(errno);
    return false;
  }
  std::string temporary(name.data());
  mode_t mode;
  if (existed) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  size_t written = 0;
  while (ok && written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else written += size_t(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && beforeRename) ok = beforeRename();
  if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    win32::KeepErrno(errno ? errno : ENOSPC);
    unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable.
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  Profile profile = fileName ? Profile::Load(HostProfilePath(fileName)) : Profile();
  if (!section) {
    std::vector<std::string> names;
    for (const Line& line : profile.lines)
      if (line.isSection) names.push_back(line.name);
    return CopyList(names, buffer, size);
  }
  if (!key) {
    std::vector<std::string> names;
    size_t header, last;
    profile.FindSection(section, header, last);
    if (header != std::string::npos)
      for (size_t i = header + 1; i < last; ++i)
        if (profile.lines[i].isKey) names.push_back(profile.lines[i].name);
    return CopyList(names, buffer, size);
  }
  if (const Line* line = profile.FindKey(section, key)) return CopyValue(line->value, buffer, size);
  // Windows drops the blanks at the end of the default.
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
  return CopyValue(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key || !fileName) return UINT(defaultValue);
  Profile profile = Profile::Load(HostProfilePath(fileName));
  const Line* line = profile.FindKey(section, key);
  if (!line || line->value.empty()) return UINT(defaultValue);
  UINT number = 0;  // wraps like the 32-bit original on absurdly long digit runs
  for (const char* p = line->value.c_str(); *p >= '0' && *p <= '9'; ++p) number = number * 10 + UINT(*p - '0');
  return number;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName) return FALSE;
  // A line break would write lines (or sections) of its own into the file.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return FALSE;
  if (std::strchr(section, ']') || (key && std::strchr(key, '='))) return FALSE;
  std::string path = HostProfilePath(fileName);
  Profile profile = Profile::Load(path);
  if (!profile.readable) {
    win32::KeepErrno(errno);  // as the failed open or read left it
    return FALSE;
  }
  auto& lines = profile.lines;
  size_t header, last;
  profile.FindSection(section, header, last);

  if (!key || !value) {
    if (header == std::string::npos) return TRUE;  // nothing to delete
    if (!key) {
      lines.erase(lines.begin() + long(header), lines.begin() + long(last));
    } else {
      for (size_t i = header + 1; i < last; ++i)
        if (lines[i].isKey && win32::EqualIgnoringCase(lines[i].name, key)) {
          lines.erase(lines.begin() + long(i));
          break;
        }
    }
    return ReplaceFileContents(path, profile.Text());
  }

  Line entry;
  entry.end = profile.newline;
  if (header == std::string::npos) {
    if (!lines.empty() && !EndsLine(lines.back())) lines.back().end = profile.newline;
    Line title;
    title.text = "[" + std::string(section) + "]";
    title.end = profile.newline;
    lines.push_back(title);
    entry.text = std::string(key) + "=" + value;
    lines.push_back(entry);
  } else {
    size_t insertAt = header + 1;
    bool replaced = false;
    for (size_t i = header + 1; i < last; ++i) {
      if (lines[i].isKey && win32::EqualIgnoringCase(lines[i].name, key)) {
        lines[i].text = lines[i].name + "=" + value;  // the key keeps its own spelling
        replaced = true;
        break;
      }
      if (!Trim(lines[i].text).empty()) insertAt = i + 1;
    }
    if (!replaced) {
      if (insertAt > 0 && !EndsLine(lines[insertAt - 1])) lines[insertAt - 1].end = profile.newline;
      entry.text = std::string(key) + "=" + value;
      lines.insert(lines.begin() + long(insertAt), entry);
    }
  }
  return ReplaceFileContents(path, profile.Text());
}
