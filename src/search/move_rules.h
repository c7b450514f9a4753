// The rules a node applies to each of its moves: the extensions that set the child's depth,
// futility and move-count pruning, the late-move reduction, and the search of the move with its
// re-searches. The full search's move loop and the split-point search both go through them (the
// null-move verification takes the depths alone); they run for every move, so they are defined
// inline below.
#pragma once

#include "board/attack.h"
#include "board/board.h"
#include "board/move.h"
#include "board/see.h"
#include "search/full_search.h"
#include "search/ordering.h"
#include "search/state.h"

inline constexpr int REDUCTION_SIZE = 64;

namespace move_rules_detail {

// k <= sqrt(a) + sqrt(b), in whole numbers (a, b, k >= 0): k <= sqrt(a), or else
// k * k + a - b <= 2 * k * sqrt(a), squared where its left side is positive.
constexpr bool at_most_root_sum(long long k, long long a, long long b) {
  if (k * k <= a) return true;
  const long long rest = k * k + a - b;
  return rest <= 0 || rest * rest <= 4 * k * k * a;
}

struct reduction_table {
  unsigned char plies[REDUCTION_SIZE][REDUCTION_SIZE];
};

// floor(sqrt(depth - 1) + sqrt(moves - 1)), and 0 at depth 0 or move 0.
constexpr reduction_table reductions_make() {
  reduction_table table{};
  for (int d = 1; d < REDUCTION_SIZE; ++d) {
    for (int m = 1; m < REDUCTION_SIZE; ++m) {
      int r = 0;
      while (at_most_root_sum(r + 1, d - 1, m - 1)) ++r;
      table.plies[d][m] = static_cast<unsigned char>(r);
    }
  }
  return table;
}

}  // namespace move_rules_detail

// The late-move reduction by depth and moves searched before the move.
inline constexpr move_rules_detail::reduction_table REDUCTIONS =
    move_rules_detail::reductions_make();

// The child's depth: depth - 1, or depth for an extended move.
inline int full_new_depth(int depth, move m, board& b, bool single_reply, bool in_pv,
                          bool in_check);

// What the rules read of the node a move is played from; fixed for the node's move loop.
struct move_node {
  int depth;
  int static_value;  // the mover's, for futility
  move table_move;   // never pruned
  bool pv_node;
  bool in_check;
  bool single_reply;  // in check with one evasion
  bool reduces;       // neither PV nor in check: late quiet moves are reduced
  bool prunes;        // and shallow: futility and move-count pruning apply
};
// The record of a node for its move loop.
inline move_node move_node_of(int depth, int static_value, move table_move, bool pv_node,
                              bool in_check, bool single_reply);

// The child's depth of m: depth - 1, or depth when extended.
inline int move_new_depth(const move_node& node, move m, board& b);
// The depth m is searched at first: new_depth, reduced for a late quiet move of a node neither PV
// nor in check. `late` is the count the reduction reads: in the node's own loop the moves
// searched before m, at a split point the moves its picker has handed out, m included.
inline int move_search_depth(const move_node& node, move m, const board& b, int new_depth, int late,
                             int class_value);
// Futility and move-count pruning at a shallow node neither PV nor in check, `searched` moves
// before m: true when m is skipped. A move futility skips leaves its futility value (the node's
// best may rise to it), one pruned by move count VALUE_NONE.
inline bool move_pruned(const move_node& node, move m, board& b, int new_depth, int searched,
                        int class_value, int alpha, int& futility_value);
// Every quiet move that is not extended would be pruned now: the picker need not prefetch their
// children.
inline bool quiet_moves_pruned(const move_node& node, int searched, int alpha);
// Searches m, made on b, its child at `height` (line in child): the node's first move with the
// full window at search_depth; a later one with a null window at search_depth and, above alpha,
// the full window at new_depth at a PV node, elsewhere (for a reduced move) the null window at
// new_depth and, should that fail high, the full window. node_type is the node's.
inline int move_search(search_thread& t, board& b, int alpha, int beta, int search_depth,
                       int new_depth, int height, move* child, int node_type, bool first);

