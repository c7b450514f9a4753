// Line input on a file descriptor with its own buffer, and the non-blocking pending-input test.
#pragma once

inline constexpr int INPUT_BUFFER_SIZE = 65536;
// Longest line handed out; a longer one is read as several lines.
inline constexpr int INPUT_LINE_MAX = INPUT_BUFFER_SIZE - 1;

enum class read_status { line, end_of_input, error };

struct input_reader {
  int fd;
  int start;  // first unconsumed byte in buffer
  int end;    // one past the last buffered byte
  bool at_end;
  char buffer[INPUT_BUFFER_SIZE];
};

void input_reader_init(input_reader& reader, int fd);
// Reads one line into line (INPUT_BUFFER_SIZE bytes), without its line feed or a carriage return
// before it. A last line without a line feed is still a line; after it comes end_of_input. On
// error, errno tells why.
read_status input_read_line(input_reader& reader, char* line);
// True when a complete or partial line, or the end of input, can be read without blocking;
// buffered bytes not yet consumed count. On Windows only complete lines count (the input is read
// by a thread of its own, which hands over whole lines), so a line there never blocks a search.
bool input_has_pending(input_reader& reader);

// The same on standard input.
read_status stdin_read_line(char* line);
bool stdin_has_input();
