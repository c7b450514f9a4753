// Piece-square tables and fixed square patterns.
#pragma once

#include "board/board.h"

// Rebuilds piece_square_table (board/psq.h) from the current option values.
void pst_build();

// Trapped bishops, blocked centre pawns, king shutting in its rook; unweighted.
void score_patterns(const board& b, int& opening, int& endgame);
