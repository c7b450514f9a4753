// The principal-variation alpha-beta search of every node below the root.
#pragma once

#include "board/board.h"
#include "board/move.h"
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

// Shared with the split-point search, which searches the rest of a node's moves the same way.
// Pawn moves that are never reduced or pruned by move count.
bool pawn_move_is_protected(move m, const board& b);  // m moves a pawn
inline bool protected_pawn_move(move m, const board& b) {
  return piece_is_pawn(b.squares[move_from(m)]) && pawn_move_is_protected(m, b);
}
// Late-move reduction applies: a quiet move late in the list (`searched` moves before it).
bool reducible(int class_value, int searched, move m, const board& b);
// Depth of a reduced move (new_depth already holds any extension).
int reduced_depth(int depth, int new_depth, int searched, int class_value);
// The depth a move is searched at first: new_depth, reduced for a late quiet move.
inline int late_move_depth(int depth, int new_depth, int searched, int class_value, move m,
                           const board& b) {
  return reducible(class_value, searched, m, b)
             ? reduced_depth(depth, new_depth, searched, class_value)
             : new_depth;
}
// Searches a move after the node's first, made on b, its child at `height`: a null window at
// search_depth; above alpha, the full window at new_depth at a PV node, elsewhere (for a reduced
// move) the null window at new_depth and, should that fail high, the full window. The child's
// line in child; node_type is the node's.
inline int later_move_search(search_thread& t, board& b, int alpha, int beta, int search_depth,
                             int new_depth, int height, move* child, int node_type) {
  int v = -full_search(t, b, -alpha - 1, -alpha, search_depth, height, child, CUT_NODE, true);
  if (v <= alpha) return v;
  if (node_type == PV_NODE)
    return -full_search(t, b, -beta, -alpha, new_depth, height, child, PV_NODE, true);
  if (search_depth < new_depth) {
    v = -full_search(t, b, -alpha - 1, -alpha, new_depth, height, child, -node_type, true);
    if (v >= beta)
      v = -full_search(t, b, -beta, -alpha, new_depth, height, child, -node_type, true);
  }
  return v;
}
// Futility margin by remaining depth (-3..5).
int futility_margin(int depth);
// The depth futility assumes for a quiet move: lowered late in the list by its hit ratio.
int move_count_futility_depth(int depth, int searched, int class_value);
// The table entry of a finished node: bounds from best against the window, the static value.
void store_result(const board& b, move best_move, int depth, int best, int entry_alpha, int beta,
                  int height, int static_value);
