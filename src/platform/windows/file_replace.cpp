#include "platform/file_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int NAME_ATTEMPTS = 100;

// A new file that no other process holds: the target's name with the process id and a counter.
HANDLE create_fresh_file(file_replacement& r, const char* target) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    const int length = std::snprintf(r.temporary_name, sizeof r.temporary_name, "%s.%lu-%u", target,
                                     GetCurrentProcessId(), counter++);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof r.temporary_name) {
      errno = ENAMETOOLONG;
      break;
    }
    const HANDLE file = CreateFileA(r.temporary_name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS) {
      errno = EACCES;
      break;
    }
  }
  r.temporary_name[0] = '\0';
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool file_replacement_begin(file_replacement& r, const char* target) {
  r.file = nullptr;
  r.temporary_name[0] = '\0';
  const HANDLE file = create_fresh_file(r, target);
  if (file == INVALID_HANDLE_VALUE) return false;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    file_replacement_abandon(r);
    errno = EMFILE;
    return false;
  }
  r.file = _fdopen(fd, "wb");
  if (r.file == nullptr) {
    const int error = errno;
    _close(fd);
    file_replacement_abandon(r);
    errno = error;
    return false;
  }
  return true;
}

bool file_replacement_close(file_replacement& r) {
  const bool written = std::fflush(r.file) == 0 && _commit(_fileno(r.file)) == 0;
  const int error = errno;
  const bool closed = std::fclose(r.file) == 0;
  r.file = nullptr;
  if (written && closed) return true;
  if (!written) errno = error;
  file_replacement_abandon(r);
  return false;
}

// Unlike rename on Windows, the move replaces an existing target in one step.
bool file_replacement_install(file_replacement& r, const char* target) {
  if (MoveFileExA(r.temporary_name, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    r.temporary_name[0] = '\0';
    return true;
  }
  errno = EACCES;
  file_replacement_abandon(r);
  return false;
}

void file_replacement_abandon(file_replacement& r) {
  const int error = errno;
  if (r.file != nullptr) std::fclose(r.file);
  r.file = nullptr;
  if (r.temporary_name[0] != '\0') DeleteFileA(r.temporary_name);
  r.temporary_name[0] = '\0';
  errno = error;
}
