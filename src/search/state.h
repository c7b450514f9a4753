// Per-thread search state shared by every search file: the stop flag, node counting and polling,
// the line being searched, draw values and the move-ordering tables.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"
#include "shell/stats.h"

inline constexpr int HEIGHT_MAX = MAX_HEIGHT;  // plies from the root; also a PV buffer's length
inline constexpr int VALUE_LINE_EMPTY = -32768;
inline constexpr int LAST_SEARCHED_HEIGHT = HEIGHT_MAX - 2;  // deeper nodes only evaluate
inline constexpr int MATE_UPPER = VALUE_MATE - 1;            // best score: mate next ply
inline constexpr int CHECK_INTERVAL = 10000;  // thread-0 nodes between two search_poll calls

// Node types: open window, expected fail high, expected fail low.
inline constexpr int PV_NODE = 0;
inline constexpr int CUT_NODE = 1;
inline constexpr int ALL_NODE = -1;

inline constexpr int HISTORY_SLOTS = PIECE_KINDS * 64;  // piece_index * 64 + destination

// Search control.
extern std::atomic<bool> stop_request;
extern int search_thread_count;  // threads taking part in the current search (1 until parallel)
extern int draw_value[COLOURS];  // +contempt for the side to move at the root, -contempt other
extern int check_countdown;      // thread 0: nodes left until the next search_poll
extern int check_interval;

// Defined with the "go" handling; runs on thread 0 only, may set stop_request.
void search_poll();
// Defined with the full search: a drawn ending the material table recognises (< 5 men).
struct board;
bool recognised_draw(const board& b, int thread);

// One record per thread; each is written only by its own thread.
// Node counters are the statistics' (shell/stats.h).
struct search_thread {
  std::atomic<int> max_height;
  move current_line[HEIGHT_MAX + 2];  // move played at each height, 0 after the last
};
extern search_thread search_threads[MAX_THREADS];

// The line being searched now ends with m at this height.
inline void line_enter(search_thread& t, int height, move m) {
  t.current_line[height] = m;
  t.current_line[height + 1] = MOVE_NONE;
}

// Clears maximum heights and current lines of every thread, and the poll countdown.
void search_state_reset();
int search_max_height();  // over all threads, for "seldepth"

// A split point on the thread's chain has been stopped (always false with one thread).
bool split_point_stopped(int thread);

inline bool search_aborted(int thread) {
  return stop_request.load(std::memory_order_relaxed) ||
         (search_thread_count > 1 && split_point_stopped(thread));
}

// Node entry bookkeeping: count, raise the maximum height, and on thread 0 run the poll countdown.
inline void search_node_enter(int thread, int height) {
  search_thread& t = search_threads[thread];
  count_node(thread);
  if (height > t.max_height.load(std::memory_order_relaxed))
    t.max_height.store(height, std::memory_order_relaxed);
  if (thread == 0 && check_countdown-- <= 0) {
    check_countdown += check_interval;
    search_poll();
  }
}

// Move-ordering tables (cleared at every search start by ordering_clear).
// Shared by all threads, updated with relaxed atomic loads and stores.
extern std::atomic<std::int16_t> history[HISTORY_SLOTS];
extern std::atomic<std::uint16_t> history_hit[HISTORY_SLOTS];
extern std::atomic<std::uint16_t> history_total[HISTORY_SLOTS];
extern std::atomic<std::int16_t> counter_history[HISTORY_SLOTS][HISTORY_SLOTS];
extern std::atomic<std::uint16_t> followup_history[HISTORY_SLOTS][HISTORY_SLOTS];
// Per thread.
extern move killers[MAX_THREADS][HEIGHT_MAX][2];
extern move counter_moves[MAX_THREADS][HISTORY_SLOTS][2];
extern move followup_moves[MAX_THREADS][HISTORY_SLOTS][2];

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
