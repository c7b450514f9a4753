// A child process spoken to through its standard input and output, with bounded waits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct child_process {
  pid_t pid = -1;
  int to_child = -1;    // the child's standard input
  int from_child = -1;  // the child's standard output
  std::string pending;  // bytes read but not yet returned as lines
  bool closed = false;  // the child's output reached its end
};

enum class process_read_status { line, timeout, closed };

// Starts argv[0] (searched in PATH when it has no slash) in its own process group, in `dir` when
// not empty. The child's standard error is passed through. False with a reason in `error` when the
// program cannot be started.
bool process_start(child_process& child, const std::vector<std::string>& argv,
                   const std::string& dir, std::string& error);
// Writes one line and a line feed. False when the child no longer reads.
bool process_send(child_process& child, const std::string& line);
// Waits at most timeout_seconds for a complete line; a carriage return before the feed is dropped.
// A line longer than 65536 bytes is returned in pieces of that size.
process_read_status process_read_line(child_process& child, double timeout_seconds,
                                      std::string& line);
// True while the child has not exited (does not reap it).
bool process_running(const child_process& child);
// Closes the child's input, waits at most grace_seconds for it to exit, then kills its process
// group. Always reaps the child; safe to call twice.
void process_stop(child_process& child, double grace_seconds);
// "2.5 s": a duration for messages.
std::string seconds_text(double seconds);
// Splits a command line on blanks into program and arguments (no quoting).
std::vector<std::string> split_command(const std::string& command);
