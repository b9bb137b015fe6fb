// Win32 file calls on the host: path mapping, return conventions, searches.
#include <windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace {

using PathMapping = TempFolderTest;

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
  DWORD done = 99;
  ASSERT_TRUE(WriteFile(file, "0123456789abcdef", 16, &done, nullptr));
  EXPECT_EQ(done, 16u);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 16u);
  EXPECT_EQ(high, 0u);

  EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_END), 15u);
  EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 15u) << "a failed seek keeps the position";
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 9), INVALID_SET_FILE_POINTER);

  char buffer[32] = {};
  ASSERT_TRUE(ReadFile(file, buffer, 10, &done, nullptr));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(buffer[0], 'f');
  ASSERT_TRUE(ReadFile(file, buffer, 10, &done, nullptr));
  EXPECT_EQ(done, 0u) << "end of file is success with nothing read";
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_TRUE(CloseHandle(file));

  // A closed, invalid or foreign handle fails cleanly.
  int local = 0;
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
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (full != INVALID_HANDLE_VALUE) {  // a full disk
    DWORD done;
    EXPECT_FALSE(WriteFile(full, "x", 1, &done, nullptr));
    EXPECT_EQ(text(), "There is not enough space on the disk.\r\n");
    CloseHandle(full);
  }
  std::ofstream("a.txt") << "a";
  EXPECT_FALSE(MoveFileExA("a.txt", "folder", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  char small[8];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DISK_FULL, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(FileCalls, FoldersAttributesDeletionAndSearch) {
  EXPECT_TRUE(CreateDirectoryA("Sound", nullptr));
  EXPECT_FALSE(CreateDirectoryA("sound", nullptr)) << "exists under another case";
  EXPECT_EQ(GetFileAttributesA(".\\SOUND"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("missing"), INVALID_FILE_ATTRIBUTES);
  Put("Sound/One.wav", "12345");
  Put("Sound/two.WAV", "1");
  Put("Sound/three.ogg", "1");
  EXPECT_EQ(GetFileAttributesA("sound\\one.wav"), FILE_ATTRIBUTE_NORMAL);

  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(".\\sound\\*.wav", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::set<std::string> names{data.cFileName};
  if (std::string(data.cFileName) == "One.wav") {
    EXPECT_EQ(data.nFileSizeLow, 5u);
  }
  while (FindNextFileA(search, &data)) names.insert(data.cFileName);
  EXPECT_EQ(names, (std::set<std::string>{"One.wav", "two.WAV"}));
  EXPECT_TRUE(FindClose(search));
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(FindFirstFileA("sound\\*.mp3", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileA("nowhere\\*", &data), INVALID_HANDLE_VALUE);

  EXPECT_TRUE(DeleteFileA("SOUND\\ONE.WAV"));
  EXPECT_FALSE(DeleteFileA("sound\\one.wav"));
  EXPECT_FALSE(DeleteFileA("sound")) << "folders are not deleted as files";
}

TEST_F(FileCalls, MoveReplacesOnlyWhenAsked) {
  Put("old.txt", "old");
  Put("new.tmp", "new");
  EXPECT_FALSE(MoveFileExA("new.tmp", "old.txt", 0)) << "the target exists";
  EXPECT_EQ(Get("old.txt"), "old");
  EXPECT_TRUE(MoveFileExA(".\\NEW.TMP", "old.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(Get("old.txt"), "new");
  EXPECT_EQ(GetFileAttributesA("new.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(MoveFileExA("new.tmp", "other.txt", MOVEFILE_REPLACE_EXISTING)) << "nothing to move";
  EXPECT_TRUE(MoveFileExA("old.txt", "other.txt", 0));
  EXPECT_EQ(Get("other.txt"), "new");
  ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
  EXPECT_FALSE(MoveFileExA("other.txt", "folder", MOVEFILE_REPLACE_EXISTING)) << "a folder is not replaced";
  EXPECT_EQ(Get("other.txt"), "new");
}

TEST(Mutex, RecursiveOwnershipAndTimeout) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "recursive for its owner";
  DWORD other = 0;
  std::thread([&] { other = WaitForSingleObject(mutex, 20); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex)) << "not owned any more";
  std::thread([&] {
    other = WaitForSingleObject(mutex, 20);
    ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(other, WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
}

}  // namespace
