// The search's pruning and window rules one at a time, each on positions where breaking the rule
// gives a wrong score, a wrong move or a changed node relation: null move in check, the full-depth
// re-search of a reduced move, futility, razoring and move-count pruning at their margins, the
// aspiration windows, draws by repetition and mate distances.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "common/output.h"
#include "search/driver.h"
#include "search/full_search.h"
#include "search/move_rules.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

class SearchRules : public ::testing::Test {
 protected:
  void SetUp() override {
    search_setup_quiet();
    option_set_text("Contempt Factor", "0");
    option_set_text("MultiPV", "1");
    tt_clear();
  }
  void TearDown() override {
    quiet_output = true;
    option_set_text("Contempt Factor", "0");
    search_state_clear(test_search());
  }
};

// A fresh single-node search: empty table and move tables, zeroed counters, no contempt.
void fresh_node_search() {
  search_state_clear(test_search());
  tt_clear();
  ordering_clear();
  search_threads_reset();
  main_thread().check_countdown = INT_MAX;
  draw_value[WHITE] = draw_value[BLACK] = 0;
}

struct node_result {
  int value;
  std::uint64_t nodes;
};

node_result search_node(board& b, int alpha, int beta, int depth, int height, int node_type,
                        bool null_allowed) {
  move pv[HEIGHT_MAX];
  const int value =
      full_search(main_thread(), b, alpha, beta, depth, height, pv, node_type, null_allowed);
  return {value, main_thread().nodes.load()};
}

// ---------------------------------------------------------------------------------------------
// Null move: a side in check may not pass. The table's static value of an in-check node is the
// value the pruning conditions read, so a planted high one invites the null move; with or
// without permission the node must then search exactly the same tree to the same value.

struct in_check_case {
  const char* label;
  const char* fen;
  int depth;
  bool mated;  // else: the check wins material and the node fails low
};

TEST_F(SearchRules, NullMoveIsNeverTriedInCheck) {
  constexpr int PLANTED_EVAL = 1000;  // far above beta: every null-move margin is met
  constexpr int BETA = 0;
  constexpr int HEIGHT = 3;
  const in_check_case cases[] = {
      // Back-rank mate: Black has three pawns and a knight for the rook, but no move.
      {"mated, shallow", "R5k1/5ppp/8/8/8/8/8/n5K1 b - - 0 1", 3, true},
      {"mated, verified depth", "R5k1/5ppp/8/8/8/8/8/n5K1 b - - 0 1", 7, true},
      // Ne7+ forks king and queen: the king steps away and Nxc6 wins the queen.
      {"knight fork", "6k1/4N1pp/2q5/8/8/8/5PPP/6K1 b - - 0 1", 4, false},
      {"knight fork, verified depth", "6k1/4N1pp/2q5/8/8/8/5PPP/6K1 b - - 0 1", 7, false},
  };
  for (const in_check_case& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    ASSERT_TRUE(in_check(b)) << c.label << ": test data";
    ASSERT_EQ(is_checkmate(b), c.mated) << c.label << ": test data";
    node_result results[2];
    for (int allowed = 0; allowed < 2; ++allowed) {
      fresh_node_search();
      tt_store(b.key, MOVE_NONE, 0, TT_MIN_NONE, TT_MAX_NONE, PLANTED_EVAL);
      results[allowed] = search_node(b, BETA - 1, BETA, c.depth, HEIGHT, CUT_NODE, allowed == 1);
    }
    const node_result& with_null = results[1];
    if (c.mated) {
      EXPECT_EQ(with_null.value, HEIGHT - VALUE_MATE) << c.label << ": mated here";
    } else {
      EXPECT_LT(with_null.value, BETA) << c.label << ": the queen is lost";
    }
    EXPECT_EQ(with_null.value, results[0].value) << c.label;
    EXPECT_EQ(with_null.nodes, results[0].nodes) << c.label << ": the same tree";
  }
}

// ---------------------------------------------------------------------------------------------
// Late-move reductions: a reduced move that beats alpha is searched again at full depth before
// the node trusts it. Trusting the shallow result lets a quiet reply "refute" the right move, and
// the positions below are then misjudged at this depth.

struct best_at_depth_case {
  const char* label;
  const char* fen;
  int depth;
  const char* best_move;
  int value;
};

