// Square sets of one position, built once per evaluation and shared by the terms: each side's
// men by kind, its pawn attacks, and the squares every bishop, rook and queen reaches.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/square_sets.h"

struct side_sets {
  square_set men;  // king included
  square_set pawn_attacks;
  square_set knights;
  square_set bishops;  // queens not included
  square_set rooks;    // queens not included
  square_set queens;
  square_set diagonal;  // bishops and queens
  square_set straight;  // rooks and queens
};

struct eval_sets {
  square_set occupied;
  side_sets side[COLOURS];
  // By 64-square index of a bishop, rook or queen (other entries are not set): the squares it
  // reaches over the occupied set, the first man on each line included.
  square_set reach[64];
};

// pawn_attacks[c] is the set of squares c's pawns attack.
void eval_sets_build(const board& b, const std::uint64_t pawn_attacks[COLOURS], eval_sets& sets);
