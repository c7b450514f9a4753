// The principal-variation alpha-beta search of every node below the root.
#pragma once

#include "board/board.h"
#include "board/move.h"
#include "search/state.h"

// Fail-soft search; pv receives the best line below the node (HEIGHT_MAX moves, 0-terminated).
int full_search(search_thread& t, board& b, int alpha, int beta, int depth, int height, move* pv,
                int node_type, bool null_allowed);
