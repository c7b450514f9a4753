// Search driver: mate distances, the line table sort, root ordering, the stored PV, and whole
// searches (several lines, restricted roots, one reply, no reply).
#include "search/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

// Each test starts with one line, no strength limit, an empty transposition table and a cleared
// search state. TearDown sets MultiPV back to 1 because options outlive the fixture and one test
// raises it.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    search_setup_quiet();
    option_set_text("MultiPV", "1");
    option_set_text("UCI_LimitStrength", "false");
    tt_clear();
    search_state_clear(test_search());
  }
  void TearDown() override {
    option_set_text("MultiPV", "1");
    search_state_clear(test_search());
  }
};

// Scores count plies from 30000, distances count moves. A winning score rounds up: 29997 is 3
// plies away, so mate in 2. A losing one rounds down: -29997 gives -1. From 256 plies on, as with
// 29744, a score is no mate score and gives 0, as does -30000, where the mate is already on the
// board.
TEST_F(Driver, MateDistance) {
  struct mate_case {
    int value, distance;
  };
  const mate_case cases[] = {{29999, 1},   {29998, 1},   {29997, 2},  {29996, 2},     {29745, 128},
                             {29744, 0},   {0, 0},       {-29744, 0}, {-29745, -127}, {-29998, -1},
                             {-29996, -2}, {-29997, -1}, {-30000, 0}};
  for (const mate_case& c : cases) EXPECT_EQ(mate_distance(c.value), c.distance) << c.value;
}

struct line_record {
  int move, value, depth;
};

// Rows go in from slot 0, and root_move_count tells the sort how many there are. Slots past the
// last row keep what an earlier case left in them.
void fill_lines(const std::vector<line_record>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    test_search().lines[i].move = lines[i].move;
    test_search().lines[i].value = lines[i].value;
    test_search().lines[i].depth = lines[i].depth;
    test_search().lines[i].bound = BOUND_EXACT;
  }
  test_search().root.root_move_count = static_cast<int>(lines.size());
}

TEST_F(Driver, LineSortKeepsTheRunningIterationAheadAndTiesInPlace) {
  struct sort_case {
    const char* label;
    std::vector<line_record> lines;
    bool swap_first;
    std::vector<int> order;  // moves after the sort
  };
  // Depth outranks value: in the third case 20 and 10 at depth 6 stay ahead of 30 at depth 5, and
  // value decides only within depth 6. With swap_first the tie between moves 1 and 2 comes out as
  // 2, 1 instead of keeping its order.
  const sort_case cases[] = {
      {"by value", {{1, 10, 5}, {2, 30, 5}, {3, 20, 5}}, false, {2, 3, 1}},
      {"ties keep their order", {{1, 10, 5}, {2, 10, 5}, {3, 10, 5}}, false, {1, 2, 3}},
      {"deeper lines stay ahead", {{1, 10, 6}, {3, 20, 6}, {2, 30, 5}}, false, {3, 1, 2}},
      {"a shallower line does not pass", {{1, 10, 6}, {2, 30, 5}}, false, {1, 2}},
      {"swap first", {{1, 10, 5}, {2, 10, 5}, {3, 5, 5}}, true, {2, 1, 3}},
      {"single line", {{7, -50, 1}}, false, {7}},
  };
  for (const sort_case& c : cases) {
    fill_lines(c.lines);
    best_lines_sort(test_search(), c.swap_first);
    for (std::size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(test_search().lines[i].move, c.order[i]) << c.label << ", slot " << i;
    // The sort itself has to mark the slot after the last row. The two-row case shows it: slot 2
    // still holds a row of the three-row case before it until the sort overwrites it.
    const best_line& sentinel = test_search().lines[c.lines.size()];
    EXPECT_EQ(sentinel.value, VALUE_LINE_EMPTY) << c.label;
    EXPECT_EQ(sentinel.depth, DEPTH_LINE_EMPTY) << c.label;
  }
}

TEST_F(Driver, RootOrderIsTableMoveThenCapturesThenSquareOrder) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
  board b;
  board_from_fen(b, fen);
  move_list list;
  generate_legal_moves(list, b);
  ordering_clear();
  root_order(list, b);
  // Without a table move or history: a capture first, the quiet moves by origin, destination.
  EXPECT_NE(b.squares[move_to(list.moves[0])], EMPTY) << "a winning capture leads";
  int previous = -1;
  for (int j = 0; j < list.size; ++j) {
    const move m = list.moves[j];
    if (b.squares[move_to(m)] != EMPTY) continue;
    // The low twelve bits hold the origin above the destination, so comparing them compares
    // origins first. Multiplying by 4 makes room for the next two bits, which then only separate
    // moves between the same two squares.
    const int key = (m & 0x0FFF) * 4 + ((m >> 12) & 3);
    EXPECT_LT(previous, key) << "quiet moves by origin, then destination";
    previous = key;
  }
  // A table move goes first.
  const move quiet = list.moves[list.size - 1];
  // The move now last is stored as the table move. Nothing else changes between the two calls of
  // root_order, so only the table entry can bring it to slot 0.
  tt_store(b.key, quiet, 5, -100, 100, 0);
  root_order(list, b);
  EXPECT_EQ(list.moves[0], quiet);
}

