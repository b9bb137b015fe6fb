// GetPrivateProfileString and friends on plain text files.
#include "Profile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "IgnoreCase.h"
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
  // False when the file is there but could not be read whole, or is too
  // large to be a settings file: a write must then leave it alone rather
  // than replace it with what little was read.
  bool readable = true;
  std::string newline = "\r\n";

  static Profile Parse(const std::string& data) {
    Profile profile;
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
  std::string text;
  std::shared_ptr<const Profile> profile;
};

std::mutex cacheLock;
std::map<std::string, ParsedFile> parsedFiles;
unsigned parseCount = 0;

std::shared_ptr<const Profile> Unreadable() {
  auto profile = std::make_shared<Profile>();
  profile->readable = false;
  return profile;
}

void ReportOversized(const std::string& path, off_t size) {
  std::fprintf(stderr, "%s: settings file of %lld bytes is larger than %lld; treated as damaged, nothing read or written\n",
               path.c_str(), static_cast<long long>(size), static_cast<long long>(kMaxProfileBytes));
  std::fflush(stderr);
}

// Reads the file at most kMaxProfileBytes + 1 far; false when a read fails.
bool ReadUpToLimit(int fd, std::string& data) {
  char chunk[65536];
  ssize_t n;
  while (off_t(data.size()) <= kMaxProfileBytes) {
    n = read(fd, chunk, sizeof chunk);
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
    parsedFiles.erase(path);
    if (errno == ENOENT) return std::make_shared<Profile>();
    return Unreadable();
  }
  auto cached = parsedFiles.find(path);
  const FileStamp stamp = StampOf(info);
  if (cached != parsedFiles.end() && cached->second.stamp == stamp &&
      (cached->second.settled || !cached->second.profile->readable))
    return cached->second.profile;

  const int64_t readAt = Now();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Unreadable();
  std::string data;
  bool ok = fstat(fd, &info) == 0;
  if (ok && info.st_size <= kMaxProfileBytes) ok = ReadUpToLimit(fd, data);
  close(fd);
  if (!ok) return Unreadable();

  ParsedFile parsed;
  parsed.stamp = StampOf(info);
  parsed.settled = readAt - parsed.stamp.modified > kRacyNanoseconds && readAt - parsed.stamp.changed > kRacyNanoseconds;
  if (info.st_size > kMaxProfileBytes || off_t(data.size()) > kMaxProfileBytes) {
    // Said once for each state of the file, not at every read.
    bool said = cached != parsedFiles.end() && cached->second.stamp == parsed.stamp;
    if (!said) ReportOversized(path, std::max<off_t>(info.st_size, off_t(data.size())));
    parsed.profile = Unreadable();
  } else if (cached != parsedFiles.end() && cached->second.profile->readable && cached->second.text == data) {
    parsed.profile = cached->second.profile;
    parsed.text = std::move(data);
  } else {
    ++parseCount;
    parsed.profile = std::make_shared<const Profile>(Profile::Parse(data));
    parsed.text = std::move(data);
  }
  if (cached == parsedFiles.end() && parsedFiles.size() >= kMaxCachedFiles) parsedFiles.clear();
  return (parsedFiles[path] = std::move(parsed)).profile;
}

// Replaces the file with the profile's text and keeps that as its parse.
// Called with cacheLock held.
bool StoreProfile(const std::string& path, Profile profile) {
  std::string text = profile.Text();
  if (!ReplaceFileContents(path, text)) {
    parsedFiles.erase(path);
    return false;
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    parsedFiles.erase(path);
    return true;
  }
  ParsedFile& parsed = parsedFiles[path];
  parsed.stamp = StampOf(info);
  parsed.settled = false;  // just written: the next read compares the bytes
  parsed.text = std::move(text);
  parsed.profile = std::make_shared<const Profile>(std::move(profile));
  return true;
}

}  // namespace

unsigned ProfileParseCount() {
  std::lock_guard<std::mutex> guard(cacheLock);
  return parseCount;
}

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
  if (fd < 0) return false;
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
  std::lock_guard<std::mutex> guard(cacheLock);
  std::shared_ptr<const Profile> current =
      fileName ? CurrentProfile(HostProfilePath(fileName)) : std::make_shared<const Profile>();
  const Profile& profile = *current;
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
  std::lock_guard<std::mutex> guard(cacheLock);
  std::shared_ptr<const Profile> profile = CurrentProfile(HostProfilePath(fileName));
  const Line* line = profile->FindKey(section, key);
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
  std::lock_guard<std::mutex> guard(cacheLock);
  std::shared_ptr<const Profile> current = CurrentProfile(path);
  if (!current->readable) return FALSE;
  Profile profile = *current;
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
    return StoreProfile(path, std::move(profile));
  }

  Line entry;
  entry.end = profile.newline;
  if (header == std::string::npos) {
    if (!lines.empty() && !EndsLine(lines.back())) lines.back().end = profile.newline;
    Line title;
    title.text = "[" + std::string(section) + "]";
    title.end = profile.newline;
    Profile::Classify(title);
    lines.push_back(title);
    entry.text = std::string(key) + "=" + value;
    Profile::Classify(entry);
    lines.push_back(entry);
  } else {
    size_t insertAt = header + 1;
    bool replaced = false;
    for (size_t i = header + 1; i < last; ++i) {
      if (lines[i].isKey && win32::EqualIgnoringCase(lines[i].name, key)) {
        lines[i].text = lines[i].name + "=" + value;  // the key keeps its own spelling
        Profile::Classify(lines[i]);  // the kept parse reads as the file would
        replaced = true;
        break;
      }
      if (!Trim(lines[i].text).empty()) insertAt = i + 1;
    }
    if (!replaced) {
      if (insertAt > 0 && !EndsLine(lines[insertAt - 1])) lines[insertAt - 1].end = profile.newline;
      entry.text = std::string(key) + "=" + value;
      Profile::Classify(entry);
      lines.insert(lines.begin() + long(insertAt), entry);
    }
  }
  return StoreProfile(path, std::move(profile));
}
