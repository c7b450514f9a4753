// The split point: a node of a master offered for sharing, and the stop test every node below one
// reads. The records alone, so that node entry sees the stop chain without the parallel search.
#pragma once

#include <atomic>

#include "board/board.h"
#include "platform/threads.h"
#include "search/ordering.h"
#include "search/state.h"

// What the master knows of move ordering when it splits, for its workers to take over. The pair
// tables start on cache lines of their own: they are rewritten a cache line at a time, only where
// changed.
struct split_tables {
  move killers[HEIGHT_MAX][2];  // heights above the split point's up to killer_top - 1
  int killer_top;
  line_entry current_line[HEIGHT_MAX];  // the master's path to the node: `height` entries
  alignas(CACHE_LINE_BYTES) move counter_moves[HISTORY_SLOTS][2];
  alignas(CACHE_LINE_BYTES) move followup_moves[HISTORY_SLOTS][2];
};

// The node of a master offered for sharing. Fields under `lock` are changed only while holding
// it; the flags and the worker count are read by spinning threads and are atomic. The fields
// read at every node below the split point, those changed under the lock and those written as
// threads join and leave lie on separate cache lines.
struct split_point {
  alignas(CACHE_LINE_BYTES) std::atomic<bool> stop;  // a move produced a cutoff
  split_point* parent;

  alignas(CACHE_LINE_BYTES) spin_lock lock;
  int alpha;
  move best_move;
  int best_value;
  int moves_searched;
  int moves_taken;
  std::atomic<bool> exhausted;
  move_picker* picker;  // the master's, shared; works on the board of the thread calling it
  move* played;         // the master's played-moves list
  move* pv;             // the master's line buffer
  int beta;
  int entry_alpha;
  int depth;
  int height;
  int node_type;
  int static_value;
  bool in_check;
  int master;

  // Threads still working on it, master included.
  alignas(CACHE_LINE_BYTES) std::atomic<int> workers;
  std::atomic<bool> slaves[MAX_THREADS];

  // The master's board at the node and its move-ordering tables; each worker copies them once.
  alignas(CACHE_LINE_BYTES) board pos;
  split_tables tables;
};

// A cutoff at sp or at a split point it lies under: the work below sp is void.
inline bool split_chain_stopped(const split_point* sp) {
  for (; sp != nullptr; sp = sp->parent)
    if (sp->stop.load(std::memory_order_relaxed)) return true;
  return false;
}
inline bool split_point_stopped(const search_thread& t) { return split_chain_stopped(t.active); }
