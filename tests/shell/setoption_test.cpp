#include "shell/setoption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "common/options.h"
#include "eval/caches.h"
#include "eval/evaluate.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/session.h"
#include "shell/shell_test_setup.h"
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
    session.learning_explicit = false;
    session.ready = true;  // these reactions belong to a prepared engine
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
  session.learning_explicit = false;
  session.ready = false;
  handle_setoption("setoption name UCI_AnalyseMode value true");
  EXPECT_STREQ(option_text(option_id::learning), "true")
      << "the order of analysis mode and isready";
  handle_setoption("setoption name UCI_AnalyseMode value false");
  EXPECT_STREQ(option_text(option_id::learning), "false");
  EXPECT_FALSE(dir.has("unprepared.bin"));
  options_init();
}

constexpr const char* WEIGHT_OPTIONS[] = {
    "Material", "Piece Activity", "King Safety", "Pawn Structure", "Passed Pawns", "Pawn",
    "Knight",   "Bishop",         "Rook",        "Queen",          "Bishop Pair"};

// Between them every weight counts: a bishop pair against none, a passed pawn, an attacked king,
// a queen against a rook.
constexpr const char* WEIGHED_POSITIONS[] = {
    "r1bq1rk1/pp3ppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8",
    "6k1/1P3ppp/8/3B4/8/2n5/5PPP/2R3K1 w - - 0 1",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1q1/2NP1N2/PPPB1PPP/R2QK2R b KQ - 0 10",
    "4r1k1/5ppp/8/8/8/8/3Q1PPP/6K1 w - - 0 1",
};

std::vector<int> evaluations() {
  // The evaluation cache keeps its entries across a weight change: cleared, only weights count.
  eval_caches_clear();
  std::vector<int> values;
  for (const char* fen : WEIGHED_POSITIONS) {
    board b;
    board_from_fen(b, fen);
    values.push_back(evaluate(b, 0));
  }
  return values;
}

void weights_at_default() {
  for (const char* name : WEIGHT_OPTIONS) option_set_text(name, "100");
  eval_prepare();
}

// Each weight's reaction sets that weight, prepared or not, to what a whole new set-up from the
// table would give.
TEST(SetOption, EachWeightReactsAtOnceWithItsOwnValue) {
  engine_setup_quiet();
  const bool was_ready = session.ready;
  for (const bool prepared : {false, true}) {
    for (const char* name : WEIGHT_OPTIONS) {
      session.ready = prepared;
      weights_at_default();
      const std::vector<int> defaults = evaluations();
      handle_setoption((std::string("setoption name ") + name + " value 250").c_str());
      const std::vector<int> reacted = evaluations();
      eval_prepare();
      const std::vector<int> set_up = evaluations();
      EXPECT_EQ(reacted, set_up) << name << (prepared ? " prepared" : " unprepared");
      EXPECT_NE(set_up, defaults) << name << ": the positions do not show this weight";
    }
  }
  weights_at_default();
  session.ready = was_ready;
}

// The table's own reactions wait for the preparation, which sizes it from "Hash" then.
TEST(SetOption, TableReactionsWaitForThePreparation) {
  engine_setup_quiet();
  const bool was_ready = session.ready;
  constexpr hash_key KEY = 0x0123456789abcdefull;
  const struct {
    bool prepared;
    const char* line;
    int megabytes_after;
    bool entry_kept;
  } cases[] = {
      {false, "setoption name Hash value 8", 16, true},
      {false, "setoption name Clear Hash", 16, true},
      {true, "setoption name Hash value 3", 16, true},        // below the minimum: nothing happens
      {true, "setoption name Clear Hash value 1", 16, true},  // a button takes no value
      {true, "setoption name Hash", 16, true},                // and an option is no button
      {true, "setoption name clear hash", 16, false},
      {true, "setoption name Hash value 8", 8, false},
  };
  option_set_text("Learning", "false");
  for (const auto& c : cases) {
    option_set_text("Hash", "16");
    tt_alloc(16);
    tt_store(KEY, MOVE_NONE, 5, -10, 10, 0);
    session.ready = c.prepared;
    handle_setoption(c.line);
    EXPECT_EQ(tt_entry_count(), tt_entries_for_megabytes(c.megabytes_after) + 3) << c.line;
    tt_hit e;
    EXPECT_EQ(tt_probe(KEY, e), c.entry_kept) << c.line;
  }
  option_set_text("Hash", "16");
  tt_alloc(16);
  session.ready = was_ready;
}

}  // namespace
