// "go" keywords into search limits, the time allocation and the bestmove choice.
#include "shell/go.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "board/move.h"
#include "common/options.h"
#include "common/output.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/strength.h"
#include "shell/engine.h"
#include "shell/position.h"
#include "shell/session.h"
#include "shell/shell_test_setup.h"

namespace {

// Limits such as 85.0 / 30 have no exact binary form, so seconds are compared within this absolute
// margin.
constexpr double TOLERANCE = 1e-9;

class Go : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_setup_quiet();
    option_set_text("Time Allocation", "100");
    option_set_text("Ponder", "false");
    option_set_text("UCI_LimitStrength", "false");
    option_set_text("Move Overhead", "0");  // the worked examples read the clock as given
    board_from_fen(session.position, START_FEN);
  }
  void TearDown() override {
    option_set_text("Time Allocation", "100");
    option_set_text("Ponder", "false");
    option_set_text("UCI_LimitStrength", "false");
    option_set_text("UCI_Elo", "2600");
    option_set_text("Move Overhead", "10");
  }
};

// Times are in seconds, allocation is a percentage; ponder and allocation stay text because they
// go through the option table.
struct allocation_case {
  double time, increment;
  int moves_to_go;
  const char* ponder;
  const char* allocation;
  double soft, hard, extended;
};

TEST_F(Go, TimeAllocationFollowsTheClockFormula) {
  // available = 0.95 t - 1 (>= 0); total = (mtg - 1) inc + available; soft = factor total / mtg;
  // hard = total / 2 and extended = total / 4, both between soft and available; all scaled.
  const allocation_case cases[] = {
      {60, 0, 30, "false", "100", 56.0 / 30, 28, 14},
      {60, 1, 30, "false", "100", 85.0 / 30, 42.5, 21.25},
      {60, 1, 30, "true", "100", 1.25 * 85.0 / 30, 42.5, 21.25},
      {1.0, 0, 30, "false", "100", 0, 0, 0},
      {60, 1, 30, "false", "0", 0, 0, 0},
      {10, 5, 2, "false", "100", 6.75, 6.75, 6.75},
      {2, 10, 30, "false", "100", 0.9, 0.9, 0.9},
      {60, 0, 30, "false", "200", 2 * 56.0 / 30, 56, 28},
      {60, 0, 1, "false", "100", 56, 56, 56},
      // Out of the announced 0..400 range: read as its nearest end.
      {600, 0, 30, "false", "1000", 4 * 569.0 / 30, 569, 569},
      {60, 1, 30, "false", "-50", 0, 0, 0},
  };
  for (const allocation_case& c : cases) {
    option_set_text("Ponder", c.ponder);
    option_set_text("Time Allocation", c.allocation);
    session.go.search.limits = search_limits_record{};
    time_allocate(c.time, c.increment, c.moves_to_go);
    const std::string label = std::to_string(c.time) + " s + " + std::to_string(c.increment) +
                              " / " + std::to_string(c.moves_to_go) + " ponder " + c.ponder +
                              " at " + c.allocation + "%";
    EXPECT_NEAR(session.go.search.limits.time_soft, c.soft, TOLERANCE) << label;
    EXPECT_NEAR(session.go.search.limits.time_hard, c.hard, TOLERANCE) << label;
    EXPECT_NEAR(session.go.search.limits.time_extended, c.extended, TOLERANCE) << label;
  }
}

// A depth or node limit is compared only when its flag is expected; the three times are always
// compared, so untimed cases must leave them at zero.
struct go_case {
  const char* fen;
  const char* line;
  bool depth_limited;
  int depth_limit;
  bool nodes_limited;
  long long node_limit;
  bool time_limited;
  double soft, hard, extended;
};

