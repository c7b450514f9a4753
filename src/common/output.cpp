#include "common/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/options.h"

bool quiet_output = false;

namespace {

log_file_opener open_log = nullptr;

bool logging_on() { return option_table_ready() && option_read_bool("Log"); }

}  // namespace

void log_set_opener(log_file_opener opener) { open_log = opener; }

void log_line(const char* mark, const char* text) {
  if (open_log == nullptr || !logging_on()) return;
  // Opened and closed per line so the log survives a crash and may be removed while we run. A
  // directory, FIFO or device of that name is no log: the line is dropped.
  std::FILE* file = open_log(LOG_FILE_NAME);
  if (file == nullptr) return;
  // The whole line goes out in one unbuffered write, so that engines sharing the file never
  // interleave pieces of their lines (a buffered stream writes a long line in several pieces).
  thread_local char line[LOG_LINE_SIZE];
  int length = std::snprintf(line, sizeof line - 1, "%s%s", mark, text);
  if (length < 0) length = 0;
  if (length > static_cast<int>(sizeof line) - 2) length = static_cast<int>(sizeof line) - 2;
  line[length++] = '\n';
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::fwrite(line, 1, static_cast<std::size_t>(length), file);
  std::fclose(file);
}

void uci_send(const char* format, ...) {
  // Room for the line feed after the longest text.
  char text[OUTPUT_BUFFER_SIZE + 1];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, OUTPUT_BUFFER_SIZE, format, args);
  va_end(args);
  if (length < 0) length = 0;
  if (length > OUTPUT_BUFFER_SIZE - 1) length = OUTPUT_BUFFER_SIZE - 1;
  log_line("> ", text);
  if (quiet_output) return;
  // Text and line feed in one call: the stream is locked per call, so a line sent by a helper
  // thread (a table found unusable mid-search) never lands inside another.
  text[length++] = '\n';
  std::fwrite(text, 1, static_cast<std::size_t>(length), stdout);
  std::fflush(stdout);
}

void fatal_error(const char* format, ...) {
  char text[OUTPUT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  log_line("# ", text);
  std::fflush(stdout);
  std::_Exit(1);
}
