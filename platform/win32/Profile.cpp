// GetPrivateProfileString and friends on plain text files.
#include "Profile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "IgnoreCase.h"
#include "LastError.h"
#include "RegularFile.h"
#include "win_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// One line of the file as ranges of its text: the line, its own line end
// after it, and the section or key name and the value inside it. Ranges
// rather than copies keep a parse small: a damaged file of a hundred
// thousand lines costs a few megabytes, not tens.
struct Line {
  uint32_t start = 0, length = 0, endLength = 0;
  uint32_t nameStart = 0, nameLength = 0;
  uint32_t valueStart = 0, valueLength = 0;
  bool isSection = false;
  bool isKey = false;
};

struct Profile {
  std::string text;
  std::vector<Line> lines;
  // False when the file is there but could not be read whole, or is too
  // large to be a settings file: a write must then leave it alone rather
  // than replace it with what little was read.
  bool readable = true;
  DWORD readError = ERROR_SUCCESS;  // why it is not, for the writer's last error
  std::string newline = "\r\n";

  static Profile Parse(std::string data) {
    Profile profile;
    profile.text = std::move(data);
    const std::string& text = profile.text;
    if (text.find("\r\n") == std::string::npos && text.find('\n') != std::string::npos) profile.newline = "\n";
    profile.lines.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      Line line;
      line.start = uint32_t(start);
      if (end == std::string::npos) {
        line.length = uint32_t(text.size() - start);
        start = text.size();
      } else {
        line.length = uint32_t(end - start);
        line.endLength = 1;
        start = end + 1;
      }
      if (line.length > 0 && text[line.start + line.length - 1] == '\r') {
        --line.length;
        ++line.endLength;
      }
      profile.Classify(line);
      profile.lines.push_back(line);
    }
    return profile;
  }

  void Classify(Line& line) const {
    const std::string_view whole = LineText(line);
    const std::string_view trimmed = Trim(whole);
    auto at = [&](std::string_view part) { return uint32_t(part.data() - text.data()); };
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      std::string_view name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      line.isSection = true;
      line.nameStart = at(name);
      line.nameLength = uint32_t(name.size());
      return;
    }
    size_t equals = whole.find('=');
    if (equals == std::string::npos) return;
    std::string_view name = Trim(whole.substr(0, equals));
    std::string_view value = Trim(whole.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    line.isKey = true;
    line.nameStart = at(name);
    line.nameLength = uint32_t(name.size());
    line.valueStart = at(value);
    line.valueLength = uint32_t(value.size());
  }

  std::string_view LineText(const Line& line) const { return std::string_view(text).substr(line.start, line.length); }
  std::string_view Name(const Line& line) const { return std::string_view(text).substr(line.nameStart, line.nameLength); }
  std::string_view Value(const Line& line) const {
    return std::string_view(text).substr(line.valueStart, line.valueLength);
  }
  // Where line i starts in the text; the text's end for the line after the last.
  size_t Begin(size_t i) const { return i < lines.size() ? lines[i].start : text.size(); }
  // Whether a line written after this one starts a line of its own: the
  // last line of a file may have no line end, or a lone CR, which ends no
  // line.
  bool EndsLine(const Line& line) const { return line.endLength > 0 && text[line.start + line.length + line.endLength - 1] == '\n'; }

  // [first, last) of the section's lines after its header; first == npos
  // when the section is missing.
  void FindSection(const char* section, size_t& header, size_t& last) const {
    header = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].isSection && win32::EqualIgnoringCase(Name(lines[i]), section)) {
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
      if (lines[i].isKey && win32::EqualIgnoringCase(Name(lines[i]), key)) return &lines[i];
    return nullptr;
  }
};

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

DWORD CopyValue(std::string_view value, LPSTR buffer, DWORD size) {
  DWORD length = DWORD(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), length);
  buffer[length] = 0;
  return length;
}

std::string HostProfilePath(LPCSTR fileName) { return MapWindowsPath(fileName); }

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n"); }

// ---- Parsed files, kept until they change ------------------------------------
//
// The game reads its settings a dozen times at start-up; each read used to
// read and split the whole file again. A file is parsed once per change: a
// read whose file still has the identity, size and times it had is answered
// from the parse. A file changed within kRacyNanoseconds of being read may
// change again without its times showing it, so until it is older than that
// its bytes are read and compared (cheap beside parsing).

