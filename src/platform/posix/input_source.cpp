/*
 * Reads the descriptor directly and retries interrupted calls, so the caller sees only data, the
 * end or an error.
 */
#include "platform/input_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool input_source_refill(input_reader& reader, bool& failed) {
  reader.start = 0;
  reader.end = 0;
  for (;;) {
    const ssize_t got = read(reader.fd, reader.buffer, sizeof reader.buffer);
    if (got > 0) {
      reader.end = static_cast<int>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor with nothing yet: wait for input, then read again.
      pollfd request = {reader.fd, POLLIN, 0};
      if (poll(&request, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A read of 0 bytes is the end; a negative result leaves errno for the caller.
    failed = got < 0;
    reader.at_end = !failed;
    return false;
  }
}

bool input_source_ready(input_reader& reader) {
  pollfd request = {reader.fd, POLLIN, 0};
  // The zero timeout returns at once, and a failed poll (-1) counts as ready.
  return poll(&request, 1, 0) != 0;
}