TEST_F(SearchRules, ReducedMovesThatFailHighAreSearchedAgainAtFullDepth) {
  constexpr int DRAW = 0;
  const best_at_depth_case cases[] = {
      // 1...Bd6 threatens Qh2#: 2.Bf4 Qxf4 3.Kg2 Qg3+ 4.Kh1 Qh2#, mate in four.
      {"bishop and queen on the long diagonal",
       "r1br4/p2k1p2/2p4p/1pb1q1P1/P2p2P1/4B3/RPP2N2/5R1K b - - 0 1", 6, "c5d6",
       VALUE_MATE + 1 - 2 * 4},
      // Only 1...Ke8 holds: after 1...Kf7 2.Kd5 or 1...Ke7 2.Ke5 the white king takes the
      // opposition and reaches d6, e6 or f6 in front of its pawn.
      {"king and pawn against king", "5k2/8/8/8/3KP3/8/8/8 b - - 0 1", 6, "f8e8", DRAW},
  };
  for (const best_at_depth_case& c : cases) {
    tt_clear();
    search_fixed_depth(c.fen, c.depth);
    EXPECT_EQ(test_search().lines[0].move, move_parse(c.best_move, searched_position())) << c.label;
    EXPECT_EQ(test_search().lines[0].value, c.value) << c.label;
  }
}

// ---------------------------------------------------------------------------------------------
// Shallow pruning, at a non-PV node whose static value is planted in the table: futility,
// razoring and move-count pruning each at the edge of its margin. White has eleven quiet moves,
// none giving check, and no reply captures or checks: a searched move costs its child one node.

constexpr const char* QUIET_PAWN_DOWN = "7k/ppp4p/8/8/8/8/1PP3P1/4K3 w - - 0 1";
constexpr int QUIET_MOVES = 11;

node_result planted_node_search(int planted, int alpha, int depth, bool null_allowed) {
  board b;
  board_from_fen(b, QUIET_PAWN_DOWN);
  fresh_node_search();
  tt_store(b.key, MOVE_NONE, 0, TT_MIN_NONE, TT_MAX_NONE, planted);
  return search_node(b, alpha, alpha + 1, depth, 2, CUT_NODE, null_allowed);
}

struct margin_case {
  int depth;
  int margin;
};

// A quiet move is futile once the static value plus the depth's margin does not pass alpha: every
// move is then skipped and the node returns that bound without a child.
TEST_F(SearchRules, QuietMovesAreFutileOnceTheMarginDoesNotReachAlpha) {
  constexpr int S = 0;
  for (const margin_case& c : {margin_case{1, 110}, {2, 310}, {3, 610}}) {
    const node_result pruned = planted_node_search(S, S + c.margin, c.depth, true);
    EXPECT_EQ(pruned.value, S + c.margin) << "depth " << c.depth;
    EXPECT_EQ(pruned.nodes, 1u) << "depth " << c.depth;
    const node_result searched = planted_node_search(S, S + c.margin - 1, c.depth, true);
    EXPECT_GT(searched.nodes, 1u) << "depth " << c.depth << ": a move one short is searched";
  }
}

// Razoring: with the static value plus the depth's margin below beta, the quiescence search
// alone (one more node) decides a node that fails low there; at the margin itself it does not.
// Pawn down, the side to move fails low in the quiescence search at the planted value.
TEST_F(SearchRules, RazoringTakesTheQuiescenceValueOnlyBelowItsMargin) {
  constexpr int S = 0;
  constexpr std::uint64_t RAZORED_NODES = 2;  // the node and its quiescence search
  for (const margin_case& c : {margin_case{1, 210}, {2, 410}, {3, 610}}) {
    const node_result razored = planted_node_search(S, S + c.margin, c.depth, false);
    EXPECT_EQ(razored.nodes, RAZORED_NODES) << "depth " << c.depth;
    EXPECT_LE(razored.value, S) << "depth " << c.depth;
    const node_result kept = planted_node_search(S, S + c.margin - 1, c.depth, false);
    EXPECT_NE(kept.nodes, RAZORED_NODES) << "depth " << c.depth << ": beta at the margin";
  }
}

