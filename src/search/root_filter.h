// The root moves a "go searchmoves" leaves to the search.
#pragma once

#include "board/movegen.h"

// Keeps, in their order, the root moves named in `wanted` and the last root move (which is
// always searched); the value column moves with them.
void root_keep_moves(move_list& list, const move_list& wanted);
