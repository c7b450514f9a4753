// Strength limit: the plan an Elo gives, the seeded choice among the lines, and whole limited
// searches (the node budget, determinism, no effect when off, the tablebase root filter).
#include "search/strength.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_test_support.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/root_filter.h"
#include "search/search_options.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/tablebase_node.h"
#include "search/tt.h"
#include "support/shared_data.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8";

board board_at(const char* fen) {
  board b;
  board_from_fen(b, fen);
  return b;
}

// The plan in `strength` and the search state outlive a test, so TearDown switches the option off,
// clears the state and begins a plan without the limit; otherwise later tests would inherit a
// weakened search.
class Strength : public ::testing::Test {
 protected:
  void SetUp() override {
    search_setup_quiet();
    option_set_text("MultiPV", "1");
    option_set_text("UCI_LimitStrength", "true");
  }
  void TearDown() override {
    option_set_text("UCI_LimitStrength", "false");
    option_set_text("UCI_Elo", "2600");
    search_state_clear(test_search());
    strength_begin(board_at(START_FEN), false, STRENGTH_ELO_MAX);
  }
};

// A limited search of the position as "go depth 30" runs it: the budget ends it, not the depth.
void limited_search(const char* fen, int elo) {
  // The caller must have UCI_LimitStrength on; only the Elo is set here. Clearing the hash table
  // and the state lets a second call with the same arguments start from the same point, which the
  // determinism test relies on. The limits are written after the clear so that it cannot undo
  // them.
  option_set_text("UCI_Elo", std::to_string(elo).c_str());
  tt_clear();
  board_from_fen(searched_position(), fen);
  search_state_clear(test_search());
  test_search().limits.depth_limited = true;
  test_search().limits.depth_limit = 30;
  search_start(test_search(), searched_position(), NOTATION_STANDARD);
}

TEST_F(Strength, ThePlanWeakensSteadilyAsTheEloFalls) {
  const board b = board_at(MIDDLEGAME);
  // `higher` is the plan one step of 100 Elo above the one being checked, so a single reversal
  // between neighbours fails the test.
  strength_plan higher = strength_plan_for(STRENGTH_ELO_MAX, b);
  EXPECT_TRUE(higher.active);
  for (int top : {2200, 2600}) {
    const strength_plan p = strength_plan_for(top, b);
    EXPECT_EQ(p.lines, 1) << top << ": the top searches one line";
    EXPECT_EQ(p.spread, 0) << top << ": and plays it";
    EXPECT_EQ(p.blunder_permille, 0) << top;
  }
  for (int elo = STRENGTH_ELO_MAX - 100; elo >= STRENGTH_ELO_MIN; elo -= 100) {
    const strength_plan p = strength_plan_for(elo, b);
    EXPECT_GE(p.lines, higher.lines) << elo;
    EXPECT_LE(p.node_budget, higher.node_budget) << elo;
    EXPECT_GE(p.spread, higher.spread) << elo;
    EXPECT_GE(p.blunder_permille, higher.blunder_permille) << elo;
    EXPECT_GE(p.blunder_spread, p.spread) << elo;
    EXPECT_EQ(p.seed, b.key) << elo;
    // From 2200 up neighbouring plans may be equal; below it each step must differ. The first
    // strict step is 2100 against 2200, whose spread is 0, so 2100 must already have some.
    if (elo < 2200) {
      EXPECT_LT(p.node_budget, higher.node_budget) << elo << ": every step counts";
      EXPECT_GT(p.spread, higher.spread) << elo;
    }
    higher = p;
  }
  EXPECT_GE(strength_plan_for(STRENGTH_ELO_MIN, b).lines, 6) << "the bottom chooses among many";
  // Out of range reads as the nearest end.
  EXPECT_EQ(strength_plan_for(-3000, b).node_budget, strength_plan_for(1000, b).node_budget);
  EXPECT_EQ(strength_plan_for(99999, b).node_budget, strength_plan_for(2600, b).node_budget);
}

TEST_F(Strength, ABareKingIsMatedAtFullStrength) {
  // The limit is dropped when the opponent has a lone king and the side to move has something
  // besides its own; one pawn is enough.
  const struct {
    const char* fen;
    bool active;
  } cases[] = {
      {"8/8/8/4k3/8/8/8/4K2Q w - - 0 1", false},  // the side to move has the queen
      {"8/8/8/4k3/8/8/8/4K2R b - - 0 1", true},   // the bare king itself is to move
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},
      {"8/8/8/4k3/4p3/8/8/4K2R w - - 0 1", true},  // a pawn is no bare king
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},     // nothing to mate with
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strength_plan_for(1000, board_at(c.fen)).active, c.active) << c.fen;
  }
}

