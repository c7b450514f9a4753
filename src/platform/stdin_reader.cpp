/*
 * Cuts a descriptor's byte stream into lines. input_read_line searches the unconsumed bytes
 * between start and end for a line feed, copies what it finds and calls input_source_refill when
 * the two indexes meet, so one line may span several refills. Bytes behind the line feed stay
 * buffered for the next call, which is why input_has_pending looks at the buffer before it asks
 * the system.
 */
#include "platform/stdin_reader.h"

#include <cstring>

#include "platform/input_source.h"

namespace {

input_reader stdin_reader = {0, 0, 0, false, {}};

// Copies up to count buffered bytes into line and consumes them.
int take_bytes(input_reader& reader, char* line, int used, int count) {
  std::memcpy(line + used, reader.buffer + reader.start, static_cast<std::size_t>(count));
  reader.start += count;
  return used + count;
}

void finish_line(char* line, int used) {
  // Three bytes "go" and a carriage return end up as "go", with the terminator on index 2.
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
      // at_end is tested first, so no further read is tried once the end was seen.
      if (reader.at_end || !input_source_refill(reader, failed)) {
        if (failed) return read_status::error;
        if (used == 0) return read_status::end_of_input;
        finish_line(line, used);
        return read_status::line;
      }
    }
    const char* from = reader.buffer + reader.start;
    const int available = reader.end - reader.start;
    const int room = INPUT_LINE_MAX - used;
    // Limited by the room left, so that line and terminator together fit in INPUT_BUFFER_SIZE
    // bytes.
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
  // At the end of input a read returns at once, so the end counts as pending too.
  if (reader.start < reader.end || reader.at_end) return true;
  return input_source_ready(reader);
}

read_status stdin_read_line(char* line) { return input_read_line(stdin_reader, line); }

bool stdin_has_input() { return input_has_pending(stdin_reader); }
