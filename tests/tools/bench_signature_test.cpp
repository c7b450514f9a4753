// The bench's total node count is the engine's behaviour signature: it must equal the recorded
// one, so that every change of search or evaluation behaviour is deliberate.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "fen_check.h"
#include "positions.h"
#include "signature.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The instrumented build is several times slower: it checks the first positions only.
constexpr int CHECKED_POSITIONS = 4;
#else
constexpr int CHECKED_POSITIONS = 0;  // all
#endif

std::string signature_path() {
  return std::string(VORNAK_SOURCE_DIR) + "/tools/bench_signature.txt";
}

TEST(Bench, PositionsAreLegalAndDistinct) {
  const std::vector<const char*>& positions = bench_positions();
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
  if (CHECKED_POSITIONS > 0) command += " --positions " + std::to_string(CHECKED_POSITIONS);
  const int status = std::system((command + " > /dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  bench_signature now;
  ASSERT_TRUE(signature_read(result, now, error)) << error;
  if (CHECKED_POSITIONS > 0) {
    std::printf("instrumented build: comparing the first %d bench positions only\n",
                CHECKED_POSITIONS);
    ASSERT_EQ(now.nodes.size(), static_cast<std::size_t>(CHECKED_POSITIONS));
    for (int i = 0; i < CHECKED_POSITIONS; ++i) {
      EXPECT_EQ(now.nodes[i], recorded.nodes[i]) << "position " << i + 1;
    }
    return;
  }
  EXPECT_EQ(now.nodes, recorded.nodes);
  EXPECT_EQ(now.total, recorded.total)
      << "the bench signature changed: if the change of behaviour is meant, record it with\n  "
      << std::string(VORNAK_BUILD_DIR) << "/bench --record tools/bench_signature.txt\nand say why "
      << "in the commit";
}

}  // namespace
