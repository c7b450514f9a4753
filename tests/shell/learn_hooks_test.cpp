// The learning table in the running engine: a line stored by the driver is replayed into the
// transposition table before searches and after every table clear while "Learning" is on.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "common/options.h"
#include "knowledge/learn.h"
#include "search/driver.h"
#include "search/search_test_setup.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/session.h"
#include "shell/setoption.h"
#include "shell/shell_test_setup.h"
#include "support/scratch_dir.h"

namespace {

// A game position (half-move clock 1): analysed, its exact result is always stored.
const char* const GAME_POSITION = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1";
constexpr int STORED_DEPTH = 7;

int entries_replayed = 0;
void count_store(hash_key, move, int, int, int, int) { ++entries_replayed; }
int learned_entries() {
  entries_replayed = 0;
  learn_replay(count_store);
  return entries_replayed;
}

class LearnHooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine_setup_quiet(); }
  void SetUp() override {
    setoption("LearnFile", dir.file("learn.bin"));
    setoption("Learning", "true");
    option_set_text("UCI_AnalyseMode", "true");
    board b;
    board_from_fen(b, GAME_POSITION);
    key = b.key;
  }
  void TearDown() override {
    option_set_text("Learning", "false");
    option_set_text("UCI_AnalyseMode", "false");
    option_set_text("LearnFile", "learn.bin");
    session.learning_explicit = false;
    learn_clear();
    tt_clear();
  }
  static void setoption(const std::string& name, const std::string& value) {
    handle_setoption(("setoption name " + name + " value " + value).c_str());
  }

  // The learned result of the game position is in the table as an exact entry.
  void expect_learned_entry(const char* after) const {
    tt_hit e;
    ASSERT_TRUE(tt_probe(key, e)) << after;
    EXPECT_EQ(e.min_depth, STORED_DEPTH) << after;
    EXPECT_EQ(e.max_depth, STORED_DEPTH) << after;
    EXPECT_EQ(e.min_value, learned.value) << after;
    EXPECT_EQ(e.max_value, learned.value) << after;
    EXPECT_EQ(e.best_move, learned.pv[0]) << after;
  }

  test_support::scratch_dir dir;
  hash_key key = 0;
  best_line learned{};
};

TEST_F(LearnHooks, StoredLineSurvivesEveryTableClear) {
  search_fixed_depth(GAME_POSITION, STORED_DEPTH);
  learned = test_search().lines[0];
  ASSERT_EQ(learned.bound, BOUND_EXACT);
  ASSERT_GE(learned_entries(), 1);

  tt_clear();
  tt_hit e;
  ASSERT_FALSE(tt_probe(key, e));
  handle_setoption("setoption name Clear Hash");
  expect_learned_entry("Clear Hash");

  tt_clear();
  dispatch_line("ucinewgame");
  expect_learned_entry("ucinewgame");

  setoption("Hash", "5");
  expect_learned_entry("a new Hash size");

  // A depth-1 search stores nothing this deep: the entry comes from the replay at its start.
  tt_clear();
  option_set_text("UCI_AnalyseMode", "false");
  search_fixed_depth(GAME_POSITION, 1);
  expect_learned_entry("the next search");

  option_set_text("Learning", "false");
  tt_clear();
  handle_setoption("setoption name Clear Hash");
  EXPECT_FALSE(tt_probe(key, e)) << "no replay with Learning off";
}

TEST_F(LearnHooks, NewLearnFileIsReadWithoutSavingTheOldTable) {
  search_fixed_depth(GAME_POSITION, STORED_DEPTH);
  ASSERT_GE(learned_entries(), 1);
  setoption("LearnFile", dir.file("other.bin"));
  EXPECT_EQ(learned_entries(), 0) << "the table is emptied and the new (missing) file read";
  const test_support::bytes zeros(LEARN_FILE_BYTES, 0);
  EXPECT_EQ(test_support::read_file(dir.file("other.bin")), zeros);
  EXPECT_EQ(test_support::read_file(dir.file("learn.bin")), zeros) << "the old table is not saved";
  EXPECT_TRUE(session.learning_explicit);
  setoption("Learning", "false");
  EXPECT_FALSE(session.learning_explicit);
}

}  // namespace
