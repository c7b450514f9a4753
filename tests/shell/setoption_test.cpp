#include "shell/setoption.h"

#include <gtest/gtest.h>

#include <string>

#include "common/options.h"
#include "shell/engine.h"
#include "support/scratch_dir.h"

namespace {

// handle_setoption on a fresh, unprepared table.
struct setoption_case {
  const char* line;
  option_id option;
  const char* value;  // expected afterwards
};

TEST(SetOption, SplitsNameAndValue) {
  const setoption_case cases[] = {
      {"setoption name Hash value 64", option_id::hash, "64"},
      {"setoption name hash value 32", option_id::hash, "32"},
      {"setoption name MULTIPV value 3", option_id::multi_pv, "3"},
      {"setoption name BookFile value my books/a b.bin", option_id::book_file, "my books/a b.bin"},
      {"setoption name BookFile value  two leading", option_id::book_file, " two leading"},
      {"setoption name BookFile value trailing ", option_id::book_file, "trailing "},
      {"setoption name Contempt Factor value -20", option_id::contempt_factor, "-20"},
      {"setoption name Hash value ", option_id::hash, "16"},  // empty value: unchanged
      {"setoption name SyzygyPath value ", option_id::syzygy_path, "<empty>"},
      {"setoption name NalimovPath value ", option_id::nalimov_path, "<empty>"},
      {"setoption value 64 name Hash", option_id::hash, "16"},   // value before name: ignored
      {"setoption Hash value 64", option_id::hash, "16"},        // no "name ": ignored
      {"setoption name Hash  value 64", option_id::hash, "16"},  // name "Hash " is unknown
      {"setoption name No Such Thing value 5", option_id::hash, "16"},
      {"setoption name Time Allocation value 999", option_id::time_allocation,
       "999"},  // stored as given
  };
  for (const auto& c : cases) {
    options_init();
    handle_setoption(c.line);
    EXPECT_STREQ(option_text(c.option), c.value) << c.line;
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
  // The switch-over reads and saves the learning file: it lives in a directory of its own.
  const test_support::scratch_dir dir;
  const std::string learn_file = dir.file("learn.bin");
  for (const auto& c : cases) {
    options_init();
    option_set_text("LearnFile", learn_file.c_str());
    learning_explicit = false;
    engine_ready = true;  // these reactions belong to a prepared engine
    for (const step& s : c.steps) {
      handle_setoption(s.line);
      EXPECT_STREQ(option_text(option_id::learning), s.learning) << c.what << ": " << s.line;
    }
  }
  // Unprepared, the switch is made all the same (the preparation reads the file of a learning
  // engine), and no file is read or saved.
  options_init();
  const std::string unprepared_file = dir.file("unprepared.bin");
  option_set_text("LearnFile", unprepared_file.c_str());
  learning_explicit = false;
  engine_ready = false;
  handle_setoption("setoption name UCI_AnalyseMode value true");
  EXPECT_STREQ(option_text(option_id::learning), "true")
      << "the order of analysis mode and isready";
  handle_setoption("setoption name UCI_AnalyseMode value false");
  EXPECT_STREQ(option_text(option_id::learning), "false");
  EXPECT_FALSE(dir.has("unprepared.bin"));
  options_init();
}

}  // namespace
