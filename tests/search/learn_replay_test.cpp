// The learning table replayed into the transposition table: a mate stored along a line means the
// same mate distance from each of its positions, wherever the next search meets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "knowledge/learn.h"
#include "search/search_test_setup.h"
#include "search/tt.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Fool's mate: White is mated on the fourth ply.
TEST(LearnReplay, MateScoresKeepTheirDistanceFromEachStoredPosition) {
  search_test_setup();
  const char* const moves[] = {"f2f3", "e7e5", "g2g4", "d8h4"};
  constexpr int PLIES_TO_MATE = 4;
  board b;
  board_from_fen(b, START);
  std::vector<hash_key> keys;
  move pv[PLIES_TO_MATE + 1];
  undo_info undo[PLIES_TO_MATE];
  for (int i = 0; i < PLIES_TO_MATE; ++i) {
    keys.push_back(b.key);
    pv[i] = move_parse(moves[i], b);
    make_move(b, pv[i], undo[i]);
  }
  pv[PLIES_TO_MATE] = MOVE_NONE;
  ASSERT_TRUE(is_checkmate(b));

  constexpr int DEPTH = 8;  // stores the positions at heights 0, 1 and 2
  board_from_fen(b, START);
  learn_clear();
  learn_store_pv(b, DEPTH, 0, pv, -(VALUE_MATE - PLIES_TO_MATE), value_to_tt);
  tt_clear();
  learn_replay(tt_store);
  for (int h = 0; h < 3; ++h) {
    tt_hit e;
    ASSERT_TRUE(tt_probe(keys[h], e)) << "height " << h;
    EXPECT_EQ(e.min_value, e.max_value);
    EXPECT_EQ(e.min_depth, DEPTH - h);
    EXPECT_EQ(e.best_move, pv[h]);
    const bool mated = h % 2 == 0;  // White, to move at even heights, is the side mated
    for (int probe_height : {0, 3, 10}) {
      const int plies = probe_height + PLIES_TO_MATE - h;
      const int expected = mated ? -(VALUE_MATE - plies) : VALUE_MATE - plies;
      EXPECT_EQ(value_from_tt(e.min_value, probe_height), expected)
          << "stored at height " << h << ", met at height " << probe_height;
    }
  }
  learn_clear();
  tt_clear();
}

}  // namespace
