/*
 * Runs a child program with pipes on its standard input and output and exchanges text lines with
 * it. process_start forks and uses a third pipe to learn whether exec worked; after that
 * process_send writes lines, and process_read_line serves buffered bytes before it polls for more.
 * process_stop ends the child and releases its descriptors. All state between calls lives in
 * child_process, so a successful start comes before any exchange and a stop belongs after it.
 */
#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace {

constexpr int READ_CHUNK = 4096;
constexpr int STOP_POLL_MS = 10;
// Only a conventional exit status; the parent learns the real cause from the errno sent through
// the report pipe.
constexpr int EXEC_FAILED_STATUS = 127;
constexpr std::size_t MAX_LINE = 65536;

// Resetting to -1 makes a second close do nothing, so a descriptor number since reused elsewhere
// is not closed by mistake.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Without this, writing to a child that has exited would raise SIGPIPE and end the whole process;
// with it, write fails and process_send returns false. The static initialiser runs once, even with
// several threads.
void ignore_broken_pipes() {
  static const bool done = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(char* const* args, const char* dir, int in_fd, int out_fd,
                             int report_fd) {
  // A group of its own lets process_stop kill the child together with helpers it started that
  // stayed in the group.
  setpgid(0, 0);
  if (dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0) {
    int code = errno;
    (void)!write(report_fd, &code, sizeof code);
    _exit(EXEC_FAILED_STATUS);
  }
  // Changing directory comes before exec, so a relative program path containing a slash is
  // resolved from `dir`.
  if (dir != nullptr && chdir(dir) != 0) {
    int code = errno;
    (void)!write(report_fd, &code, sizeof code);
    _exit(EXEC_FAILED_STATUS);
  }
  // Returns only on failure, so the lines below run only when the program could not be started.
  execvp(args[0], args);
  int code = errno;
  (void)!write(report_fd, &code, sizeof code);
  _exit(EXEC_FAILED_STATUS);
}

// Moves one line from `pending` to `line`; false means only an unfinished line is buffered and
// more bytes are needed.
bool take_line(child_process& child, std::string& line) {
  std::size_t end = child.pending.find('\n');
  if (end == std::string::npos) {
    if (child.pending.size() < MAX_LINE) return false;
    line.assign(child.pending, 0, MAX_LINE);  // an endless line is cut into bounded pieces
    child.pending.erase(0, MAX_LINE);
    return true;
  }
  line.assign(child.pending, 0, end);
  child.pending.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

std::string seconds_text(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g s", seconds);
  return buffer;
}

std::vector<std::string> split_command(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool process_start(child_process& child, const std::vector<std::string>& argv,
                   const std::string& dir, std::string& error) {
  ignore_broken_pipes();
  if (argv.empty()) {
    error = "empty command";
    return false;
  }
  int to_pipe[2], from_pipe[2], report_pipe[2];
  // Close-on-exec is set as the pipe is created, so a child forked by another thread at that
  // moment does not keep these ends open after its exec and delay end of file.
  if (pipe2(to_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + strerror(errno);
    return false;
  }
  if (pipe2(from_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + strerror(errno);
    close(to_pipe[0]);
    close(to_pipe[1]);
    return false;
  }
  if (pipe2(report_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + strerror(errno);
    for (int fd : {to_pipe[0], to_pipe[1], from_pipe[0], from_pipe[1]}) close(fd);
    return false;
  }
  // Built before fork, because the child of a threaded process must not allocate memory. The
  // pointers refer to the strings in `argv`.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    exec_child(args.data(), dir.empty() ? nullptr : dir.c_str(), to_pipe[0], from_pipe[1],
               report_pipe[1]);
  }
  // The parent must drop the child's ends: holding from_pipe[1] would hide the end of output, and
  // holding report_pipe[1] would make the read below wait forever.
  close(to_pipe[0]);
  close(from_pipe[1]);
  close(report_pipe[1]);
  if (pid < 0) {
    error = std::string("fork: ") + strerror(errno);
    close(to_pipe[1]);
    close(from_pipe[0]);
    close(report_pipe[0]);
    return false;
  }
  setpgid(pid, pid);  // also done by the child; whichever runs first wins
  int code = 0;
  ssize_t got;
  do {
    got = read(report_pipe[0], &code, sizeof code);  // ends at exec (close-on-exec) or exit
  } while (got < 0 && errno == EINTR);
  close(report_pipe[0]);
  // Filled in before the result is examined, so that process_stop can reap the child and close the
  // pipes when exec failed.
  child.pid = pid;
  child.to_child = to_pipe[1];
  child.from_child = from_pipe[0];
  child.pending.clear();
  child.closed = false;
  // A whole int is the errno of the failed step; a successful exec closes the pipe and the read
  // gives 0.
  if (got == static_cast<ssize_t>(sizeof code)) {
    error = std::string("cannot run '") + argv[0] + "': " + strerror(code);
    process_stop(child, 0.0);
    return false;
  }
  return true;
}

bool process_send(child_process& child, const std::string& line) {
  if (child.to_child < 0) return false;
  std::string data = line + "\n";
  std::size_t done = 0;
  // write may accept only part of the data, so the loop goes on from the first unsent byte.
  while (done < data.size()) {
    ssize_t n = write(child.to_child, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

process_read_status process_read_line(child_process& child, double timeout_seconds,
                                      std::string& line) {
  // One read can bring several lines, so buffered ones are returned first, even with a timeout of
  // zero.
  if (take_line(child, line)) return process_read_status::line;
  const double deadline = tick_seconds() + timeout_seconds;
  char chunk[READ_CHUNK];
  while (!child.closed) {
    double left = deadline - tick_seconds();
    if (left <= 0) return process_read_status::timeout;
    pollfd watch{child.from_child, POLLIN, 0};
    // Rounded up, so 0.4 ms left waits 1 ms; rounding down to 0 would spin until the deadline.
    int wait_ms = static_cast<int>(std::ceil(left * 1000.0));
    int ready = poll(&watch, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline test above ends the wait
    ssize_t n = read(child.from_child, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      child.closed = true;
      break;
    }
    child.pending.append(chunk, static_cast<std::size_t>(n));
    if (take_line(child, line)) return process_read_status::line;
  }
  // The unfinished text is returned once as a line; the next call finds the buffer empty and
  // reports closed.
  if (!child.pending.empty()) {  // a last line without a feed
    line = child.pending;
    child.pending.clear();
    return process_read_status::line;
  }
  return process_read_status::closed;
}

bool process_running(const child_process& child) {
  if (child.pid <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the exit status for process_stop to collect. With WNOHANG and no exit yet,
  // si_pid stays 0.
  if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return false;
  }
  return info.si_pid == 0;
}

void process_stop(child_process& child, double grace_seconds) {
  // End of file on its input gives the child a reason to exit by itself within the grace time.
  // With a grace of 0 the kill follows at once.
  close_fd(child.to_child);
  if (child.pid > 0) {
    const double deadline = tick_seconds() + grace_seconds;
    while (process_running(child) && tick_seconds() < deadline) usleep(STOP_POLL_MS * 1000);
    // The group id stays valid until the leader is reaped: end whatever is left of it.
    kill(-child.pid, SIGKILL);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
  }
  close_fd(child.from_child);
  child.pending.clear();
  child.closed = true;
}
