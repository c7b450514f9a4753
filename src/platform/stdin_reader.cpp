#include "platform/stdin_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

input_reader stdin_reader = {0, 0, 0, false, {}};

// Copies up to count buffered bytes into line and consumes them.
int take_bytes(input_reader& reader, char* line, int used, int count) {
  std::memcpy(line + used, reader.buffer + reader.start, static_cast<std::size_t>(count));
  reader.start += count;
  return used + count;
}

// Refills the empty buffer with one read; false at end of input or on error.
bool refill(input_reader& reader, bool& failed) {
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
    failed = got < 0;
    reader.at_end = !failed;
    return false;
  }
}

void finish_line(char* line, int used) {
  if (used > 0 && line[used - 1] == '\r') --used;
  line[used] = '\0';
}

}  // namespace

void input_reader_init(input_reader& reader, int fd) {
  reader.fd = fd;
  reader.start = 0;
  reader.end = 0;
  reader.at_end = false;
}

read_status input_read_line(input_reader& reader, char* line) {
  int used = 0;
  while (used < INPUT_LINE_MAX) {
    if (reader.start == reader.end) {
      bool failed = false;
      if (reader.at_end || !refill(reader, failed)) {
        if (failed) return read_status::error;
        if (used == 0) return read_status::end_of_input;
        finish_line(line, used);
        return read_status::line;
      }
    }
    const char* from = reader.buffer + reader.start;
    const int available = reader.end - reader.start;
    const int room = INPUT_LINE_MAX - used;
    const int scan = available < room ? available : room;
    const void* feed = std::memchr(from, '\n', static_cast<std::size_t>(scan));
    if (feed != nullptr) {
      const int length = static_cast<int>(static_cast<const char*>(feed) - from);
      used = take_bytes(reader, line, used, length);
      ++reader.start;  // the line feed itself
      finish_line(line, used);
      return read_status::line;
    }
    used = take_bytes(reader, line, used, scan);
  }
  line[used] = '\0';  // an over-long line: the rest comes as the next line
  return read_status::line;
}

bool input_has_pending(input_reader& reader) {
  if (reader.start < reader.end || reader.at_end) return true;
  pollfd request = {reader.fd, POLLIN, 0};
  const int ready = poll(&request, 1, 0);
  // A failed test also answers true: the read that follows then meets the error or the end.
  return ready != 0;
}

read_status stdin_read_line(char* line) { return input_read_line(stdin_reader, line); }

bool stdin_has_input() { return input_has_pending(stdin_reader); }
