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
struct board;        // board/board.h

// One entry of a thread's current line: the move in the low 16 bits, and above them the upper 48
// bits of the key of the position the move leads to. A reader on another thread replays the line
// from the root and keeps an entry only while the key matches, so a line read while its thread
// moves on never mixes two paths.
using line_entry = std::uint64_t;
inline constexpr line_entry LINE_MOVE_MASK = 0xFFFF;
inline line_entry line_entry_of(move m, hash_key key) { return (key & ~LINE_MOVE_MASK) | m; }
inline move line_entry_move(line_entry e) { return static_cast<move>(e & LINE_MOVE_MASK); }
inline bool line_entry_reaches(line_entry e, hash_key key) {
  return (e & ~LINE_MOVE_MASK) == (key & ~LINE_MOVE_MASK);
}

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
  // The path being searched: the move made at each height below the node the thread is in, 0 at
  // that node's height and beyond (a move is entered once made and cleared once taken back).
  std::atomic<line_entry> current_line[HEIGHT_MAX + 2];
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
// The move of the thread's current line at a height (0 past its end).
inline move line_move(const search_thread& t, int height) {
  return line_entry_move(t.current_line[height].load(std::memory_order_relaxed));
}
// The thread's current line as it stands, checked against the root position: it ends before the
// first entry that is no legal move there, leads elsewhere than its key says (the thread moved
// on while it was read) or is a null move (a line is printed as moves an interface can play).
// Returns its length; `line` is 0-terminated (HEIGHT_MAX entries).
int current_line_copy(const search_thread& t, const board& root, move* line);
