// Win32 file calls on the host: path mapping, return conventions, searches.
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "platform/win32/WholeFile.h"
#include "tests/support/LinkedFile.h"
#include "tests/support/NotAFile.h"
#include "tests/support/TempFolder.h"

namespace {

using PathMapping = TempFolderTest;

// Each backslash becomes a slash, and each component is matched to an existing entry without
// regard to case, keeping the prefix as given. A component with no match keeps its own spelling,
// as does everything after it, so ".\\nothing\\new.tga" maps to "./nothing/new.tga".
TEST_F(PathMapping, BackslashesDotPrefixAndCaseOfEachComponent) {
  ASSERT_EQ(mkdir("Textures", 0755), 0);
  ASSERT_EQ(mkdir("Textures/Sub", 0755), 0);
  Put("Textures/Logo.TGA", "x");
  Put("Textures/Sub/a.b", "x");
  Put("score.top", "x");
  struct Case {
    const char* windows;
    const char* host;
  } cases[] = {
      {".\\textures\\logo.tga", "./Textures/Logo.TGA"},
      {".\\TEXTURES\\sub\\A.B", "./Textures/Sub/a.b"},
      {".\\score.top", "./score.top"},
      {"textures\\Logo.TGA", "Textures/Logo.TGA"},
      {".\\textures\\new.tga", "./Textures/new.tga"},  // missing file: its own name, found folder
      {".\\nothing\\new.tga", "./nothing/new.tga"},
      {"./Textures/Logo.TGA", "./Textures/Logo.TGA"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapWindowsPath(c.windows), c.host) << c.windows;
  EXPECT_EQ(MapWindowsPath(nullptr), "");
}

TEST_F(PathMapping, ExactNameWinsOverOtherCase) {
  Put("a.txt", "lower");
  Put("A.txt", "upper");
  EXPECT_EQ(MapWindowsPath("A.txt"), "A.txt");
  EXPECT_EQ(MapWindowsPath("a.txt"), "a.txt");
  // Of the two matches, 'A' is 0x41 and 'a' is 0x61, so "A.txt" is the smaller.
  EXPECT_EQ(MapWindowsPath("a.TXT"), "A.txt");  // the smallest in byte order, whatever readdir's order
}

using FileCalls = TempFolderTest;

TEST_F(FileCalls, ReadWriteSeekAndSizeFollowWin32Conventions) {
  HANDLE missing = CreateFileA(".\\none.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(missing, INVALID_HANDLE_VALUE);

  HANDLE file = CreateFileA(".\\Data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // done and high start at values a correct call overwrites, so a call that left them untouched
  // would fail the checks.
  DWORD done = 99;
  ASSERT_TRUE(WriteFile(file, "0123456789abcdef", 16, &done, nullptr));
  EXPECT_EQ(done, 16u);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 16u);
  EXPECT_EQ(high, 0u);

  // Worked on the 16-byte file: start plus 4 is 4, plus 2 is 6, end minus 1 is 15; 15 minus 100
  // would be negative and fails, and method 9 is no known origin.
  EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_END), 15u);
  EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 15u) << "a failed seek keeps the position";
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 9), INVALID_SET_FILE_POINTER);

  char buffer[32] = {};
  // From position 15, a 10-byte read gets only the last byte, 'f'.
  ASSERT_TRUE(ReadFile(file, buffer, 10, &done, nullptr));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(buffer[0], 'f');
  ASSERT_TRUE(ReadFile(file, buffer, 10, &done, nullptr));
  EXPECT_EQ(done, 0u) << "end of file is success with nothing read";
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_TRUE(CloseHandle(file));

  // A closed, invalid or foreign handle fails cleanly.
  int local = 0;
  // file is closed by now, &local is the address of an int, and INVALID_HANDLE_VALUE and null are
  // not handles; a failed read must also set done back to 0.
  for (HANDLE bad : {file, INVALID_HANDLE_VALUE, HANDLE(nullptr), HANDLE(&local)}) {
    EXPECT_FALSE(ReadFile(bad, buffer, 1, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(WriteFile(bad, buffer, 1, &done, nullptr));
    EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(CloseHandle(bad));
  }
}

TEST_F(FileCalls, DispositionsAndAccess) {
  auto open = [](DWORD access, DWORD disposition) {
    return CreateFileA("f.txt", access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE h = open(GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done;
  WriteFile(h, "hello", 5, &done, nullptr);
  CloseHandle(h);
  EXPECT_EQ(open(GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE) << "CREATE_NEW refuses an existing file";

  h = open(GENERIC_READ, OPEN_ALWAYS);
  EXPECT_EQ(GetFileSize(h, nullptr), 5u) << "OPEN_ALWAYS keeps the contents";
  char c;
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr)) << "read-only handle";
  EXPECT_TRUE(ReadFile(h, &c, 1, &done, nullptr));
  CloseHandle(h);

  // TRUNCATE_EXISTING empties the 5-byte file as it opens.
  h = open(GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
  EXPECT_EQ(CreateFileA("F.TXT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) == INVALID_HANDLE_VALUE,
            false)
      << "names match without regard to case";
  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_EQ(CreateFileA("folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
      << "a folder is not a file";
}

// A failing call keeps why, and the system text says it.
TEST_F(FileCalls, FailuresKeepTheirReason) {
  // Reads GetLastError when called, so it must run right after the call whose reason it shows;
  // system texts end in "\r\n".
  auto text = [] {
    char buffer[128];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  GetLastError(), 0, buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
  };
  EXPECT_EQ(CreateFileA("none.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(text(), "The system cannot find the file specified.\r\n");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_EQ(CreateFileA("folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY_NOT_SUPPORTED));
  EXPECT_EQ(text(), "An operation is not supported on a directory.\r\n");
  // /dev/full opens but fails every write for lack of space; hosts without it skip the check.
  HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (full != INVALID_HANDLE_VALUE) {  // a full disk
    DWORD done;
    EXPECT_FALSE(WriteFile(full, "x", 1, &done, nullptr));
    EXPECT_EQ(text(), "There is not enough space on the disk.\r\n");
    CloseHandle(full);
  }
  // The temporary stream is destroyed at the end of the statement, so a.txt is written and closed
  // before the move.
  std::ofstream("a.txt") << "a";
  EXPECT_FALSE(MoveFileExA("a.txt", "folder", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY_NOT_SUPPORTED));
  // An empty name is reported as a missing path, not a missing file.
  EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(text(), "The system cannot find the path specified.\r\n");
  // Disposition 99 is no known value.
  EXPECT_EQ(CreateFileA("a.txt", GENERIC_READ, 0, nullptr, 99, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(text(), "The parameter is incorrect.\r\n");
  // A 5000-byte name is refused as too long.
  EXPECT_EQ(CreateFileA(std::string(5000, 'n').c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(text(), "The filename or extension is too long.\r\n");
  char small[8];
  // Eight bytes cannot hold the disk-full text, so FormatMessageA returns 0 and records why.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DISK_FULL, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(FileCalls, FoldersAttributesDeletionAndSearch) {
  EXPECT_TRUE(CreateDirectoryA("Sound", nullptr));
  EXPECT_FALSE(CreateDirectoryA("sound", nullptr)) << "exists under another case";
  // Attributes are looked up through the same case-blind mapping: a folder reports only
  // FILE_ATTRIBUTE_DIRECTORY, and a regular file reports FILE_ATTRIBUTE_NORMAL.
  EXPECT_EQ(GetFileAttributesA(".\\SOUND"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("missing"), INVALID_FILE_ATTRIBUTES);
  Put("Sound/One.wav", "12345");
  Put("Sound/two.WAV", "1");
  Put("Sound/three.ogg", "1");
  EXPECT_EQ(GetFileAttributesA("sound\\one.wav"), FILE_ATTRIBUTE_NORMAL);

  WIN32_FIND_DATAA data;
  // The pattern matches "two.WAV" as well as "One.wav" because case is ignored, and leaves
  // three.ogg out.
  HANDLE search = FindFirstFileA(".\\sound\\*.wav", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // Results come in no fixed order, so they are gathered in a set, and the size is checked only
  // when the first result is One.wav.
  std::set<std::string> names{data.cFileName};
  if (std::string(data.cFileName) == "One.wav") {
    EXPECT_EQ(data.nFileSizeLow, 5u);
  }
  while (FindNextFileA(search, &data)) names.insert(data.cFileName);
  EXPECT_EQ(names, (std::set<std::string>{"One.wav", "two.WAV"}));
  EXPECT_TRUE(FindClose(search));
  // A search handle closes once; the second close fails.
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(FindFirstFileA("sound\\*.mp3", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA("nowhere\\*", &data), INVALID_HANDLE_VALUE);

  EXPECT_TRUE(DeleteFileA("SOUND\\ONE.WAV"));
  // The file is already gone under its other spelling.
  EXPECT_FALSE(DeleteFileA("sound\\one.wav"));
  EXPECT_FALSE(DeleteFileA("sound")) << "folders are not deleted as files";
}

TEST_F(FileCalls, MoveReplacesOnlyWhenAsked) {
  Put("old.txt", "old");
  Put("new.tmp", "new");
  // Without MOVEFILE_REPLACE_EXISTING, an existing target blocks the move and keeps its contents.
  EXPECT_FALSE(MoveFileExA("new.tmp", "old.txt", 0)) << "the target exists";
  EXPECT_EQ(Get("old.txt"), "old");
  // The source name is mapped without regard to case, and after the move nothing remains under it.
  EXPECT_TRUE(MoveFileExA(".\\NEW.TMP", "old.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(Get("old.txt"), "new");
  EXPECT_EQ(GetFileAttributesA("new.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(MoveFileExA("new.tmp", "other.txt", MOVEFILE_REPLACE_EXISTING)) << "nothing to move";
  EXPECT_TRUE(MoveFileExA("old.txt", "other.txt", 0));
  EXPECT_EQ(Get("other.txt"), "new");
  ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
  // Even with replacement asked for, a folder target refuses the move and the source stays.
  EXPECT_FALSE(MoveFileExA("other.txt", "folder", MOVEFILE_REPLACE_EXISTING)) << "a folder is not replaced";
  EXPECT_EQ(Get("other.txt"), "new");
}

// Does the same lookup as the lambda in FailuresKeepTheirReason, but for a given code; a failed
// lookup returns length 0 and so an empty string.
std::string SystemText(DWORD code) {
  char buffer[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                sizeof buffer, nullptr);
  return std::string(buffer, length);
}

mode_t TypeOf(const std::string& path) {
  struct stat info;
  // lstat reports a link as a link rather than as its target; 0 means nothing is there under that
  // name, which the checks below read as "gone".
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Whatever the access and disposition, a name that leads to no regular file
// is refused at once, says what it is, and is left as it was; the whole-file
// reader refuses it the same way. A link to a regular file is followed.
TEST_F(FileCalls, OnlyRegularFilesOpen) {
  // Four opens that between them read, create, open-or-create and truncate, so no disposition gets
  // past the refusal.
  struct Access {
    const char* what;
    DWORD access, disposition;
  } accesses[] = {{"read", GENERIC_READ, OPEN_EXISTING},
                  {"create", GENERIC_WRITE, CREATE_ALWAYS},
                  {"read and write", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
                  {"truncate", GENERIC_WRITE, TRUNCATE_EXISTING}};
  for (const MadeNotAFile& made : MakeEachNotAFile("item")) {
    SCOPED_TRACE(made.kind.kind);
    const std::string& name = made.name;
    for (const Access& a : accesses) {
      HANDLE handle = nullptr;
      DWORD error = 0;
      // The error is captured inside the callback, next to the call, before anything else can
      // overwrite it.
      ReturnsAtOnce({name}, [&] {
        handle = CreateFileA(name.c_str(), a.access, 0, nullptr, a.disposition, 0, nullptr);
        error = GetLastError();
      }, a.what);
      EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << a.what;
      // Closed only if the refusal failed, so one bad case leaves no open handle behind for the
      // next.
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      EXPECT_EQ(error, DWORD(made.kind.code)) << a.what;
    }
    std::vector<uint8_t> bytes;
    bool read = true;
    DWORD error = 0;
    ReturnsAtOnce({name}, [&] {
      read = win32::ReadWholeFile(name.c_str(), bytes);
      error = GetLastError();  // the calling thread's
    }, "whole file");
    EXPECT_FALSE(read);
    EXPECT_EQ(error, DWORD(made.kind.code));
    // Checked after every attempt on the item, including the create and truncate ones that could
    // have replaced it.
    ExpectUnchanged(made);
  }
  const std::pair<DWORD, const char*> texts[] = {
      {ERROR_DIRECTORY_NOT_SUPPORTED, "An operation is not supported on a directory.\r\n"},
      {ERROR_FILE_IS_PIPE, "The name is a named pipe, not a file.\r\n"},
      {ERROR_FILE_IS_DEVICE, "The name is a device, not a file.\r\n"},
      {ERROR_FILE_IS_SOCKET, "The name is a socket, not a file.\r\n"},
      {ERROR_FILE_TOO_LARGE_TO_READ, "The file is too large to be read whole.\r\n"},
      {ERROR_LOCK_VIOLATION,
       "The process cannot access the file because another process has locked a portion of the file.\r\n"}};
  // Each refusal code used in this file has its own system text.
  for (const auto& [code, text] : texts) EXPECT_EQ(SystemText(code), text);

  Put("real.txt", "real");
  // A link whose target is a regular file opens for reading and writing and reads the target's
  // contents.
  ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
  HANDLE linked = CreateFileA("link.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(linked, INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  DWORD done = 0;
  EXPECT_TRUE(ReadFile(linked, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "real");
  CloseHandle(linked);
}

// Every whole-file read has its limit: a file beyond it is refused from its
// size, before anything is read, and says why.
TEST_F(FileCalls, WholeFileReadsStopAtTheirLimit) {
  Put("five", "12345");
  std::vector<uint8_t> bytes;
  // The limit is inclusive: five bytes pass a limit of 5 and fail a limit of 4, and the failure
  // also leaves the vector empty.
  EXPECT_TRUE(win32::ReadWholeFile("five", bytes, 5));
  EXPECT_EQ(bytes.size(), 5u);
  EXPECT_FALSE(win32::ReadWholeFile("five", bytes, 4));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_TOO_LARGE_TO_READ));
  EXPECT_TRUE(bytes.empty());
  Put("empty", "");
  EXPECT_TRUE(win32::ReadWholeFile("empty", bytes, 0));
  // A sparse file a byte beyond the default limit: no memory is spent on it.
  int fd = open("huge", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate makes a sparse file of kWholeFileLimit + 1 bytes with no data written; a capacity of
  // 0 after the refusal shows no buffer was reserved for it.
  ASSERT_EQ(ftruncate(fd, off_t(win32::kWholeFileLimit) + 1), 0);
  close(fd);
  EXPECT_FALSE(win32::ReadWholeFile("huge", bytes));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_TOO_LARGE_TO_READ));
  EXPECT_EQ(bytes.capacity(), 0u);
}

// A lock belongs to its handle: another handle, in this process or another,
// cannot take the range until it is unlocked or the holder is gone, and a
// lock file left by a process that died holds nothing.
TEST_F(FileCalls, LocksBelongToTheirHandle) {
  // Both handles share reading and writing, so two opens of the same file succeed side by side.
  auto openRw = [] {
    return CreateFileA("lock", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, 0, nullptr);
  };
  HANDLE first = openRw(), second = openRw();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  // LockFile takes the offset low and high parts, then the length low and high parts: here byte 0,
  // one byte long.
  EXPECT_TRUE(LockFile(first, 0, 0, 1, 0));
  EXPECT_FALSE(LockFile(second, 0, 0, 1, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(LockFile(second, 1, 0, 1, 0)) << "another range is free";
  EXPECT_TRUE(UnlockFile(first, 0, 0, 1, 0));
  EXPECT_TRUE(LockFile(second, 0, 0, 1, 0));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(LockFile(first, 0, 0, 1, 0)) << "closing the holder's handle releases its locks";
  EXPECT_TRUE(CloseHandle(first));
  // A handle opened for reading only cannot lock, even when no one else holds the range.
  HANDLE readOnly = CreateFileA("lock", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(LockFile(readOnly, 0, 0, 1, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(readOnly);

  // Another process holds the lock, then is killed.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child opens its own handle, locks byte 0, reports the outcome as 'y' or 'n' through the
  // pipe, then waits in pause until killed; _exit skips the exit handlers and stream flushes it
  // shares with the parent.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE held = openRw();
    char said = LockFile(held, 0, 0, 1, 0) ? 'y' : 'n';
    if (write(ready[1], &said, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char said = 0;
  // Blocking on the pipe guarantees the child's lock is in place before the parent tries the
  // range.
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');
  HANDLE mine = openRw();
  EXPECT_FALSE(LockFile(mine, 0, 0, 1, 0));
  // waitpid makes sure the child, and with it its lock, is gone before the range is tried again.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(LockFile(mine, 0, 0, 1, 0)) << "the lock went with its process";
  CloseHandle(mine);
  close(ready[0]);
  close(ready[1]);
}

// A replaced file keeps its identity: a link stays a link and the file it
// leads to gets the contents, with its own mode; a backup holds the old
// contents. What is no regular file is not replaced.
TEST_F(FileCalls, ReplaceKeepsTheLinkAndTheMode) {
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  // The replacement gets mode 0600, unlike the target's 0640, so the check afterwards shows the
  // target keeps its own mode while taking the new contents through the link.
  MakeLinkedFile("table", "elsewhere/table", "old", 0640);
  Put("table.new", "new");
  ASSERT_EQ(chmod("table.new", 0600), 0);
  EXPECT_TRUE(ReplaceFileA("table", "table.new", "table.old", REPLACEFILE_WRITE_THROUGH, nullptr, nullptr));
  ExpectLinkedFile("table", "elsewhere/table", "new", 0640);
  EXPECT_EQ(Get("table.old"), "old");
  EXPECT_EQ(TypeOf("table.new"), 0u) << "the replacement is gone";

  Put("table.new", "newer");
  EXPECT_FALSE(ReplaceFileA("missing", "table.new", nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  for (const MadeNotAFile& made : MakeEachNotAFile("item")) {
    SCOPED_TRACE(made.kind.kind);
    // Each kind of non-file is refused with its own code, and neither it nor the replacement
    // changes.
    EXPECT_FALSE(ReplaceFileA(made.name.c_str(), "table.new", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(made.kind.code));
    ExpectUnchanged(made);
    EXPECT_EQ(Get("table.new"), "newer");
  }

  // A link to a file on another file system: its contents are copied over.
  struct stat here, shm;
  // Runs only where /dev/shm is on a different device from the test folder; there a rename across
  // the two cannot work, so the contents must be copied through the link.
  if (stat(".", &here) == 0 && stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
    char pattern[] = "/dev/shm/pelmora_table_XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "far", 3), 3);
    // A mode unlike the replacement's, to show the far file keeps its own.
    fchmod(fd, 0604);
    close(fd);
    ASSERT_EQ(symlink(pattern, "far"), 0);
    EXPECT_TRUE(ReplaceFileA("far", "table.new", nullptr, 0, nullptr, nullptr));
    ExpectLinkedFile("far", pattern, "newer", 0604);
    EXPECT_EQ(TypeOf("table.new"), 0u);
    unlink(pattern);
  }
}

// A name handed out in place of another that could not be opened is
// reported under the name looked for, once.
TEST_F(FileCalls, AFallbackIsNamedAsTheFileLookedFor) {
  testing::internal::CaptureStderr();
  // The .dds is handed out for the .tga that could not be opened. When the .dds is then reported
  // unusable, the one message names the .tga with slashes for backslashes and gives both reasons,
  // and a second report of the same name prints nothing.
  NoteDataFileFallback("Textures\\fallback_fur.dds", "Textures\\fallback_fur.tga", "cannot open: why");
  ReportUnusableDataFile("Textures\\fallback_fur.dds", "cannot open: its own reason");
  ReportUnusableDataFile("Textures\\fallback_fur.dds", "cannot open: its own reason");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(": Textures/fallback_fur.tga: cannot open: why (tried Textures/fallback_fur.dds in its place: "
                      "cannot open: its own reason)\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(Mutex, RecursiveOwnershipAndTimeout) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  // A zero timeout on a mutex this thread already owns succeeds again and raises its count to two.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "recursive for its owner";
  DWORD other = 0;
  // Another thread waits 20 ms and times out while this thread still owns the mutex.
  std::thread([&] { other = WaitForSingleObject(mutex, 20); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  // Two waits are undone by two releases, so a third release fails.
  EXPECT_FALSE(ReleaseMutex(mutex)) << "not owned any more";
  // Once the mutex is free, another thread takes it at once and releases it before joining.
  std::thread([&] {
    other = WaitForSingleObject(mutex, 20);
    ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(other, WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
}

}  // namespace
