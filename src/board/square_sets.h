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
// A mailbox rank is 16 squares wide: the index's rank bits (index & 56) count once more.
constexpr square square_of_index(int index) { return index + (index & 56) + 68; }
constexpr square_set set_of(square sq) { return square_set{1} << index_of_square(sq); }

// Squares from the 64-square index (excluded) to the edge along a king step.
template <int step>
constexpr square_set line_from_index(int index) {
  constexpr int slot = square_sets_detail::line_slot(step);
  static_assert(slot >= 0, "a line runs along a king step");
  return square_sets_detail::LINES[slot][index];
}
// Squares a knight on the index jumps to.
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

// The same for the real square sq.
template <int step>
constexpr square_set line_from(square sq) {
  return line_from_index<step>(index_of_square(sq));
}
template <int step>
inline square nearest_on_line(square_set set) {
  return square_of_index(nearest_index_on_line<step>(set));
}

inline constexpr square_set FILE_A_SET = 0x0101010101010101ULL;
inline constexpr square_set FILE_H_SET = FILE_A_SET << 7;

// Squares the pawns in the set attack, for pawns of colour c.
constexpr square_set pawn_attack_set(square_set pawns, colour c) {
  const square_set west = pawns & ~FILE_A_SET, east = pawns & ~FILE_H_SET;
  return c == WHITE ? (west << 7) | (east << 9) : (west >> 9) | (east >> 7);
}

// Number of squares in a set, without branches and without the library call that the portable
// build would otherwise make.
constexpr int count_squares(square_set set) {
  set = set - ((set >> 1) & 0x5555555555555555ULL);
  set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
  set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
}

// The same for a set of at most 15 squares (a knight's, bishop's or rook's moves): one
// multiplication sums the sixteen four-bit counts, and as no partial sum reaches 16 none carries
// into the next four bits.
constexpr int count_few_squares(square_set set) {
#ifdef __POPCNT__
  return __builtin_popcountll(set);
#else
  set = set - ((set >> 1) & 0x5555555555555555ULL);
  set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
  return static_cast<int>((set * 0x1111111111111111ULL) >> 60);
#endif
}

namespace square_sets_detail {

// Slider reach by line occupancy: the men on one line, gathered by a multiplication into a
// six-bit index (the two end squares never block anything beyond them), select the reach from a
// table of eight-square rows.

inline constexpr square_set FILE_B_SET = 0x0202020202020202ULL;
inline constexpr square_set INNER_OF_FILE_A = 0x0001010101010100ULL;  // a2..a7
// Moves a2..a7 to bits 58..63: rank r (1..6) by 57 - 7r places, no two products on one bit.
inline constexpr square_set FILE_GATHER = (square_set{1} << 50) | (square_set{1} << 43) |
                                          (square_set{1} << 36) | (square_set{1} << 29) |
                                          (square_set{1} << 22) | (square_set{1} << 15);
inline constexpr int GATHER_SHIFT = 58;

// Squares of an eight-square row reached from column at when the inner columns 1..6 hold men by
// the bits of inner (bit i for column i + 1).
constexpr unsigned row_reach(int at, int inner) {
  const unsigned men = static_cast<unsigned>(inner) << 1;
  unsigned reach = 0;
  for (int x = at + 1; x < 8; ++x) {
    reach |= 1u << x;
    if ((men >> x) & 1) break;
  }
  for (int x = at - 1; x >= 0; --x) {
    reach |= 1u << x;
    if ((men >> x) & 1) break;
  }
  return reach;
}

// [column][inner]: the row reach copied onto every rank, to be cut down to a rank or diagonal.
constexpr std::array<std::array<square_set, 64>, 8> build_row_fills() {
  std::array<std::array<square_set, 64>, 8> fills{};
  for (int at = 0; at < 8; ++at)
    for (int inner = 0; inner < 64; ++inner) fills[at][inner] = row_reach(at, inner) * FILE_A_SET;
  return fills;
}

// [rank][inner]: the row reach turned onto the a-file (column x becomes rank x).
constexpr std::array<std::array<square_set, 64>, 8> build_file_fills() {
  std::array<std::array<square_set, 64>, 8> fills{};
  for (int at = 0; at < 8; ++at)
    for (int inner = 0; inner < 64; ++inner)
      for (int x = 0; x < 8; ++x)
        if ((row_reach(at, inner) >> x) & 1) fills[at][inner] |= square_set{1} << (8 * x);
  return fills;
}

// [index]: the diagonal (file - rank constant) or anti-diagonal (file + rank) through it.
constexpr std::array<square_set, 64> build_diagonals(bool anti) {
  std::array<square_set, 64> lines{};
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      const bool same = anti ? (i & 7) + (i >> 3) == (j & 7) + (j >> 3)
                             : (i & 7) - (i >> 3) == (j & 7) - (j >> 3);
      if (same) lines[i] |= square_set{1} << j;
    }
  return lines;
}

