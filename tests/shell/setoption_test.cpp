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
      EXPECT_STREQ(option_get("Learning"), s.learning) << c.what << ": " << s.line;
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
  EXPECT_STREQ(option_get("Learning"), "true") << "the order of analysis mode and isready";
  handle_setoption("setoption name UCI_AnalyseMode value false");
  EXPECT_STREQ(option_get("Learning"), "false");
  EXPECT_FALSE(dir.has("unprepared.bin"));
  options_init();
}

}  // namespace