// Below depth 3 the quiet moves after the first 2 * depth + 5 are not searched, however high the
// static value: at depth 1 seven of the eleven moves have a child.
TEST_F(SearchRules, MoveCountPruningSearchesTheFirstSevenQuietMovesAtDepthOne) {
  constexpr int S = 2000, ALPHA = 1000;  // no move is futile, and every one fails low
  constexpr int SEARCHED = 2 * 1 + 5;
  static_assert(SEARCHED < QUIET_MOVES);
  const node_result r = planted_node_search(S, ALPHA, 1, false);
  EXPECT_LE(r.value, ALPHA);
  EXPECT_EQ(r.nodes, 1u + SEARCHED);
}

// ---------------------------------------------------------------------------------------------
// Draws by repetition: perpetual check saves a side that is a queen and two rooks down. Qe8+
// Kh7 Qh5+ Kg8 repeats the position; any other move is mated (...Rb1+ or ...Qb1+).

// Without the repetition the checks would run on until the fifty-move rule, a hundred plies on.
TEST_F(SearchRules, PerpetualCheckScoresTheDrawValue) {
  constexpr int FIFTY_MOVE_PLIES = 100;
  const char* fen = "6k1/6p1/8/7Q/8/1q6/rr4PP/7K w - - 0 1";
  const char* contempts[] = {"0", "25"};
  for (const char* contempt : contempts) {
    option_set_text("Contempt Factor", contempt);
    tt_clear();
    search_fixed_depth(fen, 8);
    EXPECT_EQ(test_search().lines[0].move, move_parse("h5e8", searched_position())) << contempt;
    EXPECT_EQ(test_search().lines[0].value, std::stoi(contempt)) << contempt << ": the draw value";
    EXPECT_LT(search_max_height(), FIFTY_MOVE_PLIES) << contempt << ": drawn at the repetition";
  }
}

// ---------------------------------------------------------------------------------------------
// Mate-distance pruning: at height h no score is better than mate on the next ply (30000-1-h)
// and none worse than being mated two plies on (h+2-30000), or h-30000 when mated already.

struct mate_window_case {
  const char* label;
  bool mated;
  int height;
  int alpha, beta;
  bool cut;
  int alpha_after, beta_after, value;  // window after the call, or the cut value
};

