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
// A castle is the king's move to its g- or c-file square (from anywhere in Chess960); its right
// (castle_right_of) and its rook's destination (the f- or d-file square) follow from that square.
inline int castle_right_of_move(move m) {
  const int to64 = move_to_index(m);
  return castle_right_of(to64 >= 56 ? BLACK : WHITE, (to64 & 7) == 2);
}
inline square castle_rook_to(move m) {
  const square king_to = move_to(m);
  return (m & 7) == 2 ? king_to + 1 : king_to - 1;
}

// How castling is written: standard as the king's move (e1g1), Chess960 as the king taking its
// own rook (e1h1) on the castling rook squares of the game (they never change).
struct notation {
  bool chess960;
  square rooks[CASTLE_RIGHTS];
};
inline constexpr notation NOTATION_STANDARD = {false, {}};
// The notation of a game in b, with Chess960 castling or not.
notation notation_of(bool chess960, const board& b);
// The text in notation n.
bool move_text(move m, const notation& n, char* buffer, std::size_t size);
// The text with Chess960 castling or not, the castling rooks taken from b.
bool move_text_on(move m, const board& b, bool chess960, char* buffer, std::size_t size);
// Reads castling in both forms in every mode: the king taking its own rook on its rank, or the
// king moving two files.
move move_parse(const char* text, const board& b);
square square_parse(const char* text);
// A zero-ended move sequence as text in notation n, moves separated by one blank, the null move as
// "0000"; stops at the first entry that is no move or when the next move would not fit in 511
// characters.
void pv_to_string(const move* moves, const notation& n,
                  char* buffer);  // buffer of PV_TEXT_SIZE bytes