constexpr int64_t kRacyNanoseconds = 2'000'000'000;
// Far beyond any settings file: larger ones are damaged, not read.
constexpr off_t kMaxProfileBytes = 4 << 20;
constexpr size_t kMaxCachedFiles = 8;

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
  }
};

int64_t Nanoseconds(const timespec& time) { return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

FileStamp StampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

struct ParsedFile {
  FileStamp stamp;
  bool settled = false;  // its times were old enough when it was read to show any later change
  std::shared_ptr<const Profile> profile;
};

std::mutex cacheLock;
std::map<std::string, ParsedFile> parsedFiles;
unsigned parseCount = 0;

std::shared_ptr<const Profile> Parsed(std::string text) {
  ++parseCount;
  return std::make_shared<const Profile>(Profile::Parse(std::move(text)));
}

std::shared_ptr<const Profile> Unreadable(DWORD code) {
  auto profile = std::make_shared<Profile>();
  profile->readable = false;
  profile->readError = code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
  return profile;
}

std::shared_ptr<const Profile> UnreadableFor(int error) {
  win32::KeepErrno(error ? error : EIO);
  return Unreadable(GetLastError());
}

void ReportOversized(const std::string& path, off_t size) {
  std::fprintf(stderr, "%s: settings file of %lld bytes is larger than %lld; treated as damaged, nothing read or written\n",
               path.c_str(), static_cast<long long>(size), static_cast<long long>(kMaxProfileBytes));
  std::fflush(stderr);
}

// Reads the file at most kMaxProfileBytes + 1 far; false when a read fails.
bool ReadUpToLimit(int fd, std::string& data) {
  char chunk[65536];
  while (off_t(data.size()) <= kMaxProfileBytes) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    data.append(chunk, size_t(n));
  }
  return true;
}

// The file as it stands now, parsed; an empty profile when it is missing,
// an unreadable one (which writes leave alone) when it cannot be read or is
// beyond kMaxProfileBytes. Called with cacheLock held.
std::shared_ptr<const Profile> CurrentProfile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    parsedFiles.erase(path);
    if (error == ENOENT) return std::make_shared<const Profile>();
    return UnreadableFor(error);
  }
  if (!S_ISREG(info.st_mode)) {  // a folder, or a pipe or device that would block or never end
    parsedFiles.erase(path);
    return Unreadable(win32::NotAFileCode(info.st_mode));
  }
  auto cached = parsedFiles.find(path);
  if (cached != parsedFiles.end() && cached->second.stamp == StampOf(info) &&
      (cached->second.settled || !cached->second.profile->readable))
    return cached->second.profile;

  const int64_t readAt = Now();
  int fd = win32::OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return Unreadable(GetLastError());
  std::string data;
  bool ok = fstat(fd, &info) == 0;
  if (ok && info.st_size <= kMaxProfileBytes) {
    data.reserve(size_t(info.st_size) + 1);
    ok = ReadUpToLimit(fd, data);
  }
  const int readError = errno;
  close(fd);
  if (!ok) return UnreadableFor(readError);

  ParsedFile parsed;
  parsed.stamp = StampOf(info);
  parsed.settled = readAt - parsed.stamp.modified > kRacyNanoseconds && readAt - parsed.stamp.changed > kRacyNanoseconds;
  if (info.st_size > kMaxProfileBytes || off_t(data.size()) > kMaxProfileBytes) {
    // Said once for each state of the file, not at every read.
    bool said = cached != parsedFiles.end() && cached->second.stamp == parsed.stamp;
    if (!said) ReportOversized(path, std::max<off_t>(info.st_size, off_t(data.size())));
    parsed.profile = Unreadable(ERROR_FILE_TOO_LARGE_TO_READ);
  } else if (cached != parsedFiles.end() && cached->second.profile->readable && cached->second.profile->text == data) {
    parsed.profile = cached->second.profile;
  } else {
    parsed.profile = Parsed(std::move(data));
  }
  if (cached == parsedFiles.end() && parsedFiles.size() >= kMaxCachedFiles) parsedFiles.clear();
  return (parsedFiles[path] = std::move(parsed)).profile;
}

// Replaces the file with the text and keeps its parse. Called with
// cacheLock held.
bool StoreProfile(const std::string& path, std::string text) {
  struct stat info;
  if (!ReplaceFileContents(path, text) || stat(path.c_str(), &info) != 0) {
    parsedFiles.erase(path);
    return false;
  }
  ParsedFile& parsed = parsedFiles[path];
  parsed.stamp = StampOf(info);
  parsed.settled = false;  // just written: the next read compares the bytes
  parsed.profile = Parsed(std::move(text));
  return true;
}

}  // namespace

