// Node entry and node bookkeeping shared by the full and the quiescence search: counting and the
// periodic poll, the stop test, draws by rule, mate-distance pruning, the best line, and the table
// entry of a finished node.
#pragma once

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/limits.h"
#include "search/split_point.h"
#include "search/state.h"
#include "search/tt.h"

inline constexpr int MATE_UPPER = VALUE_MATE - 1;  // best score: mate next ply

// Count the node, raise the thread's maximum height, and on the main thread run the poll
// countdown.
inline void search_node_enter(search_thread& t, int height) {
  t.nodes.store(t.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (height > t.max_height.load(std::memory_order_relaxed))
    t.max_height.store(height, std::memory_order_relaxed);
  if (t.index == 0 && t.check_countdown-- <= 0) {
    t.check_countdown += CHECK_INTERVAL;
    search_poll();
  }
}

inline bool search_aborted(const search_thread& t) {
  return stop_request.load(std::memory_order_relaxed) ||
         (search_thread_count > 1 && split_point_stopped(t));
}

inline constexpr int FIFTY_MOVE_CLOCK = 100;
inline constexpr int MATE_BOUND_NEAR = VALUE_MATE - 2;  // lower bound unless mated right here

// Fifty-move rule (clock >= 100, unless exactly 100 and checkmated) or a repetition.
inline bool draw_by_rule(board& b) {
  if (b.halfmove_clock >= FIFTY_MOVE_CLOCK)
    return !(b.halfmove_clock == FIFTY_MOVE_CLOCK && is_checkmate(b));
  return position_repeats(b);
}

// Mate-distance pruning: narrows [alpha, beta] to the scores still reachable at this height.
// True when the window closes; value is then the bound to return.
inline bool mate_distance_cut(board& b, int height, int& alpha, int& beta, int& value) {
  int lower = height - MATE_BOUND_NEAR;
  if (alpha < lower && is_checkmate(b)) lower = height - VALUE_MATE;
  if (alpha < lower) {
    alpha = lower;
    if (lower >= beta) {
      value = lower;
      return true;
    }
  }
  const int upper = MATE_UPPER - height;
  if (upper < beta) {
    beta = upper;
    if (alpha >= upper) {
      value = upper;
      return true;
    }
  }
  return false;
}

// The move just made at this height, leading to the position with this key, is now on the line
// being searched; line_leave takes it off again once it is taken back. The entries past the
// node's height stay 0, so the line is always the path to the node the thread is in.
inline void line_enter(search_thread& t, int height, move m, hash_key key) {
  t.current_line[height].store(line_entry_of(m, key), std::memory_order_relaxed);
}
inline void line_leave(search_thread& t, int height) {
  t.current_line[height].store(MOVE_NONE, std::memory_order_relaxed);
}

// pv = m followed by the child's line; lines end with MOVE_NONE and never pass HEIGHT_MAX.
inline void copy_line(move* pv, move m, const move* child) {
  pv[0] = m;
  int i = 0;
  while (i < HEIGHT_MAX - 2 && child[i] != MOVE_NONE) {
    pv[i + 1] = child[i];
    ++i;
  }
  pv[i + 1] = MOVE_NONE;
}

// Fail-soft bookkeeping after a searched move: a better value takes its line and, above alpha,
// raises the window. True on a beta cutoff.
inline bool raise_best(int v, move m, const move* child, move* pv, int& best, int& alpha,
                       move& best_move, int beta) {
  if (v <= best) return false;
  best = v;
  copy_line(pv, m, child);
  if (v <= alpha) return false;
  alpha = v;
  best_move = m;
  return v >= beta;
}

// The table entry of a finished node: bounds from best against the window, the static value.
inline void store_result(const board& b, move best_move, int depth, int best, int entry_alpha,
                         int beta, int height, int static_value) {
  const int min_value = best > entry_alpha ? value_to_tt(best, height) : TT_MIN_NONE;
  const int max_value = best < beta ? value_to_tt(best, height) : TT_MAX_NONE;
  tt_store(b.key, best_move, depth, min_value, max_value, static_value);
}