TEST_F(Driver, StoredPrincipalVariationGuidesEveryPosition) {
  board b;
  board_from_fen(b, START_FEN);
  const char* texts[] = {"e2e4", "e7e5", "g1f3", "b8c6"};
  // store_pv_in_tt is given no length, so the zero entries after the fourth move have to end the
  // line.
  std::uint16_t pv[8] = {};
  // Each move is parsed in the position it is played from, so the line is walked on a copy while b
  // stays at the start for store_pv_in_tt.
  board walk = b;
  for (int i = 0; i < 4; ++i) {
    pv[i] = move_parse(texts[i], walk);
    undo_info undo;
    make_move(walk, pv[i], undo);
  }
  tt_clear();
  const hash_key before = b.key;
  store_pv_in_tt(pv, b);
  EXPECT_EQ(b.key, before) << "the board is restored";
  walk = b;
  for (int i = 0; i < 4; ++i) {
    tt_hit e;
    // The table was cleared just before the store, so a hit here comes from store_pv_in_tt. The
    // entry suggests a move without claiming a score.
    ASSERT_TRUE(tt_probe(walk.key, e)) << "position " << i;
    EXPECT_EQ(e.best_move, pv[i]) << "position " << i;
    EXPECT_EQ(e.min_value, TT_MIN_NONE) << "no value information";
    EXPECT_EQ(e.max_value, TT_MAX_NONE) << "no value information";
    undo_info undo;
    make_move(walk, pv[i], undo);
  }
}

