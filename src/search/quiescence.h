// Quiescence search: stand pat, captures and promotions, quiet checks at the first ply, and
// every evasion in check.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/state.h"

// Fail-soft; depth is 0 at entry and counts down; pv receives the best line (0-terminated).
int quiescence_search(search_thread& t, board& b, int alpha, int beta, int depth, int height,
                      move* pv, int node_type);
