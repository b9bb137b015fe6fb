#pragma once
// Names that lead to no regular file, as a player, a packager or a hostile
// archive may leave them where the game expects one of its files, and a
// guard for calls that must not block on them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

struct NotAFile {
  const char* kind;
  DWORD code;  // the last error a refused open leaves
  void (*make)(const std::string& path);
};

inline void MakeUnixSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);  // the socket's name stays
}

// A folder, a named pipe without a writer, links to endless devices, a link
// to a pipe, a socket.
inline const std::vector<NotAFile>& NotAFileKinds() {
  static const std::vector<NotAFile> kinds = {
      {"folder", ERROR_DIRECTORY_NOT_SUPPORTED, [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
      {"named pipe", ERROR_FILE_IS_PIPE, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"link to /dev/zero", ERROR_FILE_IS_DEVICE,
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
      {"link to /dev/urandom", ERROR_FILE_IS_DEVICE,
       [](const std::string& p) { ASSERT_EQ(symlink("/dev/urandom", p.c_str()), 0); }},
      {"link to a named pipe", ERROR_FILE_IS_PIPE,
       [](const std::string& p) {
         ASSERT_EQ(mkfifo((p + ".fifo").c_str(), 0644), 0);
         ASSERT_EQ(symlink((p + ".fifo").c_str(), p.c_str()), 0);
       }},
      {"socket", ERROR_FILE_IS_SOCKET, MakeUnixSocket},
  };
  return kinds;
}

// The system's text for the kind's code, without its line end: what a
// message about such a name says.
inline std::string ReasonOf(const NotAFile& kind) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, kind.code, 0, text, sizeof text, nullptr);
  return std::string(text, length >= 2 ? length - 2 : 0);
}

// One name of each kind, made in the current folder as prefix0, prefix1, ...
// followed by the suffix, with the type each has once made.
struct MadeNotAFile {
  const NotAFile& kind;
  std::string name;
  mode_t type;
};

inline std::vector<MadeNotAFile> MakeEachNotAFile(const std::string& prefix, const std::string& suffix = "") {
  std::vector<MadeNotAFile> made;
  const std::vector<NotAFile>& kinds = NotAFileKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    const std::string name = prefix + std::to_string(i) + suffix;
    kinds[i].make(name);
    struct stat info;
    EXPECT_EQ(lstat(name.c_str(), &info), 0) << name;
    made.push_back({kinds[i], name, info.st_mode});
  }
  return made;
}

// Whether the name is still what it was made as: the same inode, the same type.
inline void ExpectUnchanged(const MadeNotAFile& made) {
  struct stat info;
  ASSERT_EQ(lstat(made.name.c_str(), &info), 0) << made.name;
  EXPECT_EQ(info.st_mode, made.type) << made.name;
}

// Runs `call` and fails when it has not returned within two seconds; then
// the pipes named are opened and closed until it does, which releases an
// open or a read blocked on one of them.
template <class Call>
void ReturnsAtOnce(const std::vector<std::string>& pipes, Call call, const std::string& what) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
  ADD_FAILURE() << what << ": blocked";
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    for (const std::string& pipe : pipes) {
      int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
}
