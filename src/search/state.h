// The record each search thread owns, and the search control every thread reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"
#include "platform/threads.h"

inline constexpr int HEIGHT_MAX = MAX_HEIGHT;  // plies from the root; also a PV buffer's length
inline constexpr int LAST_SEARCHED_HEIGHT = HEIGHT_MAX - 2;  // deeper nodes only evaluate
inline constexpr int CHECK_INTERVAL = 10000;  // main-thread nodes between two search_poll calls

// Node types: open window, expected fail high, expected fail low.
inline constexpr int PV_NODE = 0;
inline constexpr int CUT_NODE = 1;
inline constexpr int ALL_NODE = -1;

inline constexpr int HISTORY_SLOTS = PIECE_KINDS * 64;  // piece_index * 64 + destination

struct split_point;  // parallel.h

// Everything one search thread writes while it searches. Only its own thread writes it (a worker
// takes over its master's move tables itself when it joins a split point), but for the split
// point a master books it for, set before the worker is handed it; the counters and the current
// line are atomic because the main thread reads them for the statistics. Records start on cache
// lines of their own: the node counter is written at every node.
struct alignas(CACHE_LINE_BYTES) search_thread {
  int index;  // 0 for the main thread; selects the thread's evaluation caches
  std::atomic<std::uint64_t> nodes;
  // The split point worked under, null when none. The stop test reads it at every node: it shares
  // the node counter's cache line, which every node keeps in the cache.
  split_point* active;
  std::atomic<int> max_height;
  int check_countdown;  // main thread: nodes left until the next search_poll
  std::atomic<move> current_line[HEIGHT_MAX + 2];  // move played at each height, 0 after the last
  move killers[HEIGHT_MAX][2];
  move counter_moves[HISTORY_SLOTS][2];   // by the previous move's piece and destination
  move followup_moves[HISTORY_SLOTS][2];  // by the own move two plies back
};

// The record of thread `index` (0 .. MAX_THREADS - 1).
search_thread& thread_record(int index);
inline search_thread& main_thread() { return thread_record(0); }

// Search control.
extern std::atomic<bool> stop_request;
extern int search_thread_count;  // threads taking part in the current search
extern int draw_value[COLOURS];  // +contempt for the side to move at the root, -contempt other

// Per-search reset of every record: node counters, maximum heights, current lines and the poll
// countdown (the move tables are cleared with the ordering tables).
void search_threads_reset();
int search_max_height();  // over all threads, for "seldepth"
std::uint64_t total_nodes();

// A split point on the thread's chain (from the one it works under up through the parents) has
// been stopped by a cutoff (parallel.cpp).
bool split_point_stopped(const search_thread& t);
// The current line up to its terminating 0, copied out of the thread's record.
void current_line_copy(const search_thread& t, move* line);
