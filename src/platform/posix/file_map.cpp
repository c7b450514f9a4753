#include "platform/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/output.h"

bool file_map_open(const char* path, mapped_file& out) {
  out = mapped_file{};
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  if (size == 0) {
    close(fd);
    return true;
  }
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  const int error = errno;
  close(fd);
  if (data == MAP_FAILED) {
    fatal_error("file_map_open(): mmap() failed, name = %s, error = %s\n", path,
                std::strerror(error));
  }
  out.data = static_cast<const unsigned char*>(data);
  out.size = size;
  return true;
}

void file_map_close(mapped_file& file) {
  if (file.data != nullptr) munmap(const_cast<unsigned char*>(file.data), file.size);
  file = mapped_file{};
}
