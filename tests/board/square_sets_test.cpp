// Square sets: slider reach by line occupancy, the first man beyond a square and the squares
// between two, each against a walk along the mailbox.
#include "board/square_sets.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "board/attack.h"
#include "board/board.h"

namespace {

constexpr int ALL_STEPS[8] = {-17, -16, -15, -1, 1, 15, 16, 17};

// The squares a slider on index reaches along step over the occupied set, walked on the mailbox.
square_set walked_reach(int index, int step, square_set occupied) {
  square_set reach = 0;
  for (square sq = square_of_index(index) + step; square_is_real(sq); sq += step) {
    reach |= set_of(sq);
    if (occupied & set_of(sq)) break;
  }
  return reach;
}

// A reproducible spread of occupancies, from nearly empty to nearly full boards.
struct occupancy_source {
  std::uint64_t state;
  square_set next() {
    auto word = [this] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return state;
    };
    switch (word() >> 62) {
      case 0:
        return word() & word() & word();
      case 1:
        return word() & word();
      case 2:
        return word();
      default:
        return word() | word();
    }
  }
};

class SquareSetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { board_static_init(); }
};

TEST_F(SquareSetsTest, SliderReachMatchesWalkingEveryLine) {
  occupancy_source source{2026};
  for (int round = 0; round < 400; ++round) {
    const square_set occupied = source.next();
    for (int index = 0; index < 64; ++index) {
      square_set diagonal = 0, straight = 0;
      for (const int step : ALL_STEPS) {
        const square_set line = walked_reach(index, step, occupied);
        (step == 16 || step == -16 || step == 1 || step == -1 ? straight : diagonal) |= line;
      }
      ASSERT_EQ(bishop_reach(index, occupied), diagonal) << index << " " << occupied;
      ASSERT_EQ(rook_reach(index, occupied), straight) << index << " " << occupied;
      ASSERT_EQ(queen_reach(index, occupied), diagonal | straight) << index << " " << occupied;
    }
  }
}

TEST_F(SquareSetsTest, FirstManBeyondAndSquaresBetween) {
  occupancy_source source{7};
  for (int round = 0; round < 100; ++round) {
    const square_set occupied = source.next();
    for (int index = 0; index < 64; ++index) {
      for (const int step : ALL_STEPS) {
        const square_set reach = walked_reach(index, step, occupied);
        const square_set met = reach & occupied;
        ASSERT_LE(__builtin_popcountll(met), 1);
        const int expected = met == 0 ? -1 : __builtin_ctzll(met);
        ASSERT_EQ(first_beyond(step, index, occupied), expected) << index << " " << step;
        // Every square on the line: those between are the line up to it, less itself.
        for (square_set rest = walked_reach(index, step, 0); rest != 0; rest &= rest - 1) {
          const int to = __builtin_ctzll(rest);
          const square_set up_to = walked_reach(index, step, square_set{1} << to);
          ASSERT_EQ(squares_between(step, index, to), up_to & ~(square_set{1} << to))
              << index << " " << step << " " << to;
        }
      }
    }
  }
}

}  // namespace
