// Static exchange evaluation and the capture predicates of move ordering.
#pragma once

#include <array>

#include "board/board.h"
#include "board/move.h"
#include "board/types.h"

inline constexpr int PAWN_VALUE = 100;
inline constexpr int KNIGHT_VALUE = 325;
inline constexpr int BISHOP_VALUE = 330;
inline constexpr int ROOK_VALUE = 520;
inline constexpr int QUEEN_VALUE = 1040;
inline constexpr int KING_VALUE = 10000;

namespace see_detail {

// [piece code]: the value of each man, 0 for EMPTY and EDGE, -1 for codes that are none.
constexpr std::array<int, BOARD_SIZE> build_piece_values() {
  constexpr int KIND_VALUES[6] = {PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE,
                                  ROOK_VALUE, QUEEN_VALUE,  KING_VALUE};
  std::array<int, BOARD_SIZE> values{};
  for (int& v : values) v = -1;
  values[EMPTY] = 0;
  values[EDGE] = 0;
  for (int p = 0; p < PIECE_KINDS; ++p)
    values[board_tables_detail::PIECE_CODES[p]] = KIND_VALUES[p / 2];
  return values;
}

}  // namespace see_detail

inline constexpr auto piece_value = see_detail::build_piece_values();

int static_exchange(move m, const board& b);
// static_exchange(m, b) < 0, often decided at the first recapture.
bool exchange_loses(move m, const board& b);
bool capture_is_winning(move m, const board& b);
inline constexpr int EN_PASSANT_ORDER = 5;
// Most valuable victim first, then least valuable attacker; promotions by the piece they make.
inline int capture_order_value(move m, const board& b) {
  if (move_is_en_passant(m)) return EN_PASSANT_ORDER;
  const piece victim = b.squares[move_to(m)];
  if (victim == EMPTY)
    return move_is_promotion(m) ? piece_rank_order[move_promote_piece(m)] - 5 : 0;
  return 6 * piece_rank_order[victim] - piece_rank_order[b.squares[move_from(m)]] + 5;
}
// Promotions and en passant carry bit 15; any other capture has an occupied destination, but for
// a Chess960 castle, whose king may go where its own rook or itself stands.
inline bool move_is_capture_or_promotion(move m, const board& b) {
  return (m & MOVE_PROMOTE) != 0 || (b.squares[mailbox_of[m & 63]] != EMPTY && !move_is_castle(m));
}

// Value of the man a capture takes (an en-passant capture takes a pawn).
inline int capture_gain(move m, const board& b) {
  if ((m & MOVE_KIND_MASK) == MOVE_EN_PASSANT) return piece_value[WHITE_PAWN];
  return piece_value[b.squares[mailbox_of[m & 63]]];
}