TEST_F(Go, KeywordsFillTheLimits) {
  const char* black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  const go_case cases[] = {
      // The worked example: 60 s each, 1 s increments.
      {START_FEN, "go depth 1 wtime 60000 btime 60000 winc 1000 binc 1000", true, 1, false, 0, true,
       85.0 / 30, 42.5, 21.25},
      // Black to move takes btime and binc even though wtime comes too.
      {black, "go depth 1 wtime 60000 btime 30000 winc 1000 binc 0", true, 1, false, 0, true,
       27.5 / 30, 13.75, 6.875},
      // Forty moves to go count as thirty; a negative increment as none.
      {START_FEN, "go depth 1 wtime 60000 movestogo 40 winc -500", true, 1, false, 0, true,
       56.0 / 30, 28, 14},
      {START_FEN, "go depth 1 wtime 60000 movestogo 0", true, 1, false, 0, true, 56.0 / 30, 28, 14},
      {START_FEN, "go depth 1 wtime 60000 movestogo 1", true, 1, false, 0, true, 56, 56, 56},
      // A fixed move time: hard and extended are the time, soft five times it.
      {START_FEN, "go depth 1 movetime 5000 wtime 60000", true, 1, false, 0, true, 25, 5, 5},
      // Mate distance 1 gives depth 1; an explicit depth wins over mate; later keywords win.
      {START_FEN, "go mate 1", true, 1, false, 0, false, 0, 0, 0},
      {START_FEN, "go mate 3 depth 1", true, 1, false, 0, false, 0, 0, 0},
      {START_FEN, "go depth 3 depth 0", true, 0, false, 0, false, 0, 0, 0},
      // Node limits are raised to 1000; zero or negative counts are none.
      {START_FEN, "go depth 1 nodes 10", true, 1, true, 1000, false, 0, 0, 0},
      {START_FEN, "go depth 1 nodes 123456789012", true, 1, true, 123456789012LL, false, 0, 0, 0},
      {START_FEN, "go depth 1 nodes 0", true, 1, false, 0, false, 0, 0, 0},
      // Unknown words and runs of blanks are skipped; a non-numeric clock reads as 0.
      {START_FEN, "go   bogus  depth   1 wtime x", true, 1, false, 0, true, 0, 0, 0},
  };
  for (const go_case& c : cases) {
    board_from_fen(session.position, c.fen);
    parse_go(c.line);
    const search_limits_record& l = session.go.search.limits;
    EXPECT_EQ(l.depth_limited, c.depth_limited) << c.line;
    if (c.depth_limited) {
      EXPECT_EQ(l.depth_limit, c.depth_limit) << c.line;
    }
    EXPECT_EQ(l.nodes_limited, c.nodes_limited) << c.line;
    if (c.nodes_limited) {
      EXPECT_EQ(l.node_limit, c.node_limit) << c.line;
    }
    EXPECT_EQ(l.time_limited, c.time_limited) << c.line;
    EXPECT_NEAR(l.time_soft, c.soft, TOLERANCE) << c.line;
    EXPECT_NEAR(l.time_hard, c.hard, TOLERANCE) << c.line;
    EXPECT_NEAR(l.time_extended, c.extended, TOLERANCE) << c.line;
    EXPECT_FALSE(l.infinite) << c.line;
    EXPECT_FALSE(session.go.search_running) << c.line;
    EXPECT_FALSE(session.go.bestmove_pending) << c.line;
    EXPECT_NE(session.go.search.lines[0].move, MOVE_NONE)
        << c.line << ": the search produced a move";
  }
}

// "Move Overhead" comes off the clock before the allocation, never off a fixed move time.
TEST_F(Go, MoveOverheadComesOffTheClock) {
  const struct {
    const char* overhead;
    const char* line;
    double soft, hard, extended;
  } cases[] = {
      // 59 s left: available 59 x 0.95 - 1 = 55.05.
      {"1000", "go depth 1 wtime 60000", 55.05 / 30, 27.525, 13.7625},
      {"10", "go depth 1 wtime 60000", 55.9905 / 30, 27.99525, 13.997625},
      // Beyond its range the overhead is 5000 ms: 55 s left, available 51.25.
      {"9999", "go depth 1 wtime 60000", 51.25 / 30, 25.625, 12.8125},
      // More overhead than clock leaves nothing.
      {"5000", "go depth 1 wtime 3000", 0, 0, 0},
      {"1000", "go depth 1 movetime 5000 wtime 60000", 25, 5, 5},
  };
  for (const auto& c : cases) {
    option_set_text("Move Overhead", c.overhead);
    parse_go(c.line);
    const std::string label = std::string(c.line) + " with overhead " + c.overhead;
    EXPECT_NEAR(session.go.search.limits.time_soft, c.soft, TOLERANCE) << label;
    EXPECT_NEAR(session.go.search.limits.time_hard, c.hard, TOLERANCE) << label;
    EXPECT_NEAR(session.go.search.limits.time_extended, c.extended, TOLERANCE) << label;
  }
}

TEST_F(Go, SearchmovesTakesEveryRemainingWordBounded) {
  struct searchmoves_case {
    std::string line;
    int size;
  };
  std::string many = "go depth 1 searchmoves";
  for (int i = 0; i < MAX_MOVES + 50; ++i) many += " e2e4";
  const searchmoves_case cases[] = {
      {"go depth 1 searchmoves e2e4 d2d4", 2},
      {"go depth 1 searchmoves e2e4 zz9 d2d4", 3},  // a word that is no move still takes a slot
      {many, MAX_MOVES},
  };
  for (const searchmoves_case& c : cases) {
    parse_go(c.line.c_str());
    EXPECT_TRUE(session.go.search.limits.searchmoves_given) << c.line.substr(0, 40);
    EXPECT_EQ(session.go.search.limits.searchmoves.size, c.size) << c.line.substr(0, 40);
    EXPECT_EQ(session.go.search.limits.searchmoves.moves[0], move_parse("e2e4", session.position));
  }
  parse_go("go depth 1");
  EXPECT_FALSE(session.go.search.limits.searchmoves_given) << "the next go forgets the list";
}

