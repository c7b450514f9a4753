#include "common/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/alloc.h"
#include "common/output.h"
#include "support/scratch_dir.h"

namespace {

TEST(Options, BoolReaderAcceptsTrueYesOneInAnyCase) {
  options_init();
  struct {
    const char* text;
    bool expected;
  } cases[] = {{"true", true},  {"YES", true},    {"1", true},   {"True", true},
               {"on", false},   {"false", false}, {"0", false},  {"no", false},
               {"yes ", false}, {"11", false},    {"tru", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(option_set_text("ponder", c.text));
    EXPECT_EQ(option_bool(option_id::ponder), c.expected) << c.text;
  }
  EXPECT_FALSE(option_set_text("Ponder", ""));
  EXPECT_FALSE(option_set_text("Ponder", nullptr));
  EXPECT_FALSE(option_set(option_id::ponder, ""));
  EXPECT_FALSE(option_set_text("No Such Option", "1"));
  EXPECT_STREQ(option_text(option_id::ponder), "tru") << "refused texts leave the value as it was";
}

TEST(Options, IntReaderConvertsLikeStrtolAndClampedReaderBounds) {
  options_init();
  struct {
    const char* text;
    int value;
    int clamped;  // into [1, 256]
  } cases[] = {
      {"42", 42, 42},
      {"  7", 7, 7},
      {"-7", -7, 1},
      {"+5", 5, 5},
      {"12abc", 12, 12},
      {"abc", 0, 1},
      {"300", 300, 256},
      {"3.9", 3, 3},
      {"99999999999", INT_MAX, 256},
      {"-99999999999", INT_MIN, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(option_set_text("MultiPV", c.text));
    EXPECT_EQ(option_int_unclamped(option_id::multi_pv), c.value) << c.text;
    EXPECT_EQ(option_int(option_id::multi_pv), c.clamped) << c.text;
  }
}

TEST(Options, ClampedReadsUseEachOptionsAnnouncedRange) {
  options_init();
  const struct {
    spin_option option;
    const char* text;
    int clamped;
  } cases[] = {
      {option_id::contempt_factor, "-5000", -1000},
      {option_id::contempt_factor, "5000", 1000},
      {option_id::threads, "0", 1},
      {option_id::threads, "17", 16},
      {option_id::uci_elo, "999", 1000},
      {option_id::syzygy_depth, "21", 20},
      {option_id::pawn, "401", 400},
      {option_id::hash, "1", HASH_MIN_MEGABYTES},
      {option_id::hash, "99999", HASH_MAX_MEGABYTES},
      {option_id::time_allocation, "-1", 0},
      {option_id::nalimov_cache, "4096", 1024},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(option_set(c.option.id, c.text));
    EXPECT_EQ(option_int(c.option), c.clamped) << option_row_of(c.option.id).name << " " << c.text;
  }
}

TEST(Options, DefaultsAreRestoredAndNamesAreCaseInsensitive) {
  options_init();
  ASSERT_TRUE(option_set_text("HASH", "64"));
  EXPECT_STREQ(option_text(option_id::hash), "64");
  options_init();
  struct {
    const char* name;
    const char* value;
  } defaults[] = {{"Hash", "16"},           {"NalimovPath", "<empty>"},
                  {"UCI_Elo", "2600"},      {"BookFile", "book_small.bin"},
                  {"Contempt Factor", "0"}, {"UCI_EngineAbout", AUTHORS_CREDIT},
                  {"Evaluation", ""},       {"uci_analysemode", "false"}};
  for (const auto& d : defaults) {
    option_id id;
    ASSERT_TRUE(option_named(d.name, id)) << d.name;
    EXPECT_STREQ(option_text(id), d.value) << d.name;
  }
  option_id id;
  EXPECT_FALSE(option_named("Hash ", id)) << "a name is matched whole";
}

TEST(FatalErrors, NameTheFailingFunctionAndExitWithStatusOne) {
  options_init();
  EXPECT_EXIT(fatal_error("parse_debug(): Missing argument"), testing::ExitedWithCode(1),
              "^parse_debug\\(\\): Missing argument\n$");
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator reports such a request itself
  EXPECT_EXIT(my_malloc(static_cast<std::size_t>(-1) / 2), testing::ExitedWithCode(1),
              "^my_malloc\\(\\): malloc\\(\\): .+\n\n$");
#endif
}

// With "Log" on, the fatal message is logged with its own mark after the lines before it.
TEST(FatalErrors, AreLoggedWithTheirMark) {
  test_support::scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  options_init();
  EXPECT_EXIT(
      {
        std::filesystem::current_path(dir.path);
        // The start-up opener is the platform's; a plain append serves here.
        log_set_opener([](const char* path) { return std::fopen(path, "a"); });
        option_set_text("Log", "true");
        uci_send("readyok");
        fatal_error("my_file_read_line(): fgets(): Input/output error");
      },
      testing::ExitedWithCode(1), "^my_file_read_line\\(\\): fgets\\(\\): Input/output error\n$");
  std::ifstream log(dir.file("vornak.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "> readyok", "# my_file_read_line(): fgets(): Input/output error"}));
}

}  // namespace
