/*
 * Exercises the option table by name: texts go in through option_set_text and come back raw, as a
 * bool, as an int or clamped to a range. Each test calls options_init first, because the table is
 * shared and values set by one test would otherwise reach the next. Fatal errors run in a child
 * process, where exit status 1 and the text on stderr are matched, and in one case the log file
 * left behind.
 */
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
    // Setting under "ponder" and reading under "Ponder" also checks that both spellings reach the
    // same entry.
    ASSERT_TRUE(option_set_text("ponder", c.text));
    EXPECT_EQ(option_read_bool("Ponder"), c.expected) << c.text;
  }
  EXPECT_FALSE(option_set_text("Ponder", ""));
  EXPECT_FALSE(option_set_text("Ponder", nullptr));
  EXPECT_FALSE(option_set_text("No Such Option", "1"));
  // The last row of the loop stored "tru", which has to survive the refused calls.
  EXPECT_STREQ(option_get("Ponder"), "tru") << "refused texts leave the value as it was";
}

// Any of these texts is accepted when set, and conversion happens on reading. It stops at the
// first character that cannot continue the number, so "12abc" gives 12 and "abc" gives 0, which
// the clamped read raises to 1. Numbers too large for an int saturate at INT_MAX or INT_MIN.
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
    EXPECT_EQ(option_read_int("multipv"), c.value) << c.text;
    EXPECT_EQ(option_read_int_clamped("MultiPV"), c.clamped) << c.text;
  }
}

TEST(Options, ClampedReadsUseEachOptionsAnnouncedRange) {
  options_init();
  // A number outside the range comes back as the nearer bound: 17 threads become 16, and 0 become
  // 1.
  const struct {
    const char* name;
    const char* text;
    int clamped;
  } cases[] = {
      {"Contempt Factor", "-5000", -1000},
      {"Contempt Factor", "5000", 1000},
      {"Threads", "0", 1},
      {"Threads", "17", 16},
      {"UCI_Elo", "999", 1000},
      {"Syzygy Depth", "21", 20},
      {"Pawn", "401", 400},
      {"Hash", "1", HASH_MIN_MEGABYTES},
      {"Time Allocation", "-1", 0},
      {"NalimovCache", "4096", 1024},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(option_set_text(c.name, c.text));
    EXPECT_EQ(option_read_int_clamped(c.name), c.clamped) << c.name << " " << c.text;
  }
  // An option without a range makes the clamped read fatal instead of returning the number
  // unbounded.
  EXPECT_EXIT(option_read_int_clamped("Ponder"), testing::ExitedWithCode(1),
              "^option_read_int_clamped\\(\\): no range for option \"Ponder\"\n\n$");
}

TEST(Options, DefaultsAreRestoredAndNamesAreCaseInsensitive) {
  options_init();
  ASSERT_TRUE(option_set_text("HASH", "64"));
  EXPECT_STREQ(option_get("Hash"), "64");
  // The second call has to discard the 64 stored above, so the first row expects Hash back at 16.
  options_init();
  struct {
    const char* name;
    const char* value;
  } defaults[] = {{"Hash", "16"},           {"NalimovPath", "<empty>"},
                  {"UCI_Elo", "2600"},      {"BookFile", "book_small.bin"},
                  {"Contempt Factor", "0"}, {"UCI_EngineAbout", AUTHORS_CREDIT},
                  {"Evaluation", ""},       {"uci_analysemode", "false"}};
  for (const auto& d : defaults) EXPECT_STREQ(option_get(d.name), d.value) << d.name;
}

TEST(FatalErrors, NameTheFailingFunctionAndExitWithStatusOne) {
  options_init();
  EXPECT_EXIT(option_get("No Such Option"), testing::ExitedWithCode(1),
              "^option_get\\(\\): unknown option \"No Such Option\"\n\n$");
  // The argument has no newline but the expected output ends in one, so fatal_error adds it.
  EXPECT_EXIT(fatal_error("parse_debug(): Missing argument"), testing::ExitedWithCode(1),
              "^parse_debug\\(\\): Missing argument\n$");
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator reports such a request itself
  // Half the range of size_t is more than malloc can grant. The reason after the second colon is
  // the system's wording, so the pattern takes any text there.
  EXPECT_EXIT(my_malloc(static_cast<std::size_t>(-1) / 2), testing::ExitedWithCode(1),
              "^my_malloc\\(\\): malloc\\(\\): .+\n\n$");
#endif
}

// With "Log" on, the fatal message is logged with its own mark after the lines before it.
TEST(FatalErrors, AreLoggedWithTheirMark) {
  test_support::scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  options_init();
  // The block runs in the child, so the changed directory, the opener and the "Log" setting never
  // reach this process. Only the file remains, and it is read once the child has ended.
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
