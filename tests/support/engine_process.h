// Runs build/vornak as a child process through pipes, for tests that speak UCI to the real binary.
#pragma once

#include <string>
#include <vector>

// The word size of the engine under test: 32 when VORNAK_ENGINE_BITS says so (a 32-bit build named
// by VORNAK_ENGINE), else 64. The builds differ in their version text and "Hash" maximum.
int engine_word_bits();
// The program engine_process starts when the test names none: VORNAK_ENGINE, else build/vornak.
std::string engine_program();

class engine_process {
 public:
  // Starts the engine built next to the tests, the build VORNAK_ENGINE names, or `program` when
  // given, with the working directory `working_dir` ("" keeps the current one) and the test's
  // environment plus `environment` ("NAME=VALUE" entries). With a `user_id` other than SAME_USER
  // (a test running as root), the engine runs as that user and group, with no other groups: it
  // then has only what that user may do. started() tells whether it is running.
  static constexpr int SAME_USER = -1;
  explicit engine_process(const std::string& working_dir = "", const std::string& program = "",
                          const std::vector<std::string>& environment = {},
                          int user_id = SAME_USER);
  ~engine_process();  // kills the engine if it is still running
  engine_process(const engine_process&) = delete;
  engine_process& operator=(const engine_process&) = delete;

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // Writes the line and a line feed to the engine's standard input.
  void send(const std::string& line);
  // Closes the engine's standard input (it then sees the end of input).
  void close_input();
  // Next line of standard output without its line feed; false on timeout or end of output.
  bool read_line(std::string& line, double timeout_seconds = 10.0);
  // Reads until a line beginning with `prefix` arrives; returns every line read, the match last.
  // When the timeout or the end of output comes first, the result does not end with a match.
  std::vector<std::string> read_until(const std::string& prefix, double timeout_seconds = 10.0);
  // Every remaining line of standard output up to its end (or the timeout).
  std::vector<std::string> read_all(double timeout_seconds = 10.0);
  // Waits for the engine to exit and returns its exit status; -1 when it was ended by a signal
  // or had to be killed after the timeout.
  int wait(double timeout_seconds = 10.0);
  // Everything the engine wrote to standard error so far.
  std::string error_text();

 private:
  bool pump(double timeout_seconds);  // reads what is available; false on timeout or end
  bool take_line(std::string& line);
  void drain_errors();

  int pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  int error_fd_ = -1;
  int exit_status_ = -2;
  std::string output_;
  std::string errors_;
};
