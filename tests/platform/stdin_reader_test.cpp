#include "platform/stdin_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A reader on the read end of a fresh pipe; the test writes to the other end.
struct pipe_reader {
  int write_fd = -1;
  std::unique_ptr<input_reader> reader = std::make_unique<input_reader>();
  std::unique_ptr<char[]> line = std::make_unique<char[]>(INPUT_BUFFER_SIZE);

  pipe_reader() {
    int fds[2];
    if (pipe(fds) != 0) return;
    input_reader_init(*reader, fds[0]);
    write_fd = fds[1];
  }
  ~pipe_reader() {
    close(reader->fd);
    close_writer();
  }
  void write_text(const std::string& text) {
    ASSERT_EQ(write(write_fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_writer() {
    if (write_fd >= 0) close(write_fd);
    write_fd = -1;
  }
  // Every line up to the end of input.
  std::vector<std::string> read_all() {
    std::vector<std::string> lines;
    while (input_read_line(*reader, line.get()) == read_status::line)
      lines.emplace_back(line.get());
    return lines;
  }
};

TEST(StdinReader, PendingInputOnAPipe) {
  pipe_reader p;
  ASSERT_GE(p.write_fd, 0);
  EXPECT_FALSE(input_has_pending(*p.reader)) << "empty pipe";

  p.write_text("isr");
  EXPECT_TRUE(input_has_pending(*p.reader)) << "a partial line is pending";

  p.write_text("eady\nstop\n");
  ASSERT_EQ(input_read_line(*p.reader, p.line.get()), read_status::line);
  EXPECT_STREQ(p.line.get(), "isready");
  // "stop" now sits in the reader's own buffer, not in the pipe: it must still count.
  EXPECT_TRUE(input_has_pending(*p.reader)) << "buffered, unconsumed bytes";
  ASSERT_EQ(input_read_line(*p.reader, p.line.get()), read_status::line);
  EXPECT_STREQ(p.line.get(), "stop");
  EXPECT_FALSE(input_has_pending(*p.reader)) << "everything consumed";

  p.close_writer();
  EXPECT_TRUE(input_has_pending(*p.reader)) << "the end of input can be read without blocking";
  EXPECT_EQ(input_read_line(*p.reader, p.line.get()), read_status::end_of_input);
}

TEST(StdinReader, SplitsInputIntoLines) {
  const std::string long_line(INPUT_LINE_MAX + 10, 'x');
  struct {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain lines", "uci\nisready\n", {"uci", "isready"}},
      {"carriage return before the line feed", "uci\r\nquit\r\n", {"uci", "quit"}},
      {"last line without a line feed", "uci\ngo depth 3", {"uci", "go depth 3"}},
      {"empty lines kept", "\n\nuci\n", {"", "", "uci"}},
      {"inner carriage return kept", "a\rb\n", {"a\rb"}},
      {"over-long line read as two",
       long_line + "\n",
       {long_line.substr(0, INPUT_LINE_MAX), long_line.substr(INPUT_LINE_MAX)}},
  };
  for (const auto& c : cases) {
    pipe_reader p;
    ASSERT_GE(p.write_fd, 0);
    // Larger than the pipe's own buffer: write from a child so the read side drains it.
    const pid_t writer = fork();
    if (writer == 0) {
      close(p.reader->fd);
      std::size_t done = 0;
      while (done < c.input.size()) {
        const ssize_t put = write(p.write_fd, c.input.data() + done, c.input.size() - done);
        if (put <= 0) _exit(1);
        done += static_cast<std::size_t>(put);
      }
      _exit(0);
    }
    p.close_writer();
    EXPECT_EQ(p.read_all(), c.lines) << c.what;
    int status = 0;
    waitpid(writer, &status, 0);
  }
}

TEST(StdinReader, ReadErrorIsReported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  auto reader_memory = std::make_unique<input_reader>();
  input_reader& reader = *reader_memory;
  input_reader_init(reader, fds[0]);  // a descriptor number that is no longer open
  char line[16];
  EXPECT_EQ(input_read_line(reader, line), read_status::error);
  EXPECT_TRUE(input_has_pending(reader)) << "a failing test answers true so the read meets it";
}

// An interface may hand over a descriptor in non-blocking mode: "nothing yet" is no read error,
// the reader waits for the line instead.
TEST(StdinReader, NonBlockingDescriptorWaitsForTheLine) {
  pipe_reader p;
  ASSERT_GE(p.write_fd, 0);
  const int flags = fcntl(p.reader->fd, F_GETFL);
  ASSERT_EQ(fcntl(p.reader->fd, F_SETFL, flags | O_NONBLOCK), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    usleep(100000);  // the reader is waiting by now
    const char text[] = "isready\n";
    _exit(write(p.write_fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) ? 0
                                                                                            : 1);
  }
  EXPECT_EQ(input_read_line(*p.reader, p.line.get()), read_status::line);
  EXPECT_STREQ(p.line.get(), "isready");
  int status = 0;
  waitpid(writer, &status, 0);
  p.close_writer();
  EXPECT_EQ(input_read_line(*p.reader, p.line.get()), read_status::end_of_input);
}

}  // namespace

namespace {

// Runs the standard-input functions in a child whose fd 0 is a pipe the test writes to.
// Returns a bit set of failed checks (0 when all held), or -1 when the child did not finish.
int run_stdin_child() {
  int input[2], ready[2];
  if (pipe(input) != 0 || pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    close(ready[0]);
    int failed = 0;
    if (stdin_has_input()) failed |= 1;  // nothing written yet
    if (write(ready[1], "x", 1) != 1) _exit(100);
    bool seen = false;  // the parent writes now; wait a bounded time for it
    for (int i = 0; i < 2000 && !seen; ++i) {
      seen = stdin_has_input();
      if (!seen) usleep(1000);
    }
    if (!seen) failed |= 2;
    char line[INPUT_BUFFER_SIZE];
    if (stdin_read_line(line) != read_status::line || std::string(line) != "stop") failed |= 4;
    if (!stdin_has_input()) failed |= 8;  // "isready" is buffered
    if (stdin_read_line(line) != read_status::line || std::string(line) != "isready") failed |= 16;
    if (stdin_has_input()) failed |= 32;  // all consumed, writer still open
    _exit(failed);
  }
  close(input[0]);
  close(ready[1]);
  char byte;
  if (read(ready[0], &byte, 1) != 1) return -1;
  const std::string text = "stop\nisready\n";
  if (write(input[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  close(input[1]);
  close(ready[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StdinReader, StandardInputSeesPipeAndBufferedBytes) { EXPECT_EQ(run_stdin_child(), 0); }

}  // namespace