// Builds a table of root lines by hand, so the choice can be tested without a search. Slots follow
// the order of the add calls, and pick returns a slot, not a move.
struct lines_fixture {
  std::vector<best_line> lines;
  void add(int move, int value, int depth, int bound = BOUND_EXACT) {
    best_line line{};
    line.move = move;
    line.value = value;
    line.depth = depth;
    line.bound = bound;
    line.pv[0] = static_cast<std::uint16_t>(move);
    lines.push_back(line);
  }
  // With no lines added the size is 0 and data() may be null, so strength_pick has to answer
  // without reading a line.
  int pick(const strength_plan& p) const {
    return strength_pick(lines.data(), static_cast<int>(lines.size()), p);
  }
};

// The plan's own seed is the position's key, which gives one choice per position; replacing it
// draws many choices at the same Elo. The position only supplies the plan and need not fit the
// moves in the lines.
strength_plan plan_with_seed(int elo, std::uint64_t seed) {
  strength_plan p = strength_plan_for(elo, board_at(MIDDLEGAME));
  p.seed = seed;
  return p;
}

TEST_F(Strength, ThePickIsFixedBySeedAndStaysWithinTheNoise) {
  lines_fixture f;
  // The best line stands out: only a blunder gives away the 120 centipawns to the next ones.
  const int values[] = {40, -80, -90, -100, -110, -120, -130, -140, -1500};
  for (int i = 0; i < 9; ++i) f.add(100 + i, values[i], 6);
  std::set<int> picked_at_1000;
  int blunders_seen = 0;
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    const strength_plan p = plan_with_seed(1000, seed * 0x9E3779B97F4A7C15ull);
    const int pick = f.pick(p);
    EXPECT_EQ(pick, f.pick(p)) << "the same lines and seed give the same line";
    ASSERT_GE(pick, 0);
    ASSERT_LT(pick, 9);
    picked_at_1000.insert(pick);
    EXPECT_GE(f.lines[pick].value, values[0] - p.blunder_spread) << "seed " << seed;
    // A line further behind than the ordinary spread can only be a blunder. Slot 1 is already 40 -
    // (-80) = 120 behind, so with a smaller spread every slot but 0 counts.
    if (values[0] - f.lines[pick].value > p.spread) ++blunders_seen;
    EXPECT_EQ(f.pick(plan_with_seed(2600, seed)), 0) << "the top plays the best line";
  }
  EXPECT_GE(picked_at_1000.size(), 3u) << "blunders choose among several lines";
  EXPECT_GT(blunders_seen, 0) << "and now and then far below the best";
  EXPECT_LT(blunders_seen, 400 / 4) << "but seldom";
}

TEST_F(Strength, OnlyRecentExactLinesAndSeenMatesCount) {
  const strength_plan p = plan_with_seed(1000, 7);
  {
    lines_fixture f;  // the best exact line is slot 2; the others are bounds, stale or empty
    // Each rejected line has a higher value than the 0 of slot 2, so a missing filter would favour
    // it: slot 0 is only an upper bound, slot 1 stopped at depth 5 while the others reached 8, and
    // slot 3 has no move.
    f.add(1, 300, 8, BOUND_UPPER);
    f.add(2, 290, 5);
    f.add(3, 0, 8);
    f.add(0, 500, 8);
    for (std::uint64_t seed = 1; seed < 50; ++seed)
      EXPECT_EQ(f.pick(plan_with_seed(1000, seed)), 2) << seed;
  }
  {
    lines_fixture f;  // a mate seen is played, whatever the noise
    f.add(1, 20, 6);
    // Of two mates the higher value is the shorter one, so slot 2 must win although slot 1 is only
    // 4 points behind.
    f.add(2, VALUE_MATE - 7, 6);
    f.add(3, VALUE_MATE - 3, 6);
    f.add(4, 15, 6);
    for (std::uint64_t seed = 1; seed < 50; ++seed)
      EXPECT_EQ(f.pick(plan_with_seed(1000, seed)), 2) << seed;
  }
  {
    lines_fixture f;  // only the plan's lines best lines are candidates
    strength_plan one = p;
    one.lines = 1;
    // Slot 1 wins by value, not by place. Slot 2 is one point behind, near enough for the noise to
    // pick it if the plan allowed a second line.
    f.add(1, 10, 6);
    f.add(2, 20, 6);
    f.add(3, 19, 6);
    EXPECT_EQ(f.pick(one), 1);
  }
  lines_fixture none;
  EXPECT_EQ(none.pick(p), 0) << "no line: slot 0";
}

