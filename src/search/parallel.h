// Parallel search (young brothers wait): helper threads that sleep between searches and, during a
// search, join split points - nodes whose first move is searched, with the remaining moves
// handed out from the owner's picker to every thread working on the node.
#pragma once

#include <atomic>

#include "board/board.h"
#include "platform/threads.h"
#include "search/ordering.h"
#include "search/split_point.h"
#include "search/state.h"

inline constexpr int SPLIT_POINTS_PER_THREAD = 8;
inline constexpr int SPLIT_WORKERS_MAX = 4;  // booked helpers per split point, master not counted
inline constexpr int SPLIT_DEPTH_MIN = 4;

// Thread states. The owner of a state change and the thread reading it hand over a split point
// through them, so they are stored with release and loaded with acquire.
inline constexpr int STATE_PARK_REQUEST = 0;
inline constexpr int STATE_WAITING = 1;  // asleep on its event
inline constexpr int STATE_IDLE = 2;     // spinning, available for booking
inline constexpr int STATE_BOOKED = 3;
inline constexpr int STATE_WORK_ASSIGNED = 4;
inline constexpr int STATE_SEARCHING = 5;
inline constexpr int STATE_EXIT_REQUEST = 6;
inline constexpr int STATE_ENDED = 7;

// The parallel part of a thread's record (the split point it works under is in its search_thread).
struct alignas(CACHE_LINE_BYTES) parallel_thread {
  split_point split_points[SPLIT_POINTS_PER_THREAD];
  std::atomic<int> split_count;  // changed under the split lock
  auto_reset_event event;
  bool event_ready;  // made once, kept for the life of the process
  bool started;
  std::atomic<int> state;
  thread_handle handle;
};

parallel_thread& parallel_record(int index);

// Threads of the current configuration, the main one included ("Threads" at thread_create).
int configured_threads();
// Helper threads running now.
int helper_threads_started();
// Split points created since the current (or last) search woke the helpers.
int split_points_made();

// Reads "Threads" and starts that many threads minus one, or as many as the system gives: returns
// how many threads run, the main one included.
int thread_create();
// Start of a search: every helper leaves its event and spins, available for booking.
void threads_wake();
// End of a search: every helper goes back to sleep on its event.
void threads_park();
// Ends every helper thread (before the count changes, and at quit); they must be parked.
void threads_exit();
// Ends the parked helpers from index `count` on: `count` threads run on.
void threads_trim(int count);

// A thread that could join a split point of `t` is spinning.
bool idle_thread_available(const search_thread& t);

// The node's state when it is offered; on a split, best and best_move hold the node's result.
struct split_node {
  board* pos;
  int alpha;
  int entry_alpha;
  int beta;
  int depth;
  int height;
  move* pv;
  int node_type;
  int best;
  int moves_searched;
  move best_move;
  move_picker* picker;
  int static_value;
  move* played;
  bool in_check;
};

// Shares the rest of the node with idle threads and searches it with them; false when no split
// was made (no worker, or the thread already owns SPLIT_POINTS_PER_THREAD split points).
bool split_point_try(search_thread& t, split_node& node);

// The move loop's offer after each searched move: more than one thread, deep enough, a node
// with a real choice and a window inside the evaluation range, and a worker to take it.
inline bool split_offer_allowed(const search_thread& t, int depth, bool single_reply, int beta) {
  return search_thread_count > 1 && depth >= SPLIT_DEPTH_MIN && !single_reply &&
         beta <= VALUE_EVAL_LIMIT && beta >= -VALUE_EVAL_LIMIT && !split_point_stopped(t) &&
         idle_thread_available(t);
}
