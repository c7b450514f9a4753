/*
 * Checks the quiescence search by its results: a position is set up, searched on the main thread's
 * record, and the returned value and line are compared with the static evaluation, with known
 * moves or with mate scores. Some tests also probe the transposition table under the board's key
 * to see what the search left there. The table, the stop flag and the draw values are global, so
 * the fixture resets them before each test, and tests that search one position under different
 * settings often clear the table in between.
 */
#include "search/quiescence.h"

#include <gtest/gtest.h>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "search/ordering.h"
#include "search/node.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/tt.h"

namespace {

constexpr int INFINITE_WINDOW = 30000;

struct qs_result {
  int value;
  move pv[HEIGHT_MAX];
};

// The board goes in by reference and tests keep using it after the call, to parse moves or probe
// its key, so the search has to take back each move it makes.
qs_result run_qs(board& b, int alpha, int beta, int depth, int height, int node_type) {
  qs_result r{};
  r.value = quiescence_search(main_thread(), b, alpha, beta, depth, height, r.pv, node_type);
  return r;
}

qs_result run_full_window(board& b, int depth = 0, int height = 1) {
  return run_qs(b, -INFINITE_WINDOW, INFINITE_WINDOW, depth, height, PV_NODE);
}

// ASSERT macros need a void function, so a text that fails to parse is reported here and the
// caller goes on with MOVE_NONE.
move find_move(board& b, const char* text) {
  const move m = move_parse(text, b);
  EXPECT_NE(m, MOVE_NONE) << text;
  return m;
}

// Plays a line, checking that every move is legal.
bool line_is_legal(board b, const move* pv) {
  for (int i = 0; pv[i] != MOVE_NONE && i < HEIGHT_MAX; ++i) {
    move_list list;
    generate_legal_moves(list, b);
    // Tested before the move is played, so make_move gets only legal moves; the list is built anew
    // after each one.
    if (!move_in_list(list, pv[i])) return false;
    undo_info undo;
    make_move(b, pv[i], undo);
  }
  return true;
}

}  // namespace

class Quiescence : public ::testing::Test {
 protected:
  void SetUp() override {
    search_test_setup();
    tt_clear();
    tt_new_search();
    ordering_clear();
    search_threads_reset();
    stop_request.store(false);
    search_thread_count = 1;
    // Non-zero and opposite for the two colours, so a result shows whose draw value was used and
    // differs from a plain 0.
    draw_value[WHITE] = 20;
    draw_value[BLACK] = -20;
  }
};

TEST_F(Quiescence, QuietPositionsStandPat) {
  // In the third position the king still has a7, so it is not stalemate and the static value
  // stands.
  const char* fens[] = {"4k3/7p/8/3p4/3P4/8/7P/4K3 w - - 0 1",
                        "4k3/7p/8/3p4/3P4/8/7P/4K3 b - - 0 1", "k7/8/8/1Q6/8/8/6PP/7K b - - 0 1"};
  for (const char* fen : fens) {
    board b;
    board_from_fen(b, fen);
    const int s = evaluate(b, 0);
    const qs_result r = run_full_window(b);
    EXPECT_EQ(r.value, s) << fen;
    EXPECT_EQ(r.pv[0], MOVE_NONE) << fen;
  }
}

TEST_F(Quiescence, WinsHangingMaterialAndAvoidsLosingCaptures) {
  struct {
    const char* fen;
    const char* capture;
    // Second case: the pawn takes a knight on c4 and is retaken from b5, a knight for a pawn.
    // Third case: c6 retakes on d5, a queen for a pawn.
    int gain_at_least;  // 0: the capture loses and is not played
  } cases[] = {
      {"4k3/7p/8/3q4/8/8/7P/3QK3 w - - 0 1", "d1d5", 500},
      {"4k3/7p/8/1p6/2n5/1P6/7P/4K3 w - - 0 1", "b3c4", 150},
      {"4k3/7p/2p5/3p4/8/8/7P/3QK3 w - - 0 1", "d1d5", 0},
      {"4k3/7p/8/8/8/1p6/p6P/R3K3 w - - 0 1", "a1a2", 0},
  };
  for (const auto& c : cases) {
    for (int node_type : {PV_NODE, CUT_NODE}) {
      // Without this the second node type could be answered from the entry the first one stored
      // for the same position.
      tt_clear();
      tt_new_search();
      board b;
      board_from_fen(b, c.fen);
      const move m = find_move(b, c.capture);
      const int s = evaluate(b, 0);
      const qs_result r = run_qs(b, -INFINITE_WINDOW, INFINITE_WINDOW, 0, 1, node_type);
      EXPECT_GE(r.value, s) << c.fen << ": standing pat is a lower bound";
      EXPECT_TRUE(line_is_legal(b, r.pv)) << c.fen;
      if (c.gain_at_least > 0) {
        EXPECT_EQ(r.pv[0], m) << c.fen;
        EXPECT_GT(r.value, s + c.gain_at_least) << c.fen;
      } else {
        EXPECT_NE(r.pv[0], m) << c.fen;
      }
    }
  }
}

