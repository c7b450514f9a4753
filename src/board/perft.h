// Leaf count of the legal move tree: the standard check of generation and make/unmake.
#pragma once

#include "board/board.h"
#include "board/movegen.h"

// Legal leaves depth plies below b (depth >= 1); the last ply is counted without being made.
unsigned long long perft(board& b, int depth);

// The leaves below each legal root move, in generation order.
struct perft_split {
  int size;
  move moves[MAX_MOVES];
  unsigned long long counts[MAX_MOVES];
};
// Fills `split` for depth plies (depth >= 1) and returns their sum, which equals perft(b, depth).
unsigned long long perft_divide(board& b, int depth, perft_split& split);
