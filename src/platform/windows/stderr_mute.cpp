/*
 * Redirects descriptor 2 to NUL with the C runtime's descriptor calls and holds the old target in
 * a duplicate until the restore.
 */
#include "platform/stderr_mute.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

constexpr int STDERR_FD = 2;

}  // namespace

int stderr_mute() {
  // Earlier text has to leave the buffer now, or it would go to NUL.
  std::fflush(stderr);
  const int saved = _dup(STDERR_FD);
  if (saved < 0) return -1;
  const int null_fd = _open("NUL", _O_WRONLY);
  if (null_fd < 0 || _dup2(null_fd, STDERR_FD) < 0) {
    if (null_fd >= 0) _close(null_fd);
    _close(saved);
    return -1;
  }
  _close(null_fd);
  return saved;
}

void stderr_restore(int saved) {
  if (saved < 0) return;
  std::fflush(stderr);
  _dup2(saved, STDERR_FD);
  _close(saved);
}