TEST_F(Strength, ALowerEloNeverSearchesMoreNodesAndTheSameSearchPlaysTheSameMove) {
  std::uint64_t previous = 0;
  for (int elo = STRENGTH_ELO_MIN; elo <= STRENGTH_ELO_MAX; elo += 200) {
    limited_search(MIDDLEGAME, elo);
    const std::uint64_t nodes = total_nodes();
    const int played = test_search().lines[strength_choice(test_search())].move;
    EXPECT_GE(nodes, previous) << elo;
    // `strength` still holds the plan of the search just run. Only budgets above 5000 are checked
    // closely, with 64 nodes of overshoot allowed: a budget of 6000 must end between 6000 and
    // 6064. Reaching it shows that the budget, not depth 30, stopped the search.
    const std::int64_t budget = strength.node_budget;
    if (budget > 5000) {
      EXPECT_LE(static_cast<std::int64_t>(nodes), budget + 64) << elo << ": the budget holds";
      EXPECT_GE(static_cast<std::int64_t>(nodes), budget) << elo << ": and ends the search";
    }
    EXPECT_NE(played, MOVE_NONE) << elo;
    limited_search(MIDDLEGAME, elo);
    EXPECT_EQ(total_nodes(), nodes) << elo << ": the same search";
    EXPECT_EQ(test_search().lines[strength_choice(test_search())].move, played)
        << elo << ": the same move";
    previous = nodes;
  }
}

TEST_F(Strength, OffTheLimitChangesNothing) {
  option_set_text("UCI_LimitStrength", "false");
  const char* elos[] = {"1000", "2600"};
  std::vector<std::uint64_t> nodes;
  std::vector<int> moves;
  for (const char* elo : elos) {
    option_set_text("UCI_Elo", elo);
    // Without this the second run would find the first one's entries and could visit a different
    // number of nodes, whatever the Elo did.
    tt_clear();
    search_fixed_depth(MIDDLEGAME, 7);
    nodes.push_back(total_nodes());
    moves.push_back(test_search().lines[0].move);
    EXPECT_FALSE(strength.active) << elo;
    EXPECT_FALSE(strength_budget_spent()) << elo;
  }
  EXPECT_EQ(nodes[0], nodes[1]);
  EXPECT_EQ(moves[0], moves[1]);
}

using StrengthTables = syzygy_test::tables_test;

// With the tables set, the limited search only ever holds lines of moves that keep the result.
TEST_F(StrengthTables, TheRootFilterHoldsForALimitedSearch) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  search_setup_quiet();
  use_shared(shared);
  option_set_text("UCI_LimitStrength", "true");
  const char* fens[] = {"8/8/8/3k4/8/8/1q6/Q3K3 b - - 0 1", "8/8/3k4/8/8/3K4/3P4/8 b - - 0 1",
                        "8/8/8/4k3/8/8/1r6/R3K3 b - - 0 1"};
  for (const char* fen : fens) {
    board b = syzygy_test::board_of(fen);
    move_list all, kept, scores;
    generate_legal_moves(all, b);
    syzygy_search_begin(search_options_now());
    ASSERT_TRUE(syzygy_root_filter(b, all, 0, kept, scores)) << fen;
    // If the filter kept every move, the checks below would pass without proving anything.
    ASSERT_LT(kept.size, all.size) << fen << ": some moves spoil the result";
    const std::set<std::string> keep = syzygy_test::names_of(kept);
    for (int elo : {1000, 1800}) {
      limited_search(fen, elo);
      for (int i = 0; i < BEST_LINES_SIZE && test_search().lines[i].move != MOVE_NONE; ++i) {
        EXPECT_EQ(
            keep.count(syzygy_test::move_name(static_cast<move>(test_search().lines[i].move))), 1u)
            << fen << " at " << elo << ": line " << i;
      }
      EXPECT_EQ(keep.count(syzygy_test::move_name(
                    static_cast<move>(test_search().lines[strength_choice(test_search())].move))),
                1u)
          << fen << " at " << elo;
    }
  }
  // Put back by hand, since this test does not use the Strength fixture and its TearDown does not
  // run here.
  option_set_text("UCI_LimitStrength", "false");
  option_set_text("UCI_Elo", "2600");
}

}  // namespace