// ---------------------------------------------------------------------------------------------
// The definitions; move_rules_detail holds what only they use.

namespace move_rules_detail {

inline constexpr int FUTILITY_DEPTH = 6;
inline constexpr int CAPTURE_FUTILITY_DEPTH = 3;
inline constexpr int CAPTURE_FUTILITY_SLACK = 60;
inline constexpr int MOVE_COUNT_PRUNE_SLACK = 5;
inline constexpr int LMR_MIN_SEARCHED = 3;
inline constexpr int LMR_CAPPED_DEPTH = 5;
inline constexpr int PAWN_ENDING_PIECES = 3;  // both kings and the piece being captured

// Hit-ratio thresholds of the move-count futility and the depth each takes off.
inline constexpr int HIT_RATIO_STEPS[3] = {2054, 4108, 8217};
inline constexpr int HIT_RATIO_DEPTH_CUT[3] = {3, 2, 1};

// Futility margin by depth -3..5.
inline constexpr int FUTILITY_OFFSET = 3;
inline constexpr int FUTILITY_MARGIN[FUTILITY_DEPTH + FUTILITY_OFFSET] = {
    0, 0, 0, 60, 110, 310, 610, 30000, 30000};

inline int futility_margin(int depth) { return FUTILITY_MARGIN[depth + FUTILITY_OFFSET]; }

// The extensions only a PV node grants: a winning recapture (or, in check, a winning capture) and
// a safe push to the seventh rank. Out of line, so that the test of every other move needs no
// stack frame.
bool pv_extension(move m, const board& b, bool in_check);

// Pawn moves that are never reduced or pruned by move count (m moves a pawn).
bool pawn_move_is_protected(move m, const board& b);
inline bool protected_pawn_move(move m, const board& b) {
  return piece_is_pawn(b.squares[move_from(m)]) && pawn_move_is_protected(m, b);
}

// Captures futility never prunes: pushes to the last two ranks, queen captures, and captures of
// a pawn about to promote.
inline bool dangerous_capture(move m, const board& b) {
  const colour us = b.side_to_move;
  const square from = move_from(m), to = move_to(m);
  if (piece_is_pawn(b.squares[from]) && relative_rank(us, to) >= 6) return true;
  if (move_is_en_passant(m)) return false;
  const piece victim = b.squares[to];
  if ((victim & QUEEN_FLAGS) == QUEEN_FLAGS) return true;
  return piece_is_pawn(victim) && relative_rank(us, to) <= 1;
}

// The depth futility assumes for a quiet move: lowered late in the list by its hit ratio.
inline int move_count_futility_depth(int depth, int searched, int class_value) {
  int d = depth;
  if (searched >= 2 * depth + 1 && class_value < CLASS_HIT_RATIO_MAX) {
    for (int i = 0; i < 3; ++i) {
      if (class_value < HIT_RATIO_STEPS[i]) {
        d -= HIT_RATIO_DEPTH_CUT[i];
        break;
      }
    }
  }
  return d;
}

// At the shallowest depths, the quiet moves after the first 2 * depth + 5 are pruned outright.
inline bool move_count_prunes(int depth, int searched) {
  return depth < CAPTURE_FUTILITY_DEPTH && searched >= 2 * depth + MOVE_COUNT_PRUNE_SLACK;
}

// Late-move reduction applies: a quiet move late in the list (`searched` moves before it).
inline bool reducible(int class_value, int searched, move m, const board& b) {
  return class_value <= CLASS_COUNTER_MOVE && searched >= LMR_MIN_SEARCHED &&
         !protected_pawn_move(m, b);
}

// Depth of a reduced move (new_depth already holds any extension).
inline int reduced_depth(int depth, int new_depth, int searched, int class_value) {
  const bool extended = new_depth >= depth;
  const bool counter = class_value == CLASS_COUNTER_MOVE;
  const int d = depth < REDUCTION_SIZE ? depth : REDUCTION_SIZE - 1;
  const int s = searched < REDUCTION_SIZE - 1 ? searched : REDUCTION_SIZE - 1;
  int r = REDUCTIONS.plies[d][s];
  if (extended) {
    if (depth == 1) {
      r = 0;
    } else if (depth == 2) {
      r = counter ? 0 : (r < 1 ? r : 1);
    } else if (depth <= LMR_CAPPED_DEPTH || counter) {
      r = r < 1 ? r : 1;
    }
  }
  int search_depth = new_depth - r;
  if (depth >= 2 && search_depth <= 0 && (depth >= 4 || counter)) search_depth = extended ? 2 : 1;
  return search_depth;
}

}  // namespace move_rules_detail

