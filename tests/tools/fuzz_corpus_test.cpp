// The fuzzing seeds and every input a campaign turned into a regression: each stream must pass the
// fuzz driver's judgement (legal bestmoves, no hang, no signal, only the fatal exit for bad input).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, EverySessionPassesTheDriver) {
  const fs::path corpus = fs::path(VORNAK_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  std::vector<fs::path> sessions;
  for (const auto& entry : fs::directory_iterator(corpus)) sessions.push_back(entry.path());
  ASSERT_FALSE(sessions.empty());
  const std::string build = VORNAK_BUILD_DIR;
  for (const fs::path& session : sessions) {
    const std::string command = build + "/fuzz_session --engine " + build +
                                "/vornak --answer-wait 20 < '" + session.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << session.filename();
    EXPECT_EQ(WEXITSTATUS(status), 0) << session.filename();
  }
}

}  // namespace
