// Making and unmaking moves and null moves; the piece primitives; repetition test.
#pragma once

#include "board/board.h"
#include "board/types.h"

struct undo_info {
  bool capture;
  int capture_square;  // square of the captured piece
  int captured;
  int captured_slot;
  int pawn_slot;
  int side_to_move;
  int castle_flags;
  int ep_square;
  int halfmove_clock;
  int board_capture_square;
  int captured_piece;
  int opening_sum;
  int endgame_sum;
  hash_key key;
  hash_key pawn_key;
  hash_key material_key;
};

extern int castle_keep_mask[BOARD_SIZE];

void put_piece(board& b, square sq, piece p, int slot, bool update);
void remove_piece(board& b, square sq, piece p, bool update);
void relocate_piece(board& b, square from, square to, piece p, bool update);

void make_move(board& b, move m, undo_info& undo);
void unmake_move(board& b, move m, const undo_info& undo);
// The position key make_move(b, m) would produce, computed without making the move (so the table
// entry of the position can be fetched early). m must be pseudo-legal.
hash_key key_after_move(const board& b, move m);
void make_null_move(board& b, undo_info& undo);
void unmake_null_move(board& b, const undo_info& undo);
bool position_repeats(const board& b);