TEST_F(Quiescence, MatedSideScoresMateAtItsHeight) {
  const char* fens[] = {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1"};
  for (const char* fen : fens) {
    for (int height : {1, 3, 10}) {
      for (int depth : {0, -4}) {
        board b;
        board_from_fen(b, fen);
        const qs_result r = run_full_window(b, depth, height);
        // Counted from the root: at height 3 the score is 3 - VALUE_MATE, better for the mated
        // side than 1 - VALUE_MATE at height 1. The table is kept between these runs, so a mate
        // score stored at one height must not come back unadjusted at another.
        EXPECT_EQ(r.value, height - VALUE_MATE) << fen << " height " << height;
      }
    }
  }
}

TEST_F(Quiescence, InCheckEveryEvasionIsSearchedAtAnyDepth) {
  struct {
    const char* fen;
    const char* best_reply;
  } cases[] = {
      {"4k3/4Q3/8/8/8/8/8/R3K3 b - - 0 1", "e8e7"},
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2"},
  };
  for (const auto& c : cases) {
    for (int depth : {0, -1, -6}) {
      board b;
      board_from_fen(b, c.fen);
      const qs_result r = run_full_window(b, depth, 2);
      // In both positions the king's only legal move is to take the unguarded queen.
      EXPECT_EQ(r.pv[0], find_move(b, c.best_reply)) << c.fen << " depth " << depth;
      EXPECT_TRUE(line_is_legal(b, r.pv)) << c.fen;
    }
  }
}

TEST_F(Quiescence, InCheckTheChildStillSearchesChecks) {
  // After the only evasion the child runs at quiescence depth 0 (table depth -1), not below it.
  for (int depth : {0, -1}) {
    tt_clear();
    tt_new_search();
    board b;
    board_from_fen(b, "4k3/4Q2p/8/8/8/8/7P/R3K3 b - - 0 1");
    run_full_window(b, depth, 2);
    const move evasion = find_move(b, "e8e7");
    undo_info undo;
    make_move(b, evasion, undo);
    tt_hit e{};
    ASSERT_TRUE(tt_probe(b.key, e)) << depth;
    // The evasion costs no depth: the entry under the child's key has the table depth that a
    // search started at the parent's own depth would store.
    EXPECT_EQ(e.min_depth, depth == 0 ? -1 : -2) << depth;
  }
}

TEST_F(Quiescence, CorneredBareKingIsStalemateWithoutContempt) {
  const char* stalemates[] = {"k7/8/1Q6/8/8/8/7P/7K b - - 0 1", "k7/p7/8/8/8/6q1/8/7K w - - 0 1",
                              "7k/5K2/6Q1/8/8/8/P7/8 b - - 0 1"};
  for (const char* fen : stalemates) {
    board b;
    board_from_fen(b, fen);
    const std::uint64_t nodes_before = total_nodes();
    // Exactly 0, not the side's draw value of 20 or -20.
    EXPECT_EQ(run_full_window(b).value, 0) << fen;
    EXPECT_EQ(total_nodes() - nodes_before, 1u) << fen << ": no move is searched";
  }
}

TEST_F(Quiescence, RuleDrawsScoreTheContemptOfTheSideToMove) {
  struct {
    const char* fen;
    const char* moves[4];
    int expected_side;  // colour whose draw value is returned, -1 when no draw
  } cases[] = {
      {START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8"}, WHITE},
      {START_FEN, {"g1f3", "g8f6", "f3g1", nullptr}, -1},
      {"4k3/7p/8/3p4/3P4/8/7P/4K3 b - - 100 80", {nullptr}, BLACK},
      {"4k3/7p/8/3p4/3P4/8/7P/4K3 w - - 99 80", {nullptr}, -1},
      {"4k3/7p/8/3p4/3P4/8/7P/4K3 w - - 101 80", {nullptr}, WHITE},
  };
  for (const auto& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    undo_info undo[4];
    for (int i = 0; i < 4 && c.moves[i] != nullptr; ++i)
      make_move(b, find_move(b, c.moves[i]), undo[i]);
    const int s = evaluate(b, 0);
    const int value = run_full_window(b).value;
    if (c.expected_side >= 0) {
      EXPECT_TRUE(draw_by_rule(b)) << c.fen;
      EXPECT_EQ(value, draw_value[c.expected_side]) << c.fen;
    } else {
      EXPECT_FALSE(draw_by_rule(b)) << c.fen;
      EXPECT_GE(value, s) << c.fen;
    }
  }
}

TEST_F(Quiescence, CheckmateOnTheHundredthPlyStillCountsAsMate) {
  board b;
  board_from_fen(b, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 90");
  EXPECT_FALSE(draw_by_rule(b));
  EXPECT_EQ(run_full_window(b, 0, 5).value, 5 - VALUE_MATE);
  // The same mate with the clock one ply further: now the draw rule comes first.
  board_from_fen(b, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 101 90");
  EXPECT_TRUE(draw_by_rule(b));
}

TEST_F(Quiescence, FutileCaptureRaisesBestOnlyToStaticValuePlusMargin) {
  board b;
  board_from_fen(b, "4k3/7p/8/3p4/4P3/8/7P/4K3 w - - 0 1");
  const int s = evaluate(b, 0);
  // exd5 can at most gain a pawn: s + 60 + 100 does not reach alpha.
  const int alpha = s + 200;
  const qs_result cut = run_qs(b, alpha, alpha + 1, -1, 3, CUT_NODE);
  // With s = 50, alpha is 250 and 50 + 60 + 100 = 210 falls short, so the capture is skipped and
  // 110 comes back: above standing pat, yet with an empty line.
  EXPECT_EQ(cut.value, s + 60);
  EXPECT_EQ(cut.pv[0], MOVE_NONE);
  // At a PV node nothing is pruned by futility: the capture is searched.
  tt_clear();
  // The bound stored by the cut node must not answer the PV search of the same position.
  tt_new_search();
  const qs_result pv = run_qs(b, alpha, alpha + 50, -1, 3, PV_NODE);
  EXPECT_EQ(pv.pv[0], find_move(b, "e4d5"));
}

TEST_F(Quiescence, StoresWithQuiescenceTableDepths) {
  struct {
    int depth;
    bool stored;
    int table_depth;
  } cases[] = {{0, true, -1}, {-1, true, -2}, {-3, false, 0}};
  for (const auto& c : cases) {
    // All cases use one position, so an entry left from an earlier case would make the probe at
    // depth -3 succeed.
    tt_clear();
    tt_new_search();
    board b;
    board_from_fen(b, "4k3/7p/8/3p4/3P4/8/7P/4K3 w - - 0 1");
    const int s = evaluate(b, 0);
    const int value = run_full_window(b, c.depth, 4).value;
    tt_hit e{};
    ASSERT_EQ(tt_probe(b.key, e), c.stored) << c.depth;
    if (!c.stored) continue;
    EXPECT_EQ(e.min_depth, c.table_depth);
    // The full window gives an exact value, so the lower and upper bounds agree in both depth and
    // value.
    EXPECT_EQ(e.max_depth, c.table_depth);
    EXPECT_EQ(e.min_value, value);
    EXPECT_EQ(e.max_value, value);
    EXPECT_EQ(e.eval, s);
    EXPECT_EQ(e.best_move, MOVE_NONE);
  }
}

TEST_F(Quiescence, StopRequestReturnsZeroAtOnce) {
  board b;
  board_from_fen(b, "4k3/7p/8/3q4/8/8/7P/3QK3 w - - 0 1");
  stop_request.store(true);
  const qs_result r = run_full_window(b);
  // White could win a queen here, so 0 is neither the static value nor a search result; that is
  // why the table must stay empty for this key.
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(r.pv[0], MOVE_NONE);
  tt_hit e{};
  EXPECT_FALSE(tt_probe(b.key, e));
  stop_request.store(false);
}