// What parse_go said about the line: its info strings.
std::vector<std::string> info_strings_of_go(const char* line) {
  quiet_output = false;
  ::testing::internal::CaptureStdout();
  parse_go(line);
  const std::string out = ::testing::internal::GetCapturedStdout();
  quiet_output = true;
  std::vector<std::string> said;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("info string parse_go(", 0) == 0) said.push_back(l);
  return said;
}

// A keyword the line ends before is dropped with its message; the rest of the line applies.
TEST_F(Go, MissingArgumentDropsTheKeywordWithAMessage) {
  const struct {
    const char* line;
    const char* dropped;
    bool depth_limited;
    int depth_limit;
    bool time_limited;
    double hard;
  } cases[] = {
      {"go depth 1 movetime", "movetime", true, 1, false, 0},
      {"go movetime 5000 depth 1 wtime", "wtime", true, 1, true, 5},
      {"go wtime 60000 depth 1 btime", "btime", true, 1, true, 28},
      {"go depth 1 winc", "winc", true, 1, false, 0},
      {"go depth 1 binc", "binc", true, 1, false, 0},
      {"go depth 1 movestogo", "movestogo", true, 1, false, 0},
      {"go depth 2 depth", "depth", true, 2, false, 0},  // the earlier depth stands
      {"go depth 1 mate", "mate", true, 1, false, 0},
      {"go mate 1 nodes", "nodes", true, 1, false, 0},
      {"go depth 1 searchmoves", "searchmoves", true, 1, false, 0},
      {"go depth 1 perft", "perft", true, 1, false, 0},  // no perft: the search runs
  };
  for (const auto& c : cases) {
    const std::vector<std::string> said = info_strings_of_go(c.line);
    EXPECT_EQ(said, std::vector<std::string>{std::string("info string parse_go(): missing "
                                                         "argument: ") +
                                             c.dropped + " ignored"})
        << c.line;
    const search_limits_record& l = session.go.search.limits;
    EXPECT_EQ(l.depth_limited, c.depth_limited) << c.line;
    EXPECT_EQ(l.depth_limit, c.depth_limit) << c.line;
    EXPECT_FALSE(l.nodes_limited) << c.line;
    EXPECT_FALSE(l.searchmoves_given) << c.line;
    EXPECT_EQ(l.time_limited, c.time_limited) << c.line;
    EXPECT_NEAR(l.time_hard, c.hard, TOLERANCE) << c.line;
    EXPECT_NE(session.go.search.lines[0].move, MOVE_NONE)
        << c.line << ": the search produced a move";
  }
}

TEST_F(Go, EloOutsideItsRangeReadsAsTheNearestEnd) {
  const struct {
    const char* elo;
    int as;
  } cases[] = {{"500", 1000}, {"-3000", 1000}, {"3000", 2600}, {"99999", 2600}, {"1800", 1800}};
  option_set_text("UCI_LimitStrength", "true");
  for (const auto& c : cases) {
    option_set_text("UCI_Elo", c.elo);
    EXPECT_TRUE(strength_begin(session.position, true, option_int(option_id::uci_elo))) << c.elo;
    const strength_plan expected = strength_plan_for(c.as, session.position);
    EXPECT_EQ(strength.elo, c.as) << c.elo;
    EXPECT_EQ(strength.lines, expected.lines) << c.elo;
    EXPECT_EQ(strength.node_budget, expected.node_budget) << c.elo;
  }
}

TEST_F(Go, StrengthLimitedBestmovePlaysTheChosenLine) {
  // The budget polls within a few hundred nodes: no input may be read here.
  search_set_input_poll(nullptr);
  const char* elos[] = {"2600", "2000", "1000"};
  for (const char* elo : elos) {
    option_set_text("UCI_Elo", elo);
    option_set_text("UCI_LimitStrength", "true");
    board_from_fen(session.position, START_FEN);
    parse_go("go depth 3");
    ASSERT_TRUE(session.go.search.root.strength_limited) << elo;
    EXPECT_EQ(session.go.search.root.pv_lines, strength.lines)
        << elo << ": the plan's lines are searched";
    const int chosen = strength_choice(session.go.search);
    const best_line& played = session.go.search.lines[chosen];
    ASSERT_NE(played.move, MOVE_NONE) << elo;
    EXPECT_EQ(played.bound, BOUND_EXACT) << elo;
    int best = played.value;
    for (int i = 0; i < session.go.search.root.root_move_count; ++i) {
      if (session.go.search.lines[i].bound == BOUND_EXACT &&
          session.go.search.lines[i].depth >= played.depth)
        best = std::max(best, session.go.search.lines[i].value);
    }
    EXPECT_GE(played.value, best - strength.blunder_spread) << elo;
    if (strength.spread == 0) {
      EXPECT_EQ(played.value, best) << "2600 plays the best line";
    }
  }
  option_set_text("UCI_LimitStrength", "false");
  board_from_fen(session.position, START_FEN);
  parse_go("go depth 3");
  EXPECT_FALSE(session.go.search.root.strength_limited);
  EXPECT_FALSE(strength.active) << "off, no plan";
  search_set_input_poll(process_pending_input);
}

}  // namespace