TEST_F(Driver, SeveralLinesAreSearchedAndSorted) {
  struct multipv_case {
    const char* fen;
    const char* multipv;
    int lines;
  };
  const multipv_case cases[] = {
      {START_FEN, "3", 3},
      {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", "3", 1},  // one legal move
      {"k7/8/8/8/8/8/PP6/K7 w - - 0 1", "3", 3},
      {"7k/8/8/8/8/8/8/K5R1 w - - 0 1", "5", 5},
  };
  // MultiPV is capped by the number of legal moves: the king that can only take on b2 gives one
  // line though three are asked for. That search still reaches depth 4, the depth at which a
  // single reply ends it.
  for (const multipv_case& c : cases) {
    option_set_text("MultiPV", c.multipv);
    search_fixed_depth(c.fen, 4);
    for (int i = 0; i < c.lines; ++i) {
      EXPECT_NE(test_search().lines[i].move, MOVE_NONE) << c.fen << " line " << i;
      EXPECT_EQ(test_search().lines[i].bound, BOUND_EXACT) << c.fen << " line " << i;
      EXPECT_EQ(test_search().lines[i].depth, 4) << c.fen << " line " << i;
      if (i > 0) {
        EXPECT_LE(test_search().lines[i].value, test_search().lines[i - 1].value)
            << c.fen << " line " << i;
      }
    }
    for (int i = 0; i < c.lines; ++i)
      for (int j = i + 1; j < c.lines; ++j)
        EXPECT_NE(test_search().lines[i].move, test_search().lines[j].move)
            << c.fen << ": distinct lines";
  }
}

TEST_F(Driver, SearchmovesRestrictsTheRoot) {
  board b;
  board_from_fen(b, START_FEN);
  const char* allowed[] = {"a2a3", "h2h3"};
  search_state_clear(test_search());
  board& position = searched_position();
  board_from_fen(position, START_FEN);
  test_search().limits.depth_limited = true;
  test_search().limits.depth_limit = 1;  // one pass: the last root move is the one extra
  test_search().limits.searchmoves_given = true;
  test_search().limits.searchmoves.size = 0;
  for (const char* text : allowed)
    test_search().limits.searchmoves.moves[test_search().limits.searchmoves.size++] =
        move_parse(text, b);
  main_thread().check_countdown = INT_MAX;
  search_start(test_search(), position, NOTATION_STANDARD);
  // Only the listed moves and the last root move are searched in a pass.
  int searched_outside = 0;
  // Rows without a move are unused. The two counts together give three searched moves: a2a3, h2h3
  // and one that is not listed.
  for (int i = 0; i < BEST_LINES_SIZE; ++i) {
    const int m = test_search().lines[i].move;
    if (m == MOVE_NONE) continue;
    if (!move_in_list(test_search().limits.searchmoves, static_cast<move>(m))) ++searched_outside;
  }
  EXPECT_EQ(searched_outside, 1);
  int searched_inside = 0;
  for (int i = 0; i < BEST_LINES_SIZE; ++i)
    searched_inside += test_search().lines[i].move != MOVE_NONE &&
                       move_in_list(test_search().limits.searchmoves,
                                    static_cast<move>(test_search().lines[i].move));
  EXPECT_EQ(searched_inside, 2);
}

TEST_F(Driver, FewLegalMovesEndTheSearchEarly) {
  struct reply_case {
    const char* fen;
    int requested_depth;
    int depth;
    int value;
    bool has_move;
  };
  // The value column is compared only in the rows without a move, so the 0 of the first row says
  // nothing about that position. A mated root scores the full -VALUE_MATE, as there are no plies
  // to take off.
  const reply_case cases[] = {
      {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", 12, 4, 0, true},                // one reply: depth 4
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 5, 0, 0, false},               // stalemate
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 5, 0, -VALUE_MATE, false},  // mated
  };
  for (const reply_case& c : cases) {
    search_fixed_depth(c.fen, c.requested_depth);
    EXPECT_EQ(test_search().lines[0].depth, c.depth) << c.fen;
    EXPECT_EQ(test_search().lines[0].move != MOVE_NONE, c.has_move) << c.fen;
    if (!c.has_move) {
      EXPECT_EQ(test_search().lines[0].value, c.value) << c.fen;
    }
  }
}

TEST_F(Driver, EasyMoveAndScoreStateAfterASearch) {
  // Winning the queen for nothing: the first iteration sees one move far ahead of the rest.
  search_fixed_depth("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 3);
  EXPECT_EQ(test_search().lines[0].move, move_parse("d1d5", searched_position()));
  // easy_move lets iteration_limits end the search at a fifth of the soft time, so it must mean
  // that one move is far ahead. Here the rook takes an undefended queen.
  EXPECT_TRUE(test_search().root.easy_move);
  EXPECT_TRUE(test_search().root.can_stop);
}

}  // namespace
