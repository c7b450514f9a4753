/*
 * Classifies a path with one stat call, which follows symbolic links and opens nothing.
 */
#include "platform/file_type.h"

#include <sys/stat.h>

path_status path_status_of(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return {path_kind::missing, 0};
  if (!S_ISREG(status.st_mode)) return {path_kind::other, 0};
  return {path_kind::regular, static_cast<std::uint64_t>(status.st_size)};
}