unsigned ProfileParseCount() {
  std::lock_guard<std::mutex> guard(cacheLock);
  return parseCount;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::lock_guard<std::mutex> guard(cacheLock);
  std::shared_ptr<const Profile> current =
      fileName ? CurrentProfile(HostProfilePath(fileName)) : std::make_shared<const Profile>();
  const Profile& profile = *current;
  if (!section) {
    std::vector<std::string> names;
    for (const Line& line : profile.lines)
      if (line.isSection) names.emplace_back(profile.Name(line));
    return CopyList(names, buffer, size);
  }
  if (!key) {
    std::vector<std::string> names;
    size_t header, last;
    profile.FindSection(section, header, last);
    if (header != std::string::npos)
      for (size_t i = header + 1; i < last; ++i)
        if (profile.lines[i].isKey) names.emplace_back(profile.Name(profile.lines[i]));
    return CopyList(names, buffer, size);
  }
  if (const Line* line = profile.FindKey(section, key)) return CopyValue(profile.Value(*line), buffer, size);
  // Windows drops the blanks at the end of the default.
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
  return CopyValue(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key || !fileName) return UINT(defaultValue);
  std::lock_guard<std::mutex> guard(cacheLock);
  std::shared_ptr<const Profile> profile = CurrentProfile(HostProfilePath(fileName));
  const Line* line = profile->FindKey(section, key);
  if (!line || line->valueLength == 0) return UINT(defaultValue);
  UINT number = 0;  // wraps like the 32-bit original on absurdly long digit runs
  for (char c : profile->Value(*line)) {
    if (c < '0' || c > '9') break;
    number = number * 10 + UINT(c - '0');
  }
  return number;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName) return FALSE;
  // A line break would write lines (or sections) of its own into the file.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return FALSE;
  if (std::strchr(section, ']') || (key && std::strchr(key, '='))) return FALSE;
  std::string path = HostProfilePath(fileName);
  std::lock_guard<std::mutex> guard(cacheLock);
  std::shared_ptr<const Profile> current = CurrentProfile(path);
  if (!current->readable) {
    SetLastError(current->readError);
    return FALSE;
  }
  const Profile& profile = *current;
  const std::string& text = profile.text;
  const auto& lines = profile.lines;
  size_t header, last;
  profile.FindSection(section, header, last);
  // The new text: the old one with lines taken out, put in or replaced.
  auto spliced = [&](size_t from, size_t to, const std::string& with) {
    return text.substr(0, from) + with + text.substr(to);
  };

  if (!key || !value) {
    if (header == std::string::npos) return TRUE;  // nothing to delete
    if (!key) return StoreProfile(path, spliced(profile.Begin(header), profile.Begin(last), ""));
    for (size_t i = header + 1; i < last; ++i)
      if (lines[i].isKey && win32::EqualIgnoringCase(profile.Name(lines[i]), key))
        return StoreProfile(path, spliced(profile.Begin(i), profile.Begin(i + 1), ""));
    return StoreProfile(path, text);
  }

  const std::string entry = std::string(key) + "=" + value + profile.newline;
  if (header == std::string::npos) {
    // After the last line, which gets a line end of its own if it has none.
    size_t at = text.size();
    std::string lead;
    if (!lines.empty() && !profile.EndsLine(lines.back())) {
      at = lines.back().start + lines.back().length;
      lead = profile.newline;
    }
    return StoreProfile(path, spliced(at, text.size(), lead + "[" + section + "]" + profile.newline + entry));
  }
  size_t insertAt = header + 1;
  for (size_t i = header + 1; i < last; ++i) {
    const Line& line = lines[i];
    if (line.isKey && win32::EqualIgnoringCase(profile.Name(line), key))  // the key keeps its own spelling
      return StoreProfile(path, spliced(line.start, line.start + line.length,
                                        std::string(profile.Name(line)) + "=" + value));
    if (!Trim(profile.LineText(line)).empty()) insertAt = i + 1;
  }
  const Line& before = lines[insertAt - 1];
  if (profile.EndsLine(before)) return StoreProfile(path, spliced(profile.Begin(insertAt), profile.Begin(insertAt), entry));
  // Only the last line can lack a line end: it gets one before the entry.
  return StoreProfile(path, spliced(before.start + before.length, text.size(), profile.newline + entry));
}
