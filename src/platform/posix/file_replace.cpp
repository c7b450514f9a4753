/*
 * Creates the temporary file beside the target and supplies the sync, rename and remove calls.
 * Sharing the directory lets rename work, since it cannot cross file systems. A failed begin
 * leaves no open file and an empty name.
 */
#include "platform/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"

namespace {

constexpr const char* TEMPORARY_SUFFIX = ".XXXXXX";
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PERMISSION_BITS = 0777;

// The permissions a plain fopen would give: the old file's, or the default under the umask.
mode_t replacement_mode(const char* target) {
  struct stat old {};
  if (stat(target, &old) == 0) return old.st_mode & PERMISSION_BITS;
  // The mask can only be read by setting it, so it is put straight back; 0666 under mask 022 gives
  // 0644.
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
  // snprintf returns the untruncated length, so a value of the buffer size or more means the name
  // was cut.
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
  // mkstemp creates the file with owner-only access, so the permissions are set before any data is
  // written.
  if (fchmod(fd, replacement_mode(target)) != 0 || (r.file = fdopen(fd, "wb")) == nullptr) {
    const int error = errno;
    // Without a stream the descriptor must be closed here; abandon then only removes the file.
    close(fd);
    file_replacement_abandon(r);
    errno = error;
    return false;
  }
  return true;
}

bool file_sync_to_disk(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool file_rename_over(const char* from, const char* to) { return std::rename(from, to) == 0; }

void file_remove(const char* name) { unlink(name); }
