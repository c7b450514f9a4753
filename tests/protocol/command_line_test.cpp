// The engine's own command line: "vornak bench [DEPTH]" searches in-process and its nodes equal
// what build/bench counts through UCI; any other argument is named on standard error and the
// engine starts as usual.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "shell/bench.h"
#include "signature.h"

namespace {

// Runs the built programs through the shell and checks their exit status and output. run()
// collects what a command writes, and engine_bench() parses the output of "vornak bench" into
// nodes per position and a total. The tests compare those numbers with a record written by the
// separate bench program, compare the default depth with the stored signature, and feed "isready"
// to an engine started with arguments it does not accept.
struct run_result {
  // Stays -1 when the command could not be started or did not exit normally.
  int status = -1;
  std::vector<std::string> lines;
};

// Runs a shell command and splits what it writes into lines.
run_result run(const std::string& command) {
  run_result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  // Called once the output has been read to its end, so the command is not cut off while writing;
  // it also waits for the exit status.
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // Without a final newline end is npos, and substr cuts the length to what is left. "a\nb" and
    // "a\nb\n" both give two lines.
    r.lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return r;
}

std::string engine() { return std::string(VORNAK_BUILD_DIR) + "/vornak"; }

// The groups are position number, position count, nodes, best move and FEN. "Position 3/40: 1200
// nodes  bestmove e2e4 ..." gives 3, 40, 1200 and e2e4.
const std::regex POSITION_LINE("Position +(\\d+)/(\\d+): +(\\d+) nodes  bestmove (\\S+) +(.+)");
const std::regex NODES_SEARCHED("Nodes searched: (\\d+)");
const std::regex NODES_PER_SECOND("Nodes/second: \\d+");

// The per-position nodes and the total of "vornak bench ARGUMENTS".
struct bench_output {
  std::vector<long long> nodes;
  long long total = -1;
};

bench_output engine_bench(const std::string& arguments) {
  const run_result r = run(engine() + " bench " + arguments + " < /dev/null 2>&1");
  bench_output out;
  // The checks here are EXPECT, because ASSERT needs a function that returns void.
  EXPECT_EQ(r.status, 0) << arguments;
  const std::size_t count = bench_positions().size();
  std::size_t index = 0;
  for (const std::string& line : r.lines) {
    std::smatch m;
    if (std::regex_match(line, m, POSITION_LINE)) {
      EXPECT_EQ(std::stoul(m[1]), index + 1) << line;
      EXPECT_EQ(std::stoul(m[2]), count) << line;
      EXPECT_LT(index, count);
      // A failed EXPECT does not stop the loop, so this keeps surplus lines from indexing past the
      // positions.
      if (index < count) {
        EXPECT_EQ(m[5], bench_positions()[index]) << line;
      }
      // "0000" is the null move of UCI, which would mean that no move was found.
      EXPECT_NE(m[4], "0000") << line;
      out.nodes.push_back(std::stoll(m[3]));
      ++index;
    } else if (std::regex_match(line, m, NODES_SEARCHED)) {
      out.total = std::stoll(m[1]);
    }
  }
  EXPECT_GE(r.lines.size(), 2u);
  if (r.lines.size() >= 2) {
    EXPECT_TRUE(std::regex_match(r.lines[r.lines.size() - 2], NODES_SEARCHED)) << arguments;
    EXPECT_TRUE(std::regex_match(r.lines.back(), NODES_PER_SECOND)) << arguments;
  }
  return out;
}

TEST(CommandLine, BenchCountsWhatTheUciBenchCounts) {
  // A shallow depth keeps the test quick; the recorded depth is checked below and by the
  // signature test.
  constexpr int DEPTH = 4;
  const std::string record = std::string(VORNAK_BUILD_DIR) + "/command_line_bench.txt";
  // Removes the record of an earlier run, so stale numbers cannot be compared if none is written
  // now.
  std::remove(record.c_str());
  const run_result uci = run(std::string(VORNAK_BUILD_DIR) + "/bench --depth " +
                             std::to_string(DEPTH) + " --record " + record + " 2>&1");
  ASSERT_EQ(uci.status, 0);
  bench_signature expected;
  std::string error;
  ASSERT_TRUE(signature_read(record, expected, error)) << error;

  const bench_output in_process = engine_bench(std::to_string(DEPTH));
  // Compares the lists position by position, so a missing position fails as well as a different
  // count.
  EXPECT_EQ(in_process.nodes, expected.nodes);
  EXPECT_EQ(in_process.total, expected.total);
  long long sum = 0;
  for (long long n : in_process.nodes) sum += n;
  EXPECT_EQ(sum, in_process.total);
}

TEST(CommandLine, BenchDefaultsToTheRecordedDepth) {
  bench_signature recorded;
  std::string error;
  ASSERT_TRUE(signature_read(std::string(VORNAK_SOURCE_DIR) + "/tools/bench_signature.txt",
                             recorded, error))
      << error;
  EXPECT_EQ(bench_default_depth(), recorded.depth);
}

TEST(CommandLine, OtherArgumentsAreNamedAndTheEngineStarts) {
  for (const char* arguments :
       {"frobnicate", "bench 0", "bench 64", "bench x", "bench 3 4", "--help", "bench 2x"}) {
    // Input ends after one command, which lets the engine finish by itself; the pipeline's status
    // is that of the engine.
    const std::string command = "printf 'isready\\n' | " + engine() + " " + arguments;
    // The order matters: standard error is sent to the pipe first, and only then is standard
    // output discarded. Reversed, both would be lost.
    const run_result errors = run(command + " 2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 0) << arguments;
    ASSERT_EQ(errors.lines.size(), 1u) << arguments << ": one line of usage on standard error";
    EXPECT_EQ(errors.lines[0].rfind("usage: vornak [bench [DEPTH]]", 0), 0u) << errors.lines[0];
    const run_result output = run(command + " 2>/dev/null");
    EXPECT_EQ(output.status, 0) << arguments;
    ASSERT_EQ(output.lines.size(), 2u) << arguments;
    EXPECT_EQ(output.lines[0].rfind("Vornak Ascend ", 0), 0u) << output.lines[0];
    EXPECT_EQ(output.lines[1], "readyok") << arguments << ": UCI as without arguments";
  }
  // Without arguments nothing goes to standard error.
  const run_result quiet = run("printf 'isready\\n' | " + engine() + " 2>&1 >/dev/null");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.lines.empty());
}

}  // namespace