TEST_F(SearchRules, MateDistanceNarrowsTheWindowAndCutsWhenItCloses) {
  board quiet;
  board_from_fen(quiet, START_FEN);
  board mated;
  board_from_fen(mated, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  const mate_window_case cases[] = {
      {"full window, height 5", false, 5, -VALUE_MATE, VALUE_MATE, false, -29993, 29994, 0},
      {"full window, mated, height 5", true, 5, -VALUE_MATE, VALUE_MATE, false, -29995, 29994, 0},
      {"ordinary window untouched", false, 5, -100, 100, false, -100, 100, 0},
      {"alpha at the best mate", false, 5, 29994, VALUE_MATE, true, 0, 0, 29994},
      {"alpha one short of it", false, 5, 29993, VALUE_MATE, false, 29993, 29994, 0},
      {"beta at the worst mate", false, 5, -VALUE_MATE, -29993, true, 0, 0, -29993},
      {"beta one above it", false, 5, -VALUE_MATE, -29992, false, -29993, -29992, 0},
      {"mated, beta above the mate", true, 5, -VALUE_MATE, -29993, false, -29995, -29993, 0},
      {"mated, beta at the mate", true, 5, -VALUE_MATE, -29995, true, 0, 0, -29995},
      {"height 1", false, 1, 29998, VALUE_MATE, true, 0, 0, 29998},
      {"height 20", false, 20, 29979, 29990, true, 0, 0, 29979},
      {"height 20, below", false, 20, 29978, 29990, false, 29978, 29979, 0},
  };
  for (const mate_window_case& c : cases) {
    board& b = c.mated ? mated : quiet;
    int alpha = c.alpha, beta = c.beta, value = 0;
    const bool cut = mate_distance_cut(b, c.height, alpha, beta, value);
    EXPECT_EQ(cut, c.cut) << c.label;
    if (c.cut) {
      EXPECT_EQ(value, c.value) << c.label;
    } else {
      EXPECT_EQ(alpha, c.alpha_after) << c.label;
      EXPECT_EQ(beta, c.beta_after) << c.label;
    }
  }
}

// Once a mate in one is known at the root (alpha = 30000-1), a sibling's reply node at height 1
// cannot change it: the node returns at entry without searching a single child.
TEST_F(SearchRules, MateDistanceClosesNodesThatCannotImproveAKnownMate) {
  const char* fen = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";  // Rd8# is mate in one
  board b;
  board_from_fen(b, fen);
  move_list moves;
  generate_legal_moves(moves, b);
  const move mate = move_parse("d1d8", b);
  for (int i = 0; i < moves.size; ++i) {
    const move m = moves.moves[i];
    if (m == mate) continue;
    undo_info undo;
    make_move(b, m, undo);
    fresh_node_search();
    const node_result closed = search_node(b, -VALUE_MATE, 1 - VALUE_MATE, 6, 1, CUT_NODE, true);
    EXPECT_EQ(closed.value, 3 - VALUE_MATE) << i << ": the bound the window allows";
    EXPECT_EQ(closed.nodes, 1U) << i << ": no child searched";
    unmake_move(b, m, undo);
  }
  // With the known mate the whole search stays small: every later iteration searches each
  // root move once and the mating line.
  search_fixed_depth(fen, 9);
  const std::uint64_t nodes_9 = total_nodes();
  search_fixed_depth(fen, 5);
  const std::uint64_t nodes_5 = total_nodes();
  EXPECT_EQ(test_search().lines[0].value, VALUE_MATE - 1);
  EXPECT_LT(nodes_9, 2 * nodes_5) << "four more iterations cost less than the first five";
}

// ---------------------------------------------------------------------------------------------
// Aspiration windows: from depth 4 the root is searched in last value +-12; each fail high
// doubles the step added to beta, each fail low the step taken from alpha (both steps restart
// at 12 when the failing move changes); a value past +-15000 (a mate or a won ending) is
// re-searched with the full window, and after such an iteration no window is set at all. Replayed
// here on the root lines of whole searches: every bound line must lie beyond the window the rule
// gives.

constexpr int ASPIRATION_START = 12;
constexpr int ASPIRATION_FROM_DEPTH = 4;
constexpr int WON_LIMIT = 15000;

enum line_bound { EXACT, LOWER, UPPER };

struct root_report {
  int depth;
  int value;
  line_bound bound;
  std::string move;  // first move of the line
};

int value_of_score(const std::string& kind, int shown) {
  if (kind == "cp") return shown;
  return shown > 0 ? VALUE_MATE + 1 - 2 * shown : -VALUE_MATE - 2 * shown;
}

// The "info multipv 1" lines of a fixed-depth search, in order.
std::vector<root_report> root_reports(const char* fen, int depth) {
  quiet_output = false;
  ::testing::internal::CaptureStdout();
  search_fixed_depth(fen, depth);
  const std::string out = ::testing::internal::GetCapturedStdout();
  quiet_output = true;
  std::vector<root_report> reports;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("info multipv 1 ", 0) != 0) continue;
    std::istringstream words(line);
    std::string word, kind;
    root_report r{0, 0, EXACT, ""};
    int shown = 0;
    while (words >> word) {
      if (word == "depth") words >> r.depth;
      if (word == "score") words >> kind >> shown;
      if (word == "lowerbound") r.bound = LOWER;
      if (word == "upperbound") r.bound = UPPER;
      if (word == "pv") words >> r.move;
    }
    r.value = value_of_score(kind, shown);
    reports.push_back(r);
  }
  return reports;
}

struct window_replay {
  int longest_fail_high_run = 0;
  int longest_fail_low_run = 0;
  int full_window_re_searches = 0;
  int step_restarts = 0;
  // Windowless iterations after a won (lost) value whose result moved by more than a step.
  int windowless_after_won = 0;
  int windowless_after_lost = 0;
};

