// The bench's total node count is the engine's behaviour signature: it must equal the recorded
// one, so that every change of search or evaluation behaviour is deliberate.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fen_check.h"
#include "shell/bench.h"
#include "signature.h"

namespace {

// The reference is read from the source tree, while files produced by these tests go to the build
// tree, so a test run does not alter the reference.
std::string signature_path() {
  return std::string(VORNAK_SOURCE_DIR) + "/tools/bench_signature.txt";
}

TEST(Bench, PositionsAreLegalAndDistinct) {
  const std::span<const char* const> positions = bench_positions();
  EXPECT_GE(positions.size(), 30u);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    std::string reason;
    EXPECT_TRUE(fen_is_valid(positions[i], reason)) << positions[i] << ": " << reason;
    // Comparing only with earlier positions covers each pair once. The comparison is on the text,
    // so two spellings of one position would count as distinct.
    for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(positions[i], positions[j]);
  }
}

TEST(Bench, SignatureFileMatchesItsPositions) {
  bench_signature recorded;
  std::string error;
  ASSERT_TRUE(signature_read(signature_path(), recorded, error)) << error;
  // Ties the record to the built-in list: adding or removing a position without recording again
  // fails here, before any search is run.
  EXPECT_EQ(recorded.nodes.size(), bench_positions().size());
  long long sum = 0;
  for (long long n : recorded.nodes) {
    EXPECT_GT(n, 0);
    sum += n;
  }
  // The file stores the total beside the single counts, so an edit to one without the other shows
  // up as a mismatch.
  EXPECT_EQ(sum, recorded.total);
  // The text form reads back to the same record.
  const std::string copy = std::string(VORNAK_BUILD_DIR) + "/bench_signature_copy.txt";
  // Writes the record out through signature_text and parses it again with signature_read, so the
  // writer and the reader must change together.
  FILE* out = std::fopen(copy.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(signature_text(recorded).c_str(), out);
  std::fclose(out);
  bench_signature again;
  ASSERT_TRUE(signature_read(copy, again, error)) << error;
  EXPECT_EQ(again.depth, recorded.depth);
  EXPECT_EQ(again.nodes, recorded.nodes);
  EXPECT_EQ(again.total, recorded.total);
}

TEST(Bench, PrintsTheRecordedSignature) {
  bench_signature recorded;
  std::string error;
  ASSERT_TRUE(signature_read(signature_path(), recorded, error)) << error;
  const std::string result = std::string(VORNAK_BUILD_DIR) + "/bench_signature_now.txt";
  // A result left by an earlier run would let a bench that writes nothing pass. With it removed,
  // signature_read fails instead.
  std::remove(result.c_str());
  // The depth comes from the record, since node counts can only be compared between searches of
  // equal depth.
  std::string command = std::string(VORNAK_BUILD_DIR) + "/bench --depth " +
                        std::to_string(recorded.depth) + " --record " + result;
  // Only standard output is discarded, so error messages of the bench still reach the test log.
  const int status = std::system((command + " > /dev/null").c_str());
  // system returns a wait status and not the exit code, so it has to be unpacked before it is
  // compared with 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  bench_signature now;
  ASSERT_TRUE(signature_read(result, now, error)) << error;
  EXPECT_EQ(now.nodes, recorded.nodes);
  EXPECT_EQ(now.total, recorded.total)
      << "the bench signature changed: if the change of behaviour is meant, record it with\n  "
      << std::string(VORNAK_BUILD_DIR) << "/bench --record tools/bench_signature.txt\nand say why "
      << "in the commit";
}

}  // namespace

namespace {

struct run_result {
  // Stays -1 when the command could not be started, and is also -1 when it did not exit normally.
  // No expected status in the tests is -1, so both count as failures.
  int status = -1;
  std::string output;
};

run_result run_bench(const std::string& arguments) {
  // Standard error is merged into the pipe because the tests look for error messages and normal
  // output in the same text.
  const std::string command = std::string(VORNAK_BUILD_DIR) + "/bench " + arguments + " 2>&1";
  run_result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  // Called after the pipe has been read to its end, so the command is never cut off while writing.
  // pclose then waits for it and returns its wait status.
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A scripted engine makes the figures predictable: three positions give 100, 200 and 300 nodes,
// hence a total of 600. The second count is checked only through the recorded file.
TEST(Bench, SumsTheNodesOfEachSearch) {
  // The scripted engine reports 100 nodes on its first search, 200 on its second, ...
  const std::string fake =
      std::string(VORNAK_SOURCE_DIR) + "/tests/tools/fake_engines/scripted_uci.sh";
  const std::string record = std::string(VORNAK_BUILD_DIR) + "/bench_fake_signature.txt";
  run_result r = run_bench("--engine " + fake + " --depth 2 --positions 3 --record " + record);
  ASSERT_EQ(r.status, 0) << r.output;
  // The padding inside these strings is part of the expected layout, so changing the column widths
  // of the bench output breaks this test.
  for (const char* part : {"Position  1/3:          100 nodes", "Position  3/3:          300 nodes",
                           "Depth: 2\n", "Total nodes: 600\n", "Nodes per second: "}) {
    EXPECT_NE(r.output.find(part), std::string::npos) << part << "\n" << r.output;
  }
  bench_signature written;
  std::string error;
  ASSERT_TRUE(signature_read(record, written, error)) << error;
  EXPECT_EQ(written.nodes, (std::vector<long long>{100, 200, 300}));
  EXPECT_EQ(written.total, 600);
  EXPECT_EQ(written.depth, 2);
}

// The exit status tells the kinds of outcome apart: 2 for arguments that are refused, 3 for an
// engine that cannot be run, and 0 for the help text.
TEST(Bench, BadInputIsNamedAndFails) {
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--engine /nonexistent/engine", 3, "bench: engine '/nonexistent/engine': cannot run"},
      {"--depth 0", 2, "--depth needs a whole number from 1 to 63"},
      {"--positions 99", 2, "--positions needs a whole number from 1 to"},
      {"--frobnicate 1", 2, "unknown argument '--frobnicate'"},
      {"--help", 0, "usage: bench [--engine PROGRAM]"},
      {"--threads 17", 2, "--threads needs a whole number from 1 to 16"},
      {"--threads 2 --record /dev/null", 2, "a signature is recorded with one thread"},
  };
  for (const auto& c : cases) {
    run_result r = run_bench(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  }
}

// The node count of every "Position" line of a bench output, in order.
std::vector<long long> position_nodes(const std::string& output) {
  std::vector<long long> nodes;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Position", 0) != 0) continue;
    // Parsing starts after the colon so that the position's own number is not taken for the count:
    // "Position  1/3:          100 nodes" yields 100. A line without a readable count adds 0,
    // which keeps the entries aligned with the positions.
    std::istringstream words(line.substr(line.find(':') + 1));
    long long n = 0;
    words >> n;
    nodes.push_back(n);
  }
  return nodes;
}

std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = std::string(VORNAK_BUILD_DIR) + "/" + name;
  // The stream is a temporary, closed at the end of this statement, so the text is on file before
  // a bench process opens it. An existing file of that name is replaced.
  std::ofstream(path) << text;
  return path;
}

