// Making and unmaking moves and null moves; the piece primitives; repetition test.
#pragma once

#include <cstddef>

#include "board/board.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/types.h"

// The board's fields from side_to_move to material_key (the side, castling, en-passant square,
// clocks, last capture, sums and keys) are saved and put back as one block.
inline constexpr std::size_t SAVED_STATE_BEGIN = offsetof(board, side_to_move);
inline constexpr std::size_t SAVED_STATE_BYTES =
    offsetof(board, material_key) + sizeof(hash_key) - SAVED_STATE_BEGIN;
static_assert(offsetof(board, key_count) > SAVED_STATE_BEGIN &&
              offsetof(board, key_count) < SAVED_STATE_BEGIN + SAVED_STATE_BYTES);

struct undo_info {
  bool capture;
  int capture_square;  // square of the captured piece
  int captured;
  int captured_slot;
  int pawn_slot;
  // The saved block; its key_count is not put back (unmaking counts the key off instead, which
  // also holds when making dropped the oldest keys).
  alignas(hash_key) unsigned char state[SAVED_STATE_BYTES];
};


void make_move(board& b, move m, undo_info& undo);
void unmake_move(board& b, move m, const undo_info& undo);
// The key with the change of the men a castle, promotion or en-passant capture moves or takes
// (out of line: rare, and inlined it would make every key_after_move save registers).
hash_key special_move_key(const board& b, move m, hash_key key);
// The position key make_move(b, m) would produce, computed without making the move (so the table
// entry of the position can be fetched early). m must be pseudo-legal.
inline hash_key key_after_move(const board& b, move m) {
  const int from64 = move_from_index(m);
  const int to64 = move_to_index(m);
  const square from = mailbox_of[from64];
  const square to = mailbox_of[to64];
  hash_key key = b.key ^ random_table[RANDOM_TURN];
  if (b.castle_flags != 0) {
    const int flags = b.castle_flags & b.castle_keep[to64] & b.castle_keep[from64];
    key ^= castle_keys[b.castle_flags ^ flags];
  }
  if (b.ep_square != 0) key ^= en_passant_key(b.ep_square);
  if (move_is_special(m)) return special_move_key(b, m, key);
  const piece p = b.squares[from];
  if (piece_is_pawn(p) && (to - from == 32 || to - from == -32)) {
    // A double push gives an en-passant square only when an enemy pawn stands beside it.
    const piece enemy_pawn = pawn_of_colour[b.side_to_move ^ 1];
    if (b.squares[to - 1] == enemy_pawn || b.squares[to + 1] == enemy_pawn)
      key ^= en_passant_key(to);
  }
  const piece victim = b.squares[to];
  if (victim != EMPTY) key ^= piece_index_key(victim, to64);
  return key ^ piece_index_key(p, from64) ^ piece_index_key(p, to64);
}
void make_null_move(board& b, undo_info& undo);
void unmake_null_move(board& b, const undo_info& undo);
bool position_repeats(const board& b);
