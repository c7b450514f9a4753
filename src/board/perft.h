// Leaf count of the legal move tree: the standard check of generation and make/unmake.
#pragma once

#include "board/board.h"

// Legal leaves depth plies below b (depth >= 1); the last ply is counted without being made.
unsigned long long perft(board& b, int depth);