TEST(Bench, ScalingPositionsAreLegalAndDeepEnough) {
  std::ifstream in(std::string(VORNAK_SOURCE_DIR) + "/tools/scaling_positions.txt");
  ASSERT_TRUE(in);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int depth = 0;
    std::string fen;
    // The number is read first, then the blanks are skipped and the rest of the line is the FEN,
    // which contains spaces itself. A line with a depth alone fails here.
    ASSERT_TRUE(words >> depth && std::getline(words >> std::ws, fen)) << line;
    // A shallow search would measure the start and stop of the helpers, not the parallel search.
    EXPECT_GE(depth, 12) << line;
    std::string reason;
    EXPECT_TRUE(fen_is_valid(fen.c_str(), reason)) << fen << ": " << reason;
    ++count;
  }
  EXPECT_GE(count, 10);
}

TEST(Bench, PositionsFileSearchesEachLineToItsDepth) {
  // One position at two depths: the deeper search takes more nodes, unless --depth overrides both.
  const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  // The comment and the blank line must be skipped, which the check for exactly two "Position"
  // lines confirms.
  const std::string path =
      write_file("bench_positions_file.txt", "# a comment\n\n2 " + fen + "\n5 " + fen + "\n");
  run_result own = run_bench("--fens " + path);
  ASSERT_EQ(own.status, 0) << own.output;
  std::vector<long long> nodes = position_nodes(own.output);
  ASSERT_EQ(nodes.size(), 2u) << own.output;
  EXPECT_LT(nodes[0], nodes[1]) << own.output;
  EXPECT_NE(own.output.find("Depth: each position's own"), std::string::npos) << own.output;

  run_result forced = run_bench("--fens " + path + " --depth 3");
  ASSERT_EQ(forced.status, 0) << forced.output;
  nodes = position_nodes(forced.output);
  ASSERT_EQ(nodes.size(), 2u) << forced.output;
  // Equal counts need more than the common depth of 3: the first search must also leave nothing
  // behind that changes the second one of the same position.
  EXPECT_EQ(nodes[0], nodes[1]) << forced.output;
}

TEST(Bench, BadPositionsFileIsNamedAndFails) {
  const struct {
    const char* name;
    const char* text;  // null: no such file
    const char* message;
  } cases[] = {
      {"bench_no_such_file.txt", nullptr, "cannot read"},
      {"bench_no_depth.txt", "8/8/4k3/8/8/4K3/8/8 w - - 0 1\n", "line 1 is not \"DEPTH FEN\""},
      {"bench_no_fen.txt", "# fine\n12\n", "line 2 is not \"DEPTH FEN\""},
      {"bench_deep.txt", "64 8/8/4k3/8/8/4K3/8/8 w - - 0 1\n", "line 1 is not \"DEPTH FEN\""},
      {"bench_bad_fen.txt", "12 8/8/8/8/8/8/8/8 w - - 0 1\n", "line 1: "},
      {"bench_empty.txt", "# nothing\n", "no position"},
  };
  for (const auto& c : cases) {
    std::string path = std::string(VORNAK_BUILD_DIR) + "/" + c.name;
    // Where a case has no text, any leftover file of that name is deleted, so that the bench
    // really meets a missing file.
    if (c.text != nullptr)
      path = write_file(c.name, c.text);
    else
      std::remove(path.c_str());
    run_result r = run_bench("--fens " + path);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
  }
  // /dev/null holds no position, which alone would give status 1. Getting 2 shows that the
  // conflict between --fens and --record is reported first.
  run_result r = run_bench("--fens /dev/null --record /dev/null");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("recorded on the bench positions only"), std::string::npos) << r.output;
}

}  // namespace
