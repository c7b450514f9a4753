/*
 * Gives the shell its line output, log, fatal exit, checked allocation, string helpers and a small
 * random generator. uci_send and fatal_error format into a fixed buffer, which cuts longer text,
 * and pass it to log_line. Logging depends on the option table, and my_malloc ends the process
 * through fatal_error.
 */
#include "shell/output.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/options.h"

bool quiet_output = false;

namespace {

// The table is checked first because a message can come before the options are set up.
bool logging_on() { return option_table_ready() && option_read_bool("Log"); }

}  // namespace

void log_line(const char* mark, const char* text) {
  if (!logging_on()) return;
  // Opened and closed per line so the log survives a crash and may be removed while we run.
  std::FILE* file = std::fopen(LOG_FILE_NAME, "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s%s\n", mark, text);
  std::fclose(file);
}

void uci_send(const char* format, ...) {
  char text[OUTPUT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_line("> ", text);
  if (quiet_output) return;
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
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
  // _Exit skips exit handlers and static destructors, hence the explicit flushes before it.
  std::_Exit(1);
}

void* my_malloc(std::size_t size) {
  // malloc(0) may return null without having failed, so one byte is requested instead.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
  return memory;
}

void my_free(void* memory) { std::free(memory); }

bool string_equal_nocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // Equal when both strings ended together: "ab" and "abc" differ here.
  return *a == *b;
}

bool string_is_blank(const char* s) { return s == nullptr || *s == '\0'; }

bool string_has_prefix(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void string_replace_copy(char** owned, const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(my_malloc(length + 1));
  std::memcpy(copy, text, length + 1);
  // Freed after copying, so text may point into the old string.
  my_free(*owned);
  *owned = copy;
}

bool string_names_nothing(const char* s) {
  return string_is_blank(s) || string_equal_nocase(s, "<empty>");
}

namespace {

// The classic 15-bit linear congruential generator: r in 0..32767.
unsigned random_state = 1;

int random_next() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int>((random_state >> 16) & 0x7fff);
}

}  // namespace

void random_seed(unsigned seed) { random_state = seed; }

// Scales r / 32768 by n: with n = 10, r = 16384 gives 5 and the largest r, 32767, gives 9.
int random_below(int n) {
  const double r = random_next();
  return static_cast<int>(r * (1.0 / 32768.0) * n);
}
