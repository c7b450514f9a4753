#include "platform/file_type.h"

#include <sys/stat.h>

bool file_is_regular(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}
