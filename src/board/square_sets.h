// Sets of squares as 64-bit words beside the mailbox board (64-square index, a1 = bit 0): what
// a line or a jump from a square covers, so that squares can be counted and the first man on a
// line found without walking the mailbox square by square.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "board/types.h"

using square_set = std::uint64_t;

namespace square_sets_detail {

inline constexpr int LINE_STEPS[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
inline constexpr int KNIGHT_JUMPS[8] = {-33, -31, -18, -14, 14, 18, 31, 33};

constexpr int line_slot(int step) {
  for (int i = 0; i < 8; ++i)
    if (LINE_STEPS[i] == step) return i;
  return -1;
}

constexpr bool on_board(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// A mailbox step of 16 * ranks + files, split into its file and rank parts.
constexpr int step_files(int step) { return ((step + 16 + 8) & 15) - 8; }
constexpr int step_ranks(int step) { return (step - step_files(step)) / 16; }

// [line slot][index]: the squares from index (excluded) to the board's edge along the step.
constexpr std::array<std::array<square_set, 64>, 8> build_lines() {
  std::array<std::array<square_set, 64>, 8> lines{};
  for (int slot = 0; slot < 8; ++slot) {
    const int df = step_files(LINE_STEPS[slot]), dr = step_ranks(LINE_STEPS[slot]);
    for (int i = 0; i < 64; ++i) {
      square_set set = 0;
      for (int f = (i & 7) + df, r = (i >> 3) + dr; on_board(f, r); f += df, r += dr)
        set |= square_set{1} << (r * 8 + f);
      lines[slot][i] = set;
    }
  }
  return lines;
}

// [index]: the squares one of the eight steps from index reaches.
constexpr std::array<square_set, 64> build_jumps(const int (&steps)[8]) {
  std::array<square_set, 64> jumps{};
  for (int i = 0; i < 64; ++i)
    for (const int step : steps) {
      const int f = (i & 7) + step_files(step), r = (i >> 3) + step_ranks(step);
      if (on_board(f, r)) jumps[i] |= square_set{1} << (r * 8 + f);
    }
  return jumps;
}

// [index]: the union of the lines along the given slots.
constexpr std::array<square_set, 64> build_reach(
    const std::array<std::array<square_set, 64>, 8>& lines, std::initializer_list<int> slots) {
  std::array<square_set, 64> reach{};
  for (int i = 0; i < 64; ++i)
    for (const int slot : slots) reach[i] |= lines[slot][i];
  return reach;
}

inline constexpr auto LINES = build_lines();
inline constexpr auto DIAGONAL_REACH = build_reach(LINES, {0, 2, 5, 7});
inline constexpr auto STRAIGHT_REACH = build_reach(LINES, {1, 3, 4, 6});
inline constexpr auto KNIGHT_SETS = build_jumps(KNIGHT_JUMPS);
inline constexpr auto KING_SETS = build_jumps(LINE_STEPS);

}  // namespace square_sets_detail

// Mailbox square <-> 64-square index, for real squares only.
constexpr int index_of_square(square sq) { return (rank_of(sq) - 4) * 8 + file_of(sq) - 4; }
constexpr square square_of_index(int index) { return (index >> 3) * 16 + (index & 7) + 68; }
constexpr square_set set_of(square sq) { return square_set{1} << index_of_square(sq); }

// Squares from the real square sq (excluded) to the edge along a king step.
template <int step>
constexpr square_set line_from(square sq) {
  constexpr int slot = square_sets_detail::line_slot(step);
  static_assert(slot >= 0, "a line runs along a king step");
  return square_sets_detail::LINES[slot][index_of_square(sq)];
}

// Squares a knight on the real square sq jumps to.
constexpr square_set knight_jumps_from(square sq) {
  return square_sets_detail::KNIGHT_SETS[index_of_square(sq)];
}

// The same by 64-square index.
template <int step>
constexpr square_set line_from_index(int index) {
  constexpr int slot = square_sets_detail::line_slot(step);
  static_assert(slot >= 0, "a line runs along a king step");
  return square_sets_detail::LINES[slot][index];
}
constexpr square_set knight_jumps_from_index(int index) {
  return square_sets_detail::KNIGHT_SETS[index];
}
constexpr square_set king_steps_from_index(int index) {
  return square_sets_detail::KING_SETS[index];
}
// Every square a bishop, or a rook, on an empty board would see from the index.
constexpr square_set diagonal_reach_from_index(int index) {
  return square_sets_detail::DIAGONAL_REACH[index];
}
constexpr square_set straight_reach_from_index(int index) {
  return square_sets_detail::STRAIGHT_REACH[index];
}

// The 64-square index of the member of a non-empty set on one line from a square that lies
// nearest to it.
template <int step>
inline int nearest_index_on_line(square_set set) {
  if constexpr (step > 0)
    return __builtin_ctzll(set);
  else
    return 63 - __builtin_clzll(set);
}

// The member of a non-empty set of squares on one line from a square that lies nearest to it.
template <int step>
inline square nearest_on_line(square_set set) {
  if constexpr (step > 0)
    return square_of_index(__builtin_ctzll(set));
  else
    return square_of_index(63 - __builtin_clzll(set));
}

// Number of squares in a set, without branches and without the library call that the portable
// build would otherwise make.
constexpr int count_squares(square_set set) {
  set = set - ((set >> 1) & 0x5555555555555555ULL);
  set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
  set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
}
