#include "platform/file_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/windows/error_text.h"
#include "platform/windows/wide_path.h"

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
    const wchar_t* wide = wide_path(r.temporary_name);
    if (wide == nullptr) break;
    const HANDLE file =
        CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS) {
      errno = last_error_code();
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
    require_success(CloseHandle(file), "file_replacement_begin(): CloseHandle()");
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

bool file_sync_to_disk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// Unlike rename on Windows, the move replaces an existing target in one step.
bool file_rename_over(const char* from, const char* to) {
  const wchar_t* wide_from = wide_path(from, wide_slot::first);
  const wchar_t* wide_to = wide_path(to, wide_slot::second);
  if (wide_from == nullptr || wide_to == nullptr) return false;
  if (MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  errno = last_error_code();
  return false;
}

// Only a failed replacement removes its file, and that failure is the one reported: a removal
// that fails too leaves the temporary file behind and nothing more.
void file_remove(const char* name) {
  const wchar_t* wide = wide_path(name);
  if (wide != nullptr) DeleteFileW(wide);
}
