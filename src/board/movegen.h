// Move generators (full and staged), pseudo-legality and legality tests.
#pragma once

#include <cstdint>

#include "board/attack.h"
#include "board/board.h"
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

// Which men of the side to move shield their king from an enemy slider, learnt square by square
// (64-square bits). Valid only while the position stays the same; clear it for a new position.
struct pin_cache {
  std::uint64_t known;
  std::uint64_t shielding;
};
inline void pin_cache_clear(pin_cache& pins) { pins.known = pins.shielding = 0; }
// move_is_legal for many moves of one position: each origin's pin test is made once.
bool move_is_legal_cached(move m, board& b, pin_cache& pins);
bool is_checkmate(const board& b);