// Checks one iteration's lines against the windows the rule gives after last_value.
void replay_iteration(const std::vector<root_report>& lines, int last_value, const char* fen,
                      window_replay& seen) {
  int alpha = -VALUE_MATE, beta = VALUE_MATE;
  const bool windowed = lines.front().depth >= ASPIRATION_FROM_DEPTH && last_value >= -WON_LIMIT &&
                        last_value <= WON_LIMIT;
  if (lines.front().depth >= ASPIRATION_FROM_DEPTH && !windowed) {
    const int moved = lines.back().value - last_value;
    if (moved > ASPIRATION_START || moved < -ASPIRATION_START) {
      if (last_value > WON_LIMIT) ++seen.windowless_after_won;
      if (last_value < -WON_LIMIT) ++seen.windowless_after_lost;
    }
  }
  if (windowed) {
    alpha = last_value - ASPIRATION_START;
    beta = last_value + ASPIRATION_START;
  }
  int step_low = ASPIRATION_START, step_high = ASPIRATION_START;
  int run = 0;
  line_bound run_bound = EXACT;
  std::string failing_move;
  for (const root_report& r : lines) {
    const std::string where = std::string(fen) + " depth " + std::to_string(r.depth) + " " +
                              std::to_string(r.value) + " " + r.move;
    if (r.bound == EXACT) {
      EXPECT_GT(r.value, alpha) << where;
      EXPECT_LT(r.value, beta) << where;
      continue;
    }
    if (r.bound == LOWER) {
      EXPECT_GE(r.value, beta) << where << ": a fail high of window beta " << beta;
    } else {
      EXPECT_LE(r.value, alpha) << where << ": a fail low of window alpha " << alpha;
    }
    run = r.bound == run_bound ? run + 1 : 1;
    run_bound = r.bound;
    if (r.bound == LOWER && run > seen.longest_fail_high_run) seen.longest_fail_high_run = run;
    if (r.bound == UPPER && run > seen.longest_fail_low_run) seen.longest_fail_low_run = run;
    if (r.value > WON_LIMIT || r.value < -WON_LIMIT) {
      alpha = -VALUE_MATE;
      beta = VALUE_MATE;
      ++seen.full_window_re_searches;
      continue;
    }
    if (!failing_move.empty() && r.move != failing_move) {
      step_low = step_high = ASPIRATION_START;
      ++seen.step_restarts;
    }
    failing_move = r.move;
    if (r.bound == LOWER) {
      step_high *= 2;
      beta += step_high;
    } else {
      step_low *= 2;
      alpha -= step_low;
    }
  }
}

TEST_F(SearchRules, AspirationWindowsDoubleTheirStepAndOpenFullyPastWonValues) {
  struct search_case {
    const char* fen;
    int depth;
  };
  const search_case cases[] = {
      // ...Qf6 leads to mate in four; the score climbs by hundreds per iteration before it.
      {"r2qk3/2pp1p2/bp2r2b/Q2K2pp/1PN3n1/8/PNP1B2P/R1B4R b q - 0 1", 6},
      // Rg3 wins material: a jump of 90 at depth 4, later a small fail low.
      {"5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", 8},
      // Nd5 looks better at depth 5 than it is: consecutive fail lows at depth 7.
      {"r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1", 9},
      // At depth 4 ...g4, attacking the knight, overtakes ...c5 while the window widens.
      {"r1bq2rk/p6p/1pp1pb1Q/5ppP/3P4/2PB1NP1/PP3P2/2K1R1R1 b - - 0 1", 5},
      // Queen against bare king, four plies from the fifty-move draw: won values to depth 3,
      // then the draw, for the winning and for the losing side to move.
      {"8/8/8/3k4/8/2Q5/8/4K3 w - - 96 120", 5},
      {"8/8/8/3k4/8/2Q5/8/4K3 b - - 96 120", 5},
  };
  window_replay seen;
  for (const search_case& c : cases) {
    tt_clear();
    const std::vector<root_report> reports = root_reports(c.fen, c.depth);
    ASSERT_FALSE(reports.empty()) << c.fen;
    int last_value = 0;
    for (int depth = 1; depth <= c.depth; ++depth) {
      std::vector<root_report> iteration;
      for (const root_report& r : reports)
        if (r.depth == depth) iteration.push_back(r);
      ASSERT_FALSE(iteration.empty()) << c.fen << " depth " << depth;
      EXPECT_EQ(iteration.back().bound, EXACT) << c.fen << " depth " << depth << " ends exact";
      replay_iteration(iteration, last_value, c.fen, seen);
      last_value = iteration.back().value;
    }
  }
  // The positions exercise every part of the rule.
  EXPECT_GE(seen.longest_fail_high_run, 4);
  EXPECT_GE(seen.longest_fail_low_run, 2);
  EXPECT_GE(seen.full_window_re_searches, 1);
  EXPECT_GE(seen.step_restarts, 1);
  EXPECT_GE(seen.windowless_after_won, 1);
  EXPECT_GE(seen.windowless_after_lost, 1);
}

}  // namespace
