/*
 * Runs real shell commands as child processes and checks line reading, sending, time limits,
 * stopping and failed starts. Each test starts a child, talks to it through the process functions
 * and stops it; a child that is stopped or never started has pid -1. The tests rely on bash and a
 * few standard tools, and one reads /proc.
 */
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The state letter of /proc/PID/stat ('R', 'S', 'Z', ...), or 0 when there is no such process.
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // The program name stands in parentheses and may itself contain blanks or a ')', so the last one
  // is searched for. In "12 (sh) S 1" it is at index 6 and the state letter at 8, two further on.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

std::vector<std::string> shell(const std::string& script) { return {"bash", "-c", script}; }

TEST(Process, ReadsLinesAndReportsTheirEnd) {
  child_process child;
  std::string error, line;
  // The first line ends in CR LF and must arrive without the CR; the last has no line feed and
  // must still be delivered before the end is reported.
  ASSERT_TRUE(process_start(child, shell("printf 'one\\r\\ntwo\\nlast'"), "", error)) << error;
  const struct {
    process_read_status status;
    const char* line;
  } expected[] = {{process_read_status::line, "one"},
                  {process_read_status::line, "two"},
                  {process_read_status::line, "last"},  // no feed at the end
                  {process_read_status::closed, ""},
                  {process_read_status::closed, ""}};
  for (const auto& e : expected) {
    // Cleared so that text from the previous read cannot remain when the end is reported.
    line.clear();
    EXPECT_EQ(process_read_line(child, 5.0, line), e.status);
    EXPECT_EQ(line, e.line);
  }
  process_stop(child, 1.0);
  EXPECT_EQ(child.pid, -1);
  process_stop(child, 1.0);  // twice is harmless
}

TEST(Process, EchoesInputAndTimesOut) {
  child_process child;
  std::string error, line;
  ASSERT_TRUE(process_start(child, shell("while read -r l; do echo \"got $l\"; done"), "", error));
  for (const char* text : {"uci", "isready", "go depth 3"}) {
    ASSERT_TRUE(process_send(child, text));
    ASSERT_EQ(process_read_line(child, 5.0, line), process_read_status::line);
    EXPECT_EQ(line, std::string("got ") + text);
  }
  // The three answers have been read and the loop is waiting for input, so nothing more arrives. A
  // timeout leaves the child running.
  EXPECT_EQ(process_read_line(child, 0.05, line), process_read_status::timeout);
  EXPECT_TRUE(process_running(child));
  process_stop(child, 1.0);  // closing its input ends the loop
  EXPECT_FALSE(process_running(child));
  EXPECT_FALSE(process_send(child, "after the end"));
}

TEST(Process, CutsEndlessLinesIntoBoundedPieces) {
  child_process child;
  std::string error, line;
  // One line of 150000 characters is cut at 65536: two full pieces and a rest of 18928 make three.
  ASSERT_TRUE(process_start(child, shell("head -c 150000 /dev/zero | tr '\\0' x; echo; echo end"),
                            "", error));
  std::size_t total = 0;
  int pieces = 0;
  while (process_read_line(child, 5.0, line) == process_read_status::line && line != "end") {
    EXPECT_LE(line.size(), 65536u);
    total += line.size();
    ++pieces;
  }
  EXPECT_EQ(line, "end");
  EXPECT_EQ(total, 150000u);
  EXPECT_EQ(pieces, 3);
  process_stop(child, 1.0);
}

TEST(Process, StopKillsWhatIgnoresItsInputWithItsChildren) {
  child_process child;
  std::string error, line;
  // The shell ignores TERM, and the sleep it starts inherits that. Neither reads its input, so
  // closing the input ends nothing and only a kill is left. The echo passes on the pid of the
  // sleep.
  ASSERT_TRUE(process_start(child, shell("trap '' TERM; sleep 30 & echo $!; wait"), "", error));
  ASSERT_EQ(process_read_line(child, 5.0, line), process_read_status::line);
  const pid_t grandchild = static_cast<pid_t>(std::stol(line));
  ASSERT_GT(grandchild, 0);
  process_stop(child, 0.2);
  EXPECT_EQ(child.pid, -1);
  // The grandchild shared the group and was killed with it: it no longer runs (it may stay a
  // zombie until whoever adopted it reaps it).
  bool gone = false;
  // Waits at most 100 times 10 milliseconds, about a second, because the kill may take effect a
  // little later.
  for (int i = 0; i < 100 && !gone; ++i) {
    // Signal 0 delivers nothing and only asks whether the process exists.
    gone = kill(grandchild, 0) != 0 || process_state(grandchild) == 'Z';
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

TEST(Process, ProgramsThatCannotStart) {
  // /tmp exists but is a directory, so executing it is denied. In the third row bash is fine and
  // the working directory is what fails. An empty command has no program to try and gets a message
  // of its own.
  const struct {
    std::vector<std::string> argv;
    std::string dir;
    const char* message;
  } cases[] = {
      {{"/nonexistent/engine"}, "", "No such file or directory"},
      {{"/tmp"}, "", "Permission denied"},
      {{"bash", "-c", "true"}, "/nonexistent/dir", "No such file or directory"},
      {{}, "", "empty command"},
  };
  for (const auto& c : cases) {
    child_process child;
    std::string error;
    EXPECT_FALSE(process_start(child, c.argv, c.dir, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(child.pid, -1);
  }
}

TEST(Process, SplitsCommandsOnBlanks) {
  // Blanks at either end and runs of blanks or tabs produce no empty words.
  EXPECT_EQ(split_command("  /usr/games/glaurung  "),
            (std::vector<std::string>{"/usr/games/glaurung"}));
  EXPECT_EQ(split_command("bash  script.sh\t--delay 1"),
            (std::vector<std::string>{"bash", "script.sh", "--delay", "1"}));
  EXPECT_TRUE(split_command(" \t ").empty());
}

}  // namespace
