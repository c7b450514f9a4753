#include "platform/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* TEMPORARY_SUFFIX = ".XXXXXX";
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PERMISSION_BITS = 0777;

// The permissions a plain fopen would give: the old file's, or the default under the umask.
mode_t replacement_mode(const char* target) {
  struct stat old {};
  if (stat(target, &old) == 0) return old.st_mode & PERMISSION_BITS;
  const mode_t mask = umask(0);
  umask(mask);
  return NEW_FILE_MODE & ~mask;
}

}  // namespace

bool file_replacement_begin(file_replacement& r, const char* target) {
  r.file = nullptr;
  r.temporary_name[0] = '\0';
  const int length =
      std::snprintf(r.temporary_name, sizeof r.temporary_name, "%s%s", target, TEMPORARY_SUFFIX);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof r.temporary_name) {
    r.temporary_name[0] = '\0';
    errno = ENAMETOOLONG;
    return false;
  }
  const int fd = mkstemp(r.temporary_name);
  if (fd < 0) {
    r.temporary_name[0] = '\0';
    return false;
  }
  if (fchmod(fd, replacement_mode(target)) != 0 || (r.file = fdopen(fd, "wb")) == nullptr) {
    const int error = errno;
    close(fd);
    file_replacement_abandon(r);
    errno = error;
    return false;
  }
  return true;
}

bool file_replacement_close(file_replacement& r) {
  const bool written = std::fflush(r.file) == 0 && fsync(fileno(r.file)) == 0;
  const int error = errno;
  const bool closed = std::fclose(r.file) == 0;
  r.file = nullptr;
  if (written && closed) return true;
  if (!written) errno = error;
  file_replacement_abandon(r);
  return false;
}

bool file_replacement_install(file_replacement& r, const char* target) {
  if (std::rename(r.temporary_name, target) == 0) {
    r.temporary_name[0] = '\0';
    return true;
  }
  file_replacement_abandon(r);
  return false;
}

void file_replacement_abandon(file_replacement& r) {
  const int error = errno;
  if (r.file != nullptr) std::fclose(r.file);
  r.file = nullptr;
  if (r.temporary_name[0] != '\0') unlink(r.temporary_name);
  r.temporary_name[0] = '\0';
  errno = error;
}
