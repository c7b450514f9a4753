// Quiescence search: stand pat, captures and promotions, quiet checks at the first ply, and
// every evasion in check.
#pragma once

#include "board/board.h"
#include "board/types.h"

// Fail-soft; depth is 0 at entry and counts down; pv receives the best line (0-terminated).
int quiescence_search(board& b, int alpha, int beta, int depth, int height, move* pv, int node_type,
                      int thread);

// Mate-distance pruning: narrows [alpha, beta] to the scores still reachable at this height.
// True when the window closes; value is then the bound to return.
bool mate_distance_cut(board& b, int height, int& alpha, int& beta, int& value);

// Fifty-move rule (clock >= 100, unless exactly 100 and checkmated) or a repetition.
bool draw_by_rule(board& b);
