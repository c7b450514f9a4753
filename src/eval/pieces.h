// Piece activity: mobility, threats, outposts, bishop blockage, rook and queen placement.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"
#include "eval/eval_sets.h"
#include "eval/material.h"

namespace pieces_detail {

inline constexpr int THREAT_EMPTY = 1;
inline constexpr int THREAT_PAWN = 2;
inline constexpr int THREAT_KNIGHT = 6;
inline constexpr int THREAT_BISHOP = 6;
inline constexpr int THREAT_ROOK = 10;
inline constexpr int THREAT_QUEEN = 15;
inline constexpr int THREAT_KING = 40;

constexpr std::array<std::array<int, BOARD_SIZE>, COLOURS> build_threat_values() {
  std::array<std::array<int, BOARD_SIZE>, COLOURS> values{};
  for (colour c = WHITE; c <= BLACK; ++c) {
    std::array<int, BOARD_SIZE>& t = values[c];
    t[EMPTY] = THREAT_EMPTY;
    const piece e = colour_flag(c ^ 1);
    t[pawn_of_colour[c ^ 1]] = THREAT_PAWN;
    t[KNIGHT_FLAG | e] = THREAT_KNIGHT;
    t[BISHOP_FLAG | e] = THREAT_BISHOP;
    t[ROOK_FLAG | e] = THREAT_ROOK;
    t[QUEEN_FLAGS | e] = THREAT_QUEEN;
    t[KING_FLAG | e] = THREAT_KING;
  }
  return values;
}

// Squares ahead of the real square sq up to c's fifth rank, one file wider on each side per rank.
constexpr std::uint64_t cone_of(square sq, colour c) {
  const int r = relative_rank_index(sq, c);
  const int f = file_of(sq);
  std::uint64_t set = 0;
  if (r > RANK_4) return set;
  for (int ahead = r + 1; ahead <= RANK_5; ++ahead) {
    const int width = ahead - r;
    for (int file = f - width; file <= f + width; ++file) {
      if (file < FILE_A || file > FILE_H) continue;
      set |= 1ULL << (((ahead ^ rank_flip[c]) - RANK_1) * 8 + file - FILE_A);
    }
  }
  return set;
}

constexpr std::array<std::array<std::uint64_t, BOARD_SIZE>, COLOURS> build_forward_cones() {
  std::array<std::array<std::uint64_t, BOARD_SIZE>, COLOURS> cones{};
  for (colour c = WHITE; c <= BLACK; ++c)
    for (int i = 0; i < 64; ++i)
      cones[c][make_square(i & 7, i >> 3)] = cone_of(make_square(i & 7, i >> 3), c);
  return cones;
}

}  // namespace pieces_detail

// [colour][piece code]: worth of a man hit by c's piece (empty 1, own 0, enemy by kind).
inline constexpr auto threat_value = pieces_detail::build_threat_values();
// [colour][mailbox square]: squares in front up to the fifth rank, one file wider per rank
// (64-square index set); empty from the fifth rank on and off the board.
inline constexpr auto forward_cone = pieces_detail::build_forward_cones();

// Adds the activity of both sides' knights, bishops, rooks and queens, scaled by
// evaluation.weights.activity.
void score_pieces(const board& b, const material_entry& mat, const eval_sets& sets, int& opening,
                  int& endgame);
