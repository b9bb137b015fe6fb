/*
 * Gives readers that take only file names a private working folder. The first call to
 * EnterFuzzFolder makes a uniquely named folder under /dev/shm when that is writable (else /tmp),
 * registers its removal at exit and enters it; later calls only enter it again. WriteFuzzFile
 * enters the folder before writing, so its relative paths always land inside it.
 */
#include "fuzz/FuzzFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/FuzzTarget.h"

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

void RemoveFolder() {
  std::error_code error;
  std::filesystem::remove_all(Folder(), error);
}

}  // namespace

void EnterFuzzFolder() {
  if (Folder().empty()) {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/pelmora_fuzz_XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the made folder's name.
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    Folder() = pattern;
    std::atexit(RemoveFolder);
  }
  FUZZ_CHECK(chdir(Folder().c_str()) == 0);
}

void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  // write may write fewer bytes than asked; the loop resumes at the offset reached, retries on
  // EINTR, and fails on an error or a write of zero bytes.
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    FUZZ_CHECK(n > 0);
    done += size_t(n);
  }
  close(fd);
}

void WriteFuzzFile(const std::string& path, const std::string& text) {
  WriteFuzzFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
