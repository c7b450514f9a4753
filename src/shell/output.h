// Output line, fatal exit, log file, checked allocation, string helpers and the random helper.
#pragma once

#include <cstddef>

inline constexpr int OUTPUT_BUFFER_SIZE = 4096;
inline constexpr const char* LOG_FILE_NAME = "vornak.log";

// Set while output must not reach standard output (the speed benchmark); lines are still logged.
extern bool quiet_output;

// One output line: logged as "> " when "Log" is on, written to stdout unless quiet_output.
void uci_send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the message to stderr (and "# " to the log), then exits with status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends one marked line ("< ", "> ", "# ") to the log file when "Log" is on.
void log_line(const char* mark, const char* text);

void* my_malloc(std::size_t size);
void my_free(void* memory);

bool string_equal_nocase(const char* a, const char* b);
bool string_is_blank(const char* s);
bool string_has_prefix(const char* s, const char* prefix);
// Frees *owned (if any) and stores a fresh heap copy of text.
void string_replace_copy(char** owned, const char* text);
// A blank text or "<empty>" (any case) names no file or directory.
bool string_names_nothing(const char* s);

void random_seed(unsigned seed);
// An integer in [0, n).
int random_below(int n);
