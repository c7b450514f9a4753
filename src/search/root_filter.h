// The root moves a "go searchmoves" list or the tablebase result leaves to the search.
#pragma once

#include "board/movegen.h"

// Keeps, in their order, the root moves named in `wanted`, and the last root move too when
// `keep_last` (a "searchmoves" list always leaves it to the search); the value column moves
// with them.
void root_keep_moves(move_list& list, const move_list& wanted, bool keep_last);
