// The 16-bit move: accessors, text form and parser.
#pragma once

#include <cstddef>

#include "board/board.h"
#include "board/types.h"

inline constexpr int MOVE_TEXT_SIZE = 6;  // "e7e8q" and a terminating zero
inline constexpr int PV_TEXT_SIZE = 512;  // a printed line, cut before it would overflow

constexpr int move_from_index(move m) { return (m >> 6) & 63; }
constexpr int move_to_index(move m) { return m & 63; }
inline square move_from(move m) { return mailbox_of[move_from_index(m)]; }
inline square move_to(move m) { return mailbox_of[move_to_index(m)]; }
constexpr bool move_is_castle(move m) { return (m & MOVE_KIND_MASK) == MOVE_CASTLE; }
constexpr bool move_is_promotion(move m) { return (m & MOVE_KIND_MASK) == MOVE_PROMOTE; }
constexpr bool move_is_en_passant(move m) { return (m & MOVE_KIND_MASK) == MOVE_EN_PASSANT; }
constexpr bool move_is_special(move m) { return (m & MOVE_FLAGS_MASK) != 0; }
constexpr bool move_is_ok(unsigned m) { return m <= 0xFFFF && m != MOVE_NONE && m != MOVE_NULL; }
// Builds a move from mailbox squares and a flag mask.
inline move move_make(square from, square to, int flags = 0) {
  return static_cast<move>((index64_of[from] << 6) | index64_of[to] | flags);
}
// The promoted piece's code: kind from bits 12-13, colour from the destination's last rank.
piece move_promote_piece(move m);

bool move_text(move m, char* buffer, std::size_t size);
move move_parse(const char* text, const board& b);
square square_parse(const char* text);
// A zero-ended move sequence as text, moves separated by one blank, the null move as "0000";
// stops at the first entry that is no move or when the next move would not fit in 511 characters.
void pv_to_string(const move* moves, char* buffer);  // buffer of PV_TEXT_SIZE bytes
