// Square sets: slider reach by line occupancy, the first man beyond a square, the squares between
// two and the line joining two, each against a walk along the mailbox; square counts.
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

class SquareSetsTest : public ::testing::Test {};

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
        const int slot = line_slot_of_delta(step);
        const square_set reach = walked_reach(index, step, occupied);
        const square_set met = reach & occupied;
        ASSERT_LE(__builtin_popcountll(met), 1);
        const int expected = met == 0 ? -1 : __builtin_ctzll(met);
        ASSERT_EQ(first_beyond_on_slot(slot, index, occupied), expected) << index << " " << step;
        // Every square on the line: those between are the line up to it, less itself.
        for (square_set rest = walked_reach(index, step, 0); rest != 0; rest &= rest - 1) {
          const int to = __builtin_ctzll(rest);
          const square_set up_to = walked_reach(index, step, square_set{1} << to);
          ASSERT_EQ(squares_between_on_slot(slot, index, to), up_to & ~(square_set{1} << to))
              << index << " " << step << " " << to;
        }
      }
    }
  }
}

TEST_F(SquareSetsTest, LineSlotOfEverySquareDifference) {
  for (int from = 0; from < 64; ++from)
    for (int to = 0; to < 64; ++to) {
      if (to == from) continue;
      int expected = -1;
      for (int slot = 0; slot < 8; ++slot)
        if (walked_reach(from, ALL_STEPS[slot], 0) >> to & 1) expected = slot;
      const int delta = square_of_index(to) - square_of_index(from);
      ASSERT_EQ(line_slot_of_delta(delta), expected) << from << " " << to;
      if (expected < 0) continue;
      const int step = ALL_STEPS[expected];
      EXPECT_EQ(line_slot_is_diagonal(expected),
                step != 16 && step != -16 && step != 1 && step != -1);
      EXPECT_EQ(line_slot_is_vertical(expected), step == 16 || step == -16);
    }
}

// At most 15 squares: the sets of the counts up to 15 drawn from every occupancy, and the sets
// where the multiplication's partial sums are largest (all men in the lowest or highest bits).
TEST_F(SquareSetsTest, FewSquaresCountedExactly) {
  constexpr int FEW = 15;
  const square_set low = (square_set{1} << FEW) - 1;
  for (const square_set set :
       {square_set{0}, low, low << (64 - FEW), low << 20, square_set{0x1111111111111111ULL} >> 4}) {
    EXPECT_EQ(count_few_squares(set), __builtin_popcountll(set)) << set;
  }
  occupancy_source source{15};
  for (int round = 0; round < 20000; ++round) {
    square_set set = source.next();
    while (__builtin_popcountll(set) > FEW) set &= set - 1;
    ASSERT_EQ(count_few_squares(set), __builtin_popcountll(set)) << set;
    const square_set any = source.next();
    ASSERT_EQ(count_squares(any), __builtin_popcountll(any)) << any;
  }
}

}  // namespace
