// The steps of a whole-file replacement that every system shares; creating the fresh file and
// the system calls below are each system's own.
#include "platform/file_replace.h"

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"

bool file_replacement_close(file_replacement& r) {
  const bool written = std::fflush(r.file) == 0 && file_sync_to_disk(r.file);
  const int error = errno;
  const bool closed = std::fclose(r.file) == 0;
  r.file = nullptr;
  if (written && closed) return true;
  if (!written) errno = error;
  file_replacement_abandon(r);
  return false;
}

bool file_replacement_install(file_replacement& r, const char* target) {
  if (file_rename_over(r.temporary_name, target)) {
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
  if (r.temporary_name[0] != '\0') file_remove(r.temporary_name);
  r.temporary_name[0] = '\0';
  errno = error;
}
