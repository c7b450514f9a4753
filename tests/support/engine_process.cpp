#include "support/engine_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr int READ_CHUNK = 4096;

double monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int remaining_ms(double deadline) {
  const double left = deadline - monotonic_seconds();
  return left <= 0.0 ? 0 : static_cast<int>(left * 1000.0) + 1;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads what one descriptor has into text; false when it reached its end (and is closed).
bool read_available(int& fd, std::string& text) {
  char chunk[READ_CHUNK];
  const ssize_t got = read(fd, chunk, sizeof chunk);
  if (got > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
  close_fd(fd);
  return false;
}

// Exit statuses of a child that could not become the engine.
constexpr int CHILD_NO_IDENTITY = 125;
constexpr int CHILD_NO_DIRECTORY = 126;
constexpr int CHILD_NO_PROGRAM = 127;

// Drops root's rights for good: the supplementary groups first, the user id last.
bool become_user(int user_id) {
  const auto id = static_cast<uid_t>(user_id);
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(id)) == 0 && setuid(id) == 0;
}

}  // namespace

// VORNAK_ENGINE names another build of the engine to test (a program or a wrapper script);
// by default the one of this build.
std::string engine_program() {
  const char* other = std::getenv("VORNAK_ENGINE");
  if (other != nullptr && *other != '\0') return other;
  return std::string(VORNAK_BUILD_DIR) + "/vornak";
}

int engine_word_bits() {
  const char* bits = std::getenv("VORNAK_ENGINE_BITS");
  return bits != nullptr && std::string(bits) == "32" ? 32 : 64;
}

engine_process::engine_process(const std::string& working_dir, const std::string& program,
                               const std::vector<std::string>& environment, int user_id) {
  // A test writing to an engine that has exited must see an error, not die of SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const std::string path = program.empty() ? engine_program() : program;
  int to_child[2], from_child[2], errors_from_child[2];
  // Close-on-exec: a later engine must not inherit this one's pipes (it would hold its input
  // open after close_input). dup2 clears the flag on the child's standard descriptors.
  if (pipe2(to_child, O_CLOEXEC) != 0) return;
  if (pipe2(from_child, O_CLOEXEC) != 0) return;
  if (pipe2(errors_from_child, O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    dup2(errors_from_child[1], 2);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0],
                   errors_from_child[1]})
      close(fd);
    if (user_id != SAME_USER && !become_user(user_id)) _exit(CHILD_NO_IDENTITY);
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(CHILD_NO_DIRECTORY);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(CHILD_NO_PROGRAM);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(errors_from_child[1]);
  input_fd_ = to_child[1];
  output_fd_ = from_child[0];
  error_fd_ = errors_from_child[0];
  if (pid < 0) {
    close_fd(input_fd_);
    close_fd(output_fd_);
    close_fd(error_fd_);
    return;
  }
  pid_ = pid;
  fcntl(error_fd_, F_SETFL, fcntl(error_fd_, F_GETFL) | O_NONBLOCK);
}

engine_process::~engine_process() {
  if (pid_ > 0 && exit_status_ == -2) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close_fd(input_fd_);
  close_fd(output_fd_);
  close_fd(error_fd_);
}

void engine_process::send(const std::string& line) {
  if (input_fd_ < 0) return;
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(input_fd_, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

void engine_process::close_input() { close_fd(input_fd_); }

void engine_process::drain_errors() {
  char chunk[READ_CHUNK];
  while (error_fd_ >= 0) {
    const ssize_t got = read(error_fd_, chunk, sizeof chunk);
    if (got > 0) {
      errors_.append(chunk, static_cast<std::size_t>(got));
    } else {
      if (got == 0) close_fd(error_fd_);
      return;  // nothing more for now (EAGAIN) or its end
    }
  }
}

bool engine_process::pump(double timeout_seconds) {
  const double deadline = monotonic_seconds() + timeout_seconds;
  while (output_fd_ >= 0) {
    pollfd fds[2] = {{output_fd_, POLLIN, 0}, {error_fd_, POLLIN, 0}};
    const int ready = poll(fds, error_fd_ >= 0 ? 2 : 1, remaining_ms(deadline));
    if (ready < 0) return false;
    if (ready == 0) return false;  // timeout
    if (error_fd_ >= 0 && fds[1].revents != 0) drain_errors();
    if (fds[0].revents != 0) return read_available(output_fd_, output_);
  }
  return false;
}

bool engine_process::take_line(std::string& line) {
  const std::size_t end = output_.find('\n');
  if (end == std::string::npos) return false;
  line = output_.substr(0, end);
  output_.erase(0, end + 1);
  // A Windows build ends its lines with a carriage return and a line feed.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool engine_process::read_line(std::string& line, double timeout_seconds) {
  const double deadline = monotonic_seconds() + timeout_seconds;
  while (!take_line(line)) {
    if (!pump(deadline - monotonic_seconds())) {
      // A last line without a line feed still counts at the end of output.
      if (output_fd_ < 0 && !output_.empty()) {
        line = output_;
        output_.clear();
        return true;
      }
      return false;
    }
  }
  return true;
}

std::vector<std::string> engine_process::read_until(const std::string& prefix,
                                                    double timeout_seconds) {
  const double deadline = monotonic_seconds() + timeout_seconds;
  std::vector<std::string> lines;
  std::string line;
  while (read_line(line, deadline - monotonic_seconds())) {
    lines.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) break;
  }
  return lines;
}

std::vector<std::string> engine_process::read_all(double timeout_seconds) {
  const double deadline = monotonic_seconds() + timeout_seconds;
  std::vector<std::string> lines;
  std::string line;
  while (read_line(line, deadline - monotonic_seconds())) lines.push_back(line);
  return lines;
}

int engine_process::wait(double timeout_seconds) {
  if (pid_ <= 0) return -1;
  if (exit_status_ != -2) return exit_status_;
  const double deadline = monotonic_seconds() + timeout_seconds;
  int status = 0;
  for (;;) {
    drain_errors();
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (monotonic_seconds() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      exit_status_ = -1;
      return exit_status_;
    }
    usleep(2000);
  }
  drain_errors();
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exit_status_;
}

std::string engine_process::error_text() {
  drain_errors();
  // A Windows build writes its line ends as a carriage return and a line feed.
  std::string text;
  for (std::size_t i = 0; i < errors_.size(); ++i) {
    if (errors_[i] == '\r' && i + 1 < errors_.size() && errors_[i + 1] == '\n') continue;
    text += errors_[i];
  }
  return text;
}
