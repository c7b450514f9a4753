// The bench's total node count is the engine's behaviour signature: it must equal the recorded
// one, so that every change of search or evaluation behaviour is deliberate.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "fen_check.h"
#include "shell/bench.h"
#include "signature.h"

namespace {

std::string signature_path() {
  return std::string(VORNAK_SOURCE_DIR) + "/tools/bench_signature.txt";
}

TEST(Bench, PositionsAreLegalAndDistinct) {
  const std::span<const char* const> positions = bench_positions();
  EXPECT_GE(positions.size(), 30u);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    std::string reason;
    EXPECT_TRUE(fen_is_valid(positions[i], reason)) << positions[i] << ": " << reason;
    for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(positions[i], positions[j]);
  }
}

TEST(Bench, SignatureFileMatchesItsPositions) {
  bench_signature recorded;
  std::string error;
  ASSERT_TRUE(signature_read(signature_path(), recorded, error)) << error;
  EXPECT_EQ(recorded.nodes.size(), bench_positions().size());
  long long sum = 0;
  for (long long n : recorded.nodes) {
    EXPECT_GT(n, 0);
    sum += n;
  }
  EXPECT_EQ(sum, recorded.total);
  // The text form reads back to the same record.
  const std::string copy = std::string(VORNAK_BUILD_DIR) + "/bench_signature_copy.txt";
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
  std::remove(result.c_str());
  std::string command = std::string(VORNAK_BUILD_DIR) + "/bench --depth " +
                        std::to_string(recorded.depth) + " --record " + result;
  const int status = std::system((command + " > /dev/null").c_str());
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
  int status = -1;
  std::string output;
};

run_result run_bench(const std::string& arguments) {
  const std::string command = std::string(VORNAK_BUILD_DIR) + "/bench " + arguments + " 2>&1";
  run_result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Bench, SumsTheNodesOfEachSearch) {
  // The scripted engine reports 100 nodes on its first search, 200 on its second, ...
  const std::string fake =
      std::string(VORNAK_SOURCE_DIR) + "/tests/tools/fake_engines/scripted_uci.sh";
  const std::string record = std::string(VORNAK_BUILD_DIR) + "/bench_fake_signature.txt";
  run_result r = run_bench("--engine " + fake + " --depth 2 --positions 3 --record " + record);
  ASSERT_EQ(r.status, 0) << r.output;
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

}  // namespace