inline constexpr auto ROW_FILLS = build_row_fills();
inline constexpr auto FILE_FILLS = build_file_fills();
inline constexpr auto DIAGONALS = build_diagonals(false);
inline constexpr auto ANTI_DIAGONALS = build_diagonals(true);

// Reach along a line with at most one square per file (rank or diagonal) through index.
constexpr square_set row_like_reach(int index, square_set line, square_set occupied) {
  const int inner = static_cast<int>(((occupied & line) * FILE_B_SET) >> GATHER_SHIFT);
  return ROW_FILLS[index & 7][inner] & line;
}

}  // namespace square_sets_detail

// Squares a bishop, rook or queen on the 64-square index reaches over the occupied set: along
// each line up to and including the first man.
constexpr square_set bishop_reach(int index, square_set occupied) {
  using namespace square_sets_detail;
  return row_like_reach(index, DIAGONALS[index], occupied) |
         row_like_reach(index, ANTI_DIAGONALS[index], occupied);
}
constexpr square_set rook_reach(int index, square_set occupied) {
  using namespace square_sets_detail;
  const int file = index & 7, rank_shift = index & 56;
  const int inner =
      static_cast<int>((((occupied >> file) & INNER_OF_FILE_A) * FILE_GATHER) >> GATHER_SHIFT);
  // The first rank's copy of the row, moved up onto the rook's rank.
  const square_set row = ROW_FILLS[file][(occupied >> (rank_shift + 1)) & 63] & 0xFF;
  return (row << rank_shift) | (FILE_FILLS[index >> 3][inner] << file);
}
constexpr square_set queen_reach(int index, square_set occupied) {
  return bishop_reach(index, occupied) | rook_reach(index, occupied);
}

namespace square_sets_detail {

// [mailbox difference + DELTA_OFFSET]: the LINES slot of the king step that leads along a line
// across that difference, -1 when no line does.
constexpr std::array<std::int8_t, DELTA_SLOTS> build_delta_slots() {
  std::array<std::int8_t, DELTA_SLOTS> slots{};
  for (auto& slot : slots) slot = -1;
  for (int slot = 0; slot < 8; ++slot)
    for (int k = 1; k < 8; ++k)
      slots[k * LINE_STEPS[slot] + DELTA_OFFSET] = static_cast<std::int8_t>(slot);
  return slots;
}
inline constexpr auto DELTA_LINE_SLOTS = build_delta_slots();

}  // namespace square_sets_detail

// The line slot (0..7, the order of the king steps -17, -16, -15, -1, 1, 15, 16, 17) that leads
// from one real square to another on a line, -1 when they share none.
constexpr int line_slot_of_delta(int delta) {
  return square_sets_detail::DELTA_LINE_SLOTS[delta + DELTA_OFFSET];
}
constexpr bool line_slot_is_diagonal(int slot) {
  return slot == 0 || slot == 2 || slot == 5 || slot == 7;
}
constexpr bool line_slot_is_vertical(int slot) { return slot == 1 || slot == 6; }

// The 64-square index of the first man of the occupied set beyond index along a line slot, or -1
// when the line is empty to the edge.
inline int first_beyond_on_slot(int slot, int index, square_set occupied) {
  const square_set men = square_sets_detail::LINES[slot][index] & occupied;
  if (men == 0) return -1;
  return slot >= 4 ? __builtin_ctzll(men) : 63 - __builtin_clzll(men);
}

// Squares strictly between two 64-square indexes on one line along a line slot, from from_index
// towards to_index.
inline square_set squares_between_on_slot(int slot, int from_index, int to_index) {
  const auto& lines = square_sets_detail::LINES[slot];
  return lines[from_index] ^ lines[to_index] ^ (square_set{1} << to_index);
}
