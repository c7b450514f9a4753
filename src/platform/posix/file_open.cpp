#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;  // narrowed by the umask, as fopen does

// A descriptor of the path opened without waiting for the other end of a FIFO, kept only when
// it is a regular file; -1 otherwise.
int open_regular(const char* path, int flags) {
  const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, NEW_FILE_MODE);
  if (fd < 0) return -1;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return -1;
  }
  // Reads and writes of a regular file never wait; the flag goes all the same.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* stream_of(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

path_status path_status_of(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return {path_kind::missing, 0};
  if (!S_ISREG(status.st_mode)) return {path_kind::other, 0};
  return {path_kind::regular, static_cast<std::uint64_t>(status.st_size)};
}

std::FILE* file_open_regular_for_reading(const char* path) {
  if (!file_is_regular(path)) return nullptr;
  return stream_of(open_regular(path, O_RDONLY), "rb");
}

std::FILE* file_open_regular_for_appending(const char* path) {
  struct stat status {};
  if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return nullptr;
  return stream_of(open_regular(path, O_WRONLY | O_APPEND | O_CREAT), "a");
}