inline int full_new_depth(int depth, move m, board& b, bool single_reply, bool in_pv,
                          bool in_check) {
  using namespace move_rules_detail;
  const int new_depth = depth - 1;
  if (single_reply) return depth;
  if (in_pv && pv_extension(m, b, in_check)) return depth;
  const square to = move_to(m);
  const piece victim = b.squares[to];
  if (victim != EMPTY && !piece_is_pawn(victim) && !move_is_promotion(m) &&
      !move_is_en_passant(m) && b.piece_count[WHITE] + b.piece_count[BLACK] == PAWN_ENDING_PIECES)
    return depth;
  if (move_gives_check(m, b)) return depth;
  return new_depth;
}

inline move_node move_node_of(int depth, int static_value, move table_move, bool pv_node,
                              bool in_check, bool single_reply) {
  using namespace move_rules_detail;
  const bool reduces = !pv_node && !in_check;
  return {depth,    static_value, table_move, pv_node,
          in_check, single_reply, reduces,    reduces && depth < FUTILITY_DEPTH};
}

inline int move_new_depth(const move_node& node, move m, board& b) {
  return full_new_depth(node.depth, m, b, node.single_reply, node.pv_node, node.in_check);
}

inline int move_search_depth(const move_node& node, move m, const board& b, int new_depth, int late,
                             int class_value) {
  using namespace move_rules_detail;
  if (!node.reduces || !reducible(class_value, late, m, b)) return new_depth;
  return reduced_depth(node.depth, new_depth, late, class_value);
}

inline bool move_pruned(const move_node& node, move m, board& b, int new_depth, int searched,
                        int class_value, int alpha, int& futility_value) {
  using namespace move_rules_detail;
  const int depth = node.depth;
  if (!node.prunes || new_depth >= depth || m == node.table_move) return false;
  int fv;
  if (move_is_capture_or_promotion(m, b)) {
    if (depth >= CAPTURE_FUTILITY_DEPTH || dangerous_capture(m, b)) return false;
    fv = node.static_value + futility_margin(depth) + CAPTURE_FUTILITY_SLACK + capture_gain(m, b);
  } else {
    if (protected_pawn_move(m, b)) return false;
    if (move_count_prunes(depth, searched)) {
      futility_value = VALUE_NONE;
      return true;
    }
    fv = node.static_value +
         futility_margin(move_count_futility_depth(depth, searched, class_value));
  }
  if (fv > alpha) return false;
  futility_value = fv;
  return true;
}

inline bool quiet_moves_pruned(const move_node& node, int searched, int alpha) {
  using namespace move_rules_detail;
  return node.prunes && (node.static_value + futility_margin(node.depth) <= alpha ||
                         move_count_prunes(node.depth, searched));
}

inline int move_search(search_thread& t, board& b, int alpha, int beta, int search_depth,
                       int new_depth, int height, move* child, int node_type, bool first) {
  if (first)
    return -full_search(t, b, -beta, -alpha, search_depth, height, child, -node_type, true);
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
