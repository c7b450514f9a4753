// The principal-variation alpha-beta search of every node below the root.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/state.h"

inline constexpr int REDUCTION_SIZE = 64;
extern unsigned char reduction[REDUCTION_SIZE][REDUCTION_SIZE];

// Fills the late-move reduction table (once per search).
void reduction_init();

// Fail-soft search; pv receives the best line below the node (HEIGHT_MAX moves, 0-terminated).
int full_search(search_thread& t, board& b, int alpha, int beta, int depth, int height, move* pv,
                int node_type, bool null_allowed);
// The child's depth: depth - 1, or depth for an extended move.
int full_new_depth(int depth, move m, board& b, bool single_reply, bool in_pv, bool in_check);
// Reduced search of the node that produced a null-move cutoff.
int null_verify_search(search_thread& t, board& b, int alpha, int beta, int depth, int height,
                       move* pv, move table_move, int static_value);
