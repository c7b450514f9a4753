// The board's invariant, asserted after every make and unmake in debug builds.
#pragma once

#include "board/board.h"

// Lists, counts, keys and piece-square sums agree with the squares.
bool board_is_consistent(const board& b);
