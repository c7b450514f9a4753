/*
 * Points descriptor 2 at the null device and keeps a duplicate of the old target, which the caller
 * hands back to undo the switch.
 */
#include "platform/stderr_mute.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int stderr_mute() {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  if (saved < 0) return -1;
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    if (null_fd >= 0) close(null_fd);
    close(saved);
    return -1;
  }
  close(null_fd);
  return saved;
}

void stderr_restore(int saved) {
  if (saved < 0) return;
  // Text printed while muted leaves the buffer here, while the descriptor still leads to the null
  // device.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}
