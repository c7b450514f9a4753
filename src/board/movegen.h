// Move generators (full and staged), pseudo-legality and legality tests.
#pragma once

#include <cstdint>

#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"
#include "board/types.h"

// Large enough for every position board_init_list accepts: at most 16 men a side, so a king
// (8 steps, 2 castles) and 15 others of at most 27 moves each.
inline constexpr int MAX_MOVES = 416;

struct move_list {
  int size;
  move moves[MAX_MOVES];
  std::int16_t values[MAX_MOVES];
};

void generate_moves(move_list& list, const board& b);
void generate_legal_moves(move_list& list, board& b);
void generate_captures(move_list& list, const board& b, bool with_push_promotions);
void generate_en_passant(move_list& list, const board& b);
void generate_quiet_moves(move_list& list, const board& b);
void generate_castles(move_list& list, const board& b);
void generate_castle_checks(move_list& list, board& b);
void generate_quiet_checks(move_list& list, const board& b);
bool generate_evasions(move_list& list, const board& b, const check_info& info, bool legal,
                       bool stop_at_first);

bool move_in_list(const move_list& list, move m);
bool move_is_pseudo_legal(move m, const board& b);
bool quiet_move_is_pseudo_legal(move m, const board& b);
// For a pseudo-legal move when the side to move is not in check.
bool move_is_legal(move m, board& b);

// Which men of the side to move shield their king from an enemy slider (64-square bits), found
// at the first legality test that needs them. Valid only while the position stays the same; clear
// it for a new position.
struct pin_cache {
  bool known;
  std::uint64_t shielding;
};
inline void pin_cache_clear(pin_cache& pins) {
  pins.known = false;
  pins.shielding = 0;
}
// Legality of an en-passant capture (made and unmade on the board, which is left as it was).
bool en_passant_is_legal(move m, board& b);
// Fills the cache with the men of the side to move that shield their king.
void pin_cache_fill(pin_cache& pins, const board& b);
// move_is_legal for many moves of one position: the pins are found once.
inline bool move_is_legal_cached(move m, board& b, pin_cache& pins) {
  if (move_is_en_passant(m)) return en_passant_is_legal(m, b);
  const square from = move_from(m);
  const square to = move_to(m);
  if ((b.squares[from] & KING_FLAG) != 0) return !square_attacked(b, to, b.side_to_move ^ 1);
  if (!pins.known) pin_cache_fill(pins, b);
  if (((pins.shielding >> move_from_index(m)) & 1) == 0) return true;
  // A pinned man may still move along the line of the pin.
  const square king = b.piece_list[b.side_to_move][0];
  return line_step(king - to) == line_step(king - from);
}
bool is_checkmate(const board& b);
