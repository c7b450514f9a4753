// Full search: mates found at their distance, draw scores, extensions, the reduction table and
// the drawn-ending recogniser.
#include "search/full_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "search/driver.h"
#include "search/move_rules.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

// As wide as the mate score. The tests call full_search at heights 1 to 3, so even a mated score,
// -29999 at the lowest, lies inside the window and comes back exact.
constexpr int WINDOW = 30000;

// Independent check of a mate distance: can the side to move force mate within n moves?
bool forced_mate(board& b, int n) {
  move_list moves;
  generate_legal_moves(moves, b);
  for (int i = 0; i < moves.size; ++i) {
    undo_info undo;
    make_move(b, moves.moves[i], undo);
    move_list replies;
    generate_legal_moves(replies, b);
    // Having no reply without being in check is stalemate, which must not count as mate.
    bool mates = replies.size == 0 && in_check(b);
    if (!mates && n > 1 && replies.size > 0) {
      // The move now counts as mating until a reply escapes, and the loop ends at the first one
      // that does. Each pair of moves lowers n by one, and at n = 1 only an immediate mate counts.
      mates = true;
      for (int j = 0; j < replies.size && mates; ++j) {
        undo_info reply_undo;
        make_move(b, replies.moves[j], reply_undo);
        mates = forced_mate(b, n - 1);
        unmake_move(b, replies.moves[j], reply_undo);
      }
    }
    // The move is taken back before the return, so the caller gets its board unchanged whether or
    // not a mate was found.
    unmake_move(b, moves.moves[i], undo);
    if (mates) return true;
  }
  return false;
}

// Plays the line on its own copy of the board, so the caller's position stays as it was. The line
// must end with MOVE_NONE. An illegal move fails it, and an empty line passes only if the position
// is already mate.
bool line_ends_in_mate(board b, const std::uint16_t* pv) {
  for (int i = 0; pv[i] != MOVE_NONE; ++i) {
    move_list legal;
    generate_legal_moves(legal, b);
    if (!move_in_list(legal, pv[i])) return false;
    undo_info undo;
    make_move(b, pv[i], undo);
  }
  return is_checkmate(b);
}

// With contempt at 0 a draw is worth 0. It is reset afterwards because one test changes the
// option.
class FullSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    search_setup_quiet();
    option_set_text("Contempt Factor", "0");
    tt_clear();
  }
  void TearDown() override {
    option_set_text("Contempt Factor", "0");
    search_state_clear(test_search());
  }
};

struct mate_case {
  const char* fen;
  int moves;  // mate in this many moves, no fewer
};

TEST_F(FullSearch, FindsMatesAtTheirDistance) {
  const mate_case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1}, {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1},
      {"7k/8/8/8/8/8/1R6/R6K w - - 0 1", 2},        {"r6k/1r6/8/8/8/8/8/7K b - - 0 1", 2},
      {"6k1/8/8/5K2/8/8/8/R7 w - - 0 1", 3},        {"3k4/8/8/3K4/8/8/8/7R w - - 0 1", 3},
      {"6k1/8/5K2/8/8/8/8/R7 w - - 0 1", 2},        {"1k6/8/1K6/8/8/8/8/7R w - - 0 1", 1},
  };
  for (const mate_case& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    ASSERT_TRUE(forced_mate(b, c.moves)) << c.fen << ": test data";
    // forced_mate looks for an immediate mate whatever n is, so forced_mate(b, 0) would still find
    // a mate in one. That distance has nothing shorter to rule out.
    if (c.moves > 1) {
      ASSERT_FALSE(forced_mate(b, c.moves - 1)) << c.fen << ": test data";
    }
    // A mate in n moves takes 2n - 1 plies, and the search gets two more. For n = 3 that is 5
    // plies at depth 7, with a score of 30000 - 5 = 29995.
    search_fixed_depth(c.fen, 2 * c.moves + 1);
    const best_line& best = test_search().lines[0];
    EXPECT_EQ(best.value, VALUE_MATE - (2 * c.moves - 1)) << c.fen;
    EXPECT_EQ(mate_distance(best.value), c.moves) << c.fen;
    EXPECT_EQ(best.bound, BOUND_EXACT) << c.fen;
    EXPECT_TRUE(line_ends_in_mate(b, best.pv)) << c.fen << ": the PV delivers the mate";
  }
}

