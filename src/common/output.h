// Output line, fatal exit and log file: every line the engine writes goes through here.
#pragma once

#include <cstdio>

inline constexpr int OUTPUT_BUFFER_SIZE = 4096;
inline constexpr const char* LOG_FILE_NAME = "vornak.log";
// A log line holds the longest input line (65535 characters), its mark and the line feed.
inline constexpr int LOG_LINE_SIZE = 65536 + 4;

// Set while output must not reach standard output (the speed benchmark); lines are still logged.
extern bool quiet_output;

// One output line: logged as "> " when "Log" is on, written to stdout unless quiet_output.
void uci_send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the message to stderr (and "# " to the log), then exits with status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends one marked line ("< ", "> ", "# ") to the log file when "Log" is on.
void log_line(const char* mark, const char* text);
// How the log file is opened for each line: start-up hands in the system's opener, which refuses
// anything but a regular file (opening a FIFO for writing waits for a reader). Without one the
// log is not written.
using log_file_opener = std::FILE* (*)(const char* path);
void log_set_opener(log_file_opener opener);
