// Endgame recognisers for positions with at most five men.
#pragma once

#include <array>

#include "board/board.h"
#include "eval/material.h"

struct pawn_entry;  // eval/pawns.h

namespace endgames_detail {

inline constexpr int EDGE_A[8] = {25, 25, 15, 5, 5, 15, 25, 25};
inline constexpr int EDGE_B[8] = {35, 25, 15, 5, 5, 15, 25, 35};

using mating_table = std::array<int, 64>;

// The sum of the file's and the rank's edge values.
constexpr mating_table build_edge_table(const int (&edge)[8]) {
  mating_table table{};
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) table[r * 8 + f] = edge[f] + edge[r];
  return table;
}

// EDGE_B's sums in the a1 and h8 corners, half of them in the other two.
constexpr mating_table build_corner_table() {
  mating_table table{};
  for (int r = 0; r < 4; ++r) {
    for (int f = 0; f < 4; ++f) {
      const int v = EDGE_B[f] + EDGE_B[r];
      table[r * 8 + f] = v;
      table[r * 8 + (7 - f)] = v / 2;
      table[(7 - r) * 8 + f] = v / 2;
      table[(7 - r) * 8 + (7 - f)] = v;
    }
  }
  return table;
}

}  // namespace endgames_detail

// Mating tables by 64-square index, highest with the lone king at the edge (two scales, a and b)
// or, against king, bishop and knight, in the a1 and h8 corners (the dark-squared bishop's; a
// light one reads the table mirrored).
inline constexpr auto edge_table_a = endgames_detail::build_edge_table(endgames_detail::EDGE_A);
inline constexpr auto edge_table_b = endgames_detail::build_edge_table(endgames_detail::EDGE_B);
inline constexpr auto corner_table = endgames_detail::build_corner_table();

// May lower either scale to 0 or 1; the caller keeps the minimum with the entry's scales.
void ending_scale(const board& b, const material_entry& mat, const pawn_entry& pawns,
                  int scale[COLOURS]);

// Adds an exact mating value to both accumulators; true when it added one.
bool ending_score(const board& b, const material_entry& mat, int& opening, int& endgame);

// Four men or fewer whose material the table marks as drawable, and whose placement is a known
// draw (bare kings, one minor, KNKN, same-coloured bishops, the king-and-pawn and wrong-bishop
// rules). The search scores such a node as a draw without evaluating it.
bool recognised_draw(const board& b, int thread);

// The colour has a bishop (not a queen) on a square of the same colour as sq.
bool has_bishop_on_colour(const board& b, square sq, colour c);

// Normalised square list: pawn side's pieces, its pawns, the other side's pieces and pawns,
// 0-terminated, mirrored so the pawn side plays up the board with its first pawn on files a-d.
inline constexpr int ENDING_LIST_SIZE = 8;
struct ending_list_record {
  square sq[ENDING_LIST_SIZE];
};
ending_list_record ending_list(const board& b, colour pawn_side);