TEST_F(FullSearch, MatedSideScoresItsDistance) {
  // Black to move is mated in one whatever it plays (back rank): -(30000 - 2).
  const char* fen = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
  board b;
  board_from_fen(b, fen);
  const move mate = move_parse("d1d8", b);
  undo_info undo;
  make_move(b, mate, undo);
  move pv[HEIGHT_MAX];
  // No driver runs before this direct call, so the draw scores are set by hand. The node is at
  // height 1 with its side to move already checkmated, which gives 1 - 30000 = -29999.
  draw_value[WHITE] = draw_value[BLACK] = 0;
  EXPECT_EQ(full_search(main_thread(), b, -WINDOW, WINDOW, 3, 1, pv, PV_NODE, true),
            1 - VALUE_MATE);
}

struct draw_case {
  const char* label;
  const char* fen;
  const char* moves;
  int contempt;
  int expected_for_white_root;  // draw_value of the side to move at the node
  bool draw;
};

TEST_F(FullSearch, RepetitionAndFiftyMoveRuleScoreTheDrawValue) {
  // One earlier occurrence is enough for a draw. Four knight moves bring back the start position
  // with White to move, which scores 20. A fifth brings back the position after g1f3 with Black to
  // move, which scores -20. In the last row the 0 is not compared.
  const draw_case cases[] = {
      {"repetition 4 plies back", START_FEN, "g1f3 g8f6 f3g1 f6g8", 20, 20, true},
      {"repetition, black to move", START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3", 20, -20, true},
      {"repetition, negative contempt", START_FEN, "g1f3 g8f6 f3g1 f6g8", -35, -35, true},
      {"fifty moves", "4k3/8/8/8/8/8/3Q4/4K3 w - - 100 80", "", 20, 20, true},
      {"no repetition yet", START_FEN, "g1f3 g8f6 f3g1", 20, 0, false},
  };
  for (const draw_case& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    std::string moves = c.moves;
    std::size_t start = 0;
    while (start < moves.size()) {
      std::size_t end = moves.find(' ', start);
      if (end == std::string::npos) end = moves.size();
      undo_info undo;
      make_move(b, move_parse(moves.substr(start, end - start).c_str(), b), undo);
      start = end + 1;
    }
    // As the driver sets it with White to move at the test_search().root.
    draw_value[WHITE] = c.contempt;
    draw_value[BLACK] = -c.contempt;
    // The rows pass through the same positions, so table entries left by one row could answer for
    // the next.
    search_threads_reset();
    tt_clear();
    move pv[HEIGHT_MAX];
    const int v = full_search(main_thread(), b, -WINDOW, WINDOW, 2, 2, pv, PV_NODE, true);
    if (c.draw) {
      EXPECT_EQ(v, c.expected_for_white_root) << c.label;
      EXPECT_EQ(pv[0], MOVE_NONE) << c.label << ": a draw has no line";
    } else {
      EXPECT_NE(pv[0], MOVE_NONE) << c.label << ": searched normally";
    }
  }
}

TEST_F(FullSearch, MateAtFiftyAndStalemateIgnoreContempt) {
  draw_value[WHITE] = 20;
  draw_value[BLACK] = -20;
  move pv[HEIGHT_MAX];
  struct case_row {
    const char* label;
    const char* fen;
    int expected;
  };
  // Checkmate comes before the fifty-move draw: at height 3 it scores 3 - 30000 = -29997 although
  // the clock stands at 100. Stalemate scores 0, not the -20 that draw_value holds for Black.
  const case_row cases[] = {
      {"checkmated with the clock at 100", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 90", 3 - VALUE_MATE},
      {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
  };
  for (const case_row& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    EXPECT_EQ(full_search(main_thread(), b, -WINDOW, WINDOW, 2, 3, pv, PV_NODE, true), c.expected)
        << c.label;
  }
}

TEST_F(FullSearch, ContemptScoresAFiftyMoveDrawForTheRootSide) {
  // White, a bare king against a queen, makes the hundredth half-move: every move draws.
  const char* fen = "7k/8/8/8/8/8/q7/7K w - - 99 120";
  const char* contempts[] = {"0", "20", "-15"};
  for (const char* contempt : contempts) {
    option_set_text("Contempt Factor", contempt);
    search_fixed_depth(fen, 3);
    // After White's move the clock is at 100 and the node scores the draw value of Black, for
    // example -20. Seen from the root that is 20, the value of the option itself.
    EXPECT_EQ(test_search().lines[0].value, std::stoi(contempt)) << contempt;
  }
}

TEST_F(FullSearch, ReductionTable) {
  struct reduction_case {
    int depth, moves, expected;
  };
  // The sum of the two roots is truncated, not each root: for 63 and 63, 7.87 + 7.87 = 15.75 gives
  // 15, where truncating first would give 14. Row 0 and column 0 hold 0 and are listed here
  // because the formula below would need the root of -1.
  const reduction_case cases[] = {{2, 3, 2},  {4, 4, 3},  {8, 10, 5}, {63, 63, 15}, {1, 1, 0},
                                  {0, 40, 0}, {40, 0, 0}, {2, 2, 2},  {5, 1, 2}};
  for (const reduction_case& c : cases)
    EXPECT_EQ(REDUCTIONS.plies[c.depth][c.moves], c.expected) << c.depth << "," << c.moves;
  // The whole table against the square roots in floating point, truncated.
  for (int d = 1; d < REDUCTION_SIZE; ++d) {
    for (int m = 1; m < REDUCTION_SIZE; ++m) {
      const int expected = static_cast<int>(std::sqrt(d - 1.0) + std::sqrt(m - 1.0));
      EXPECT_EQ(REDUCTIONS.plies[d][m], expected) << d << "," << m;
    }
  }
}

struct extension_case {
  const char* fen;
  const char* move;
  bool single_reply, in_pv;
  bool extended;
};

TEST_F(FullSearch, NewDepthExtensions) {
  // Several neighbouring rows differ in one condition. Taking the last piece extends even with a
  // black pawn left on the board, but not with a knight still on d4. A pawn reaching the seventh
  // rank needs both the PV and a square where it is not lost.
  const extension_case cases[] = {
      {START_FEN, "e2e4", false, true, false},                             // quiet
      {START_FEN, "e2e4", true, false, true},                              // only reply
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false, false, true},      // check
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", false, false, false},     // no check
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", false, false, true},     // to a pawn ending
      {"4k3/7p/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", false, false, true},    // pawns do not count
      {"4k3/8/8/8/8/3n4/4P3/4K3 w - - 0 1", "e2d3", false, false, true},   // pawn takes the last
      {"4k3/8/8/8/3n4/8/3r4/4K3 w - - 0 1", "e1d2", false, false, false},  // a piece stays
      {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q", false, false, true},    // promotion with check
      {"8/2P1k3/8/8/8/8/8/4K3 w - - 0 1", "c7c8q", false, false, false},   // promotion, no check
      {"4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6c7", false, true, true},      // pawn to 7th, PV
      {"4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6c7", false, false, false},    // not in PV
      {"4k3/1r6/2P5/8/8/8/8/4K3 w - - 0 1", "c6c7", false, true, false},   // lost pawn
  };
  for (const extension_case& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    const move m = move_parse(c.move, b);
    ASSERT_NE(m, MOVE_NONE) << c.fen << " " << c.move;
    const int depth = 5;
    // The question is asked before the move is made, so in_check tells whether the mover is in
    // check, as in the row with the knight on d3. An extension keeps depth 5 instead of 4.
    EXPECT_EQ(full_new_depth(depth, m, b, c.single_reply, c.in_pv, in_check(b)),
              c.extended ? depth : depth - 1)
        << c.fen << " " << c.move;
  }
}

}  // namespace
