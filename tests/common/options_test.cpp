#include "common/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/alloc.h"
#include "common/output.h"
#include "shell/engine.h"
#include "shell/setoption.h"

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
    EXPECT_EQ(option_read_bool("Ponder"), c.expected) << c.text;
  }
  EXPECT_FALSE(option_set_text("Ponder", ""));
  EXPECT_FALSE(option_set_text("Ponder", nullptr));
  EXPECT_FALSE(option_set_text("No Such Option", "1"));
  EXPECT_STREQ(option_get("Ponder"), "tru") << "refused texts leave the value as it was";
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
    EXPECT_EQ(option_read_int("multipv"), c.value) << c.text;
    EXPECT_EQ(option_read_int_clamped("MultiPV", 1, 256), c.clamped) << c.text;
  }
}

TEST(Options, DefaultsAreRestoredAndNamesAreCaseInsensitive) {
  options_init();
  ASSERT_TRUE(option_set_text("HASH", "64"));
  EXPECT_STREQ(option_get("Hash"), "64");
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

// handle_setoption on a fresh, unprepared table.
struct setoption_case {
  const char* line;
  const char* option;
  const char* value;  // expected afterwards
};

TEST(SetOption, SplitsNameAndValue) {
  const setoption_case cases[] = {
      {"setoption name Hash value 64", "Hash", "64"},
      {"setoption name hash value 32", "Hash", "32"},
      {"setoption name MULTIPV value 3", "MultiPV", "3"},
      {"setoption name BookFile value my books/a b.bin", "BookFile", "my books/a b.bin"},
      {"setoption name BookFile value  two leading", "BookFile", " two leading"},
      {"setoption name BookFile value trailing ", "BookFile", "trailing "},
      {"setoption name Contempt Factor value -20", "Contempt Factor", "-20"},
      {"setoption name Hash value ", "Hash", "16"},  // empty value: unchanged
      {"setoption name SyzygyPath value ", "SyzygyPath", "<empty>"},
      {"setoption name NalimovPath value ", "NalimovPath", "<empty>"},
      {"setoption value 64 name Hash", "Hash", "16"},   // value before name: ignored
      {"setoption Hash value 64", "Hash", "16"},        // no "name ": ignored
      {"setoption name Hash  value 64", "Hash", "16"},  // name "Hash " is unknown
      {"setoption name No Such Thing value 5", "Hash", "16"},
      {"setoption name Time Allocation value 999", "Time Allocation", "999"},  // stored as given
  };
  for (const auto& c : cases) {
    options_init();
    handle_setoption(c.line);
    EXPECT_STREQ(option_get(c.option), c.value) << c.line;
  }
}

TEST(SetOption, AnalysisModeSwitchesLearningUnlessSetExplicitly) {
  struct step {
    const char* line;
    const char* learning;  // "Learning" afterwards
  };
  const struct {
    const char* what;
    step steps[3];
  } cases[] = {
      {"analysis on and off",
       {{"setoption name UCI_AnalyseMode value true", "true"},
        {"setoption name UCI_AnalyseMode value false", "false"},
        {"setoption name UCI_AnalyseMode value false", "false"}}},
      {"explicit learning survives analysis",
       {{"setoption name Learning value true", "true"},
        {"setoption name UCI_AnalyseMode value true", "true"},
        {"setoption name UCI_AnalyseMode value false", "true"}}},
      {"explicit learning switched off",
       {{"setoption name Learning value true", "true"},
        {"setoption name Learning value false", "false"},
        {"setoption name uci_analysemode value TRUE", "true"}}},
  };
  for (const auto& c : cases) {
    options_init();
    learning_explicit = false;
    engine_ready = true;  // these reactions belong to a prepared engine
    for (const step& s : c.steps) {
      handle_setoption(s.line);
      EXPECT_STREQ(option_get("Learning"), s.learning) << c.what << ": " << s.line;
    }
  }
  options_init();
  learning_explicit = false;
  engine_ready = false;
  handle_setoption("setoption name UCI_AnalyseMode value true");
  EXPECT_STREQ(option_get("Learning"), "false") << "an unprepared engine only stores the value";
}

TEST(FatalErrors, NameTheFailingFunctionAndExitWithStatusOne) {
  options_init();
  EXPECT_EXIT(option_get("No Such Option"), testing::ExitedWithCode(1),
              "^option_get\\(\\): unknown option \"No Such Option\"\n\n$");
  EXPECT_EXIT(fatal_error("parse_debug(): Missing argument"), testing::ExitedWithCode(1),
              "^parse_debug\\(\\): Missing argument\n$");
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator reports such a request itself
  EXPECT_EXIT(my_malloc(static_cast<std::size_t>(-1) / 2), testing::ExitedWithCode(1),
              "^my_malloc\\(\\): malloc\\(\\): .+\n\n$");
#endif
}

}  // namespace
