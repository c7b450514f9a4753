// Move ordering: the staged pickers of the full and quiescence searches, and the history,
// hit-ratio, killer, counter-move and follow-up updates.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/attack.h"
#include "board/board.h"
#include "board/movegen.h"
#include "search/state.h"

// Stage codes.
inline constexpr int STAGE_EVASIONS = 1;  // pre-scored legal evasions
inline constexpr int STAGE_TABLE_MOVE = 2;
inline constexpr int STAGE_GOOD_CAPTURES = 3;
inline constexpr int STAGE_BAD_CAPTURES = 4;
inline constexpr int STAGE_KILLERS = 5;
inline constexpr int STAGE_COUNTER_MOVES = 6;
inline constexpr int STAGE_FOLLOWUP_MOVES = 7;
inline constexpr int STAGE_QUIET_MOVES = 8;
inline constexpr int STAGE_QS_EVASIONS = 9;
inline constexpr int STAGE_QS_CAPTURES = 10;
inline constexpr int STAGE_QS_CHECKS = 11;
inline constexpr int STAGE_END = 17;

// Class values of returned moves (read by reductions and futility).
inline constexpr int CLASS_WINNING_CAPTURE = 524288;
inline constexpr int CLASS_LOSING_CAPTURE = 262144;
inline constexpr int CLASS_KILLER = 131072;
inline constexpr int CLASS_TABLE_MOVE = 65535;
inline constexpr int CLASS_EVASION = 65535;
inline constexpr int CLASS_COUNTER_MOVE = 65536;
inline constexpr int CLASS_FOLLOWUP_MOVE = 32768;
inline constexpr int CLASS_HIT_RATIO_MAX = 16384;

// Main picker: one per node of the full search (also shared by a split point under its lock).
struct move_picker {
  board* pos;  // the board moves are generated on (a split point's worker sets its own)
  const check_info* checks;
  int depth;
  int height;
  move table_move;
  move killer1, killer2;
  move counter1, counter2;    // as offered
  move followup1, followup2;  // as offered
  move previous;              // current_line at height - 1
  move before_previous;       // current_line at height - 2
  int sequence;               // index into the stage sequence table
  int stage;
  int read;
  int class_value;                // of the last returned move
  std::uint64_t offered_targets;  // destinations of the moves offered before the quiet moves
  bool quiets_pruned;  // set by the search: the quiet stages' moves will mostly be pruned, so
                       // their children's entries are not prefetched
  bool prefetched;     // the last returned move's child entries are loading
  pin_cache pins;      // of the position, filled while moves are tested for legality
  move_list list;
  move_list deferred;  // losing captures, tried last
};

// Quiescence picker.
struct qs_picker {
  board* pos;
  const check_info* checks;
  int depth;
  move table_move;
  int node_type;
  int sequence;
  int stage;
  int read;
  pin_cache pins;
  move_list list;
};

// The history score of one slot and its hit counts: a cutoff updates them together, so they share
// one record (and one cache line) instead of lying in three arrays.
struct history_record {
  std::atomic<std::int16_t> value;
  std::atomic<std::uint16_t> hits;
  std::atomic<std::uint16_t> total;
  std::uint16_t unused = 0;  // 8 bytes: a record never straddles two cache lines
};
static_assert(sizeof(history_record) == 8);

// The history tables, shared by all threads and updated with relaxed atomic loads and stores
// (cleared at every search start by ordering_clear). The two large tables are read here, but
// written only by the updates below and the two setters: ordering_clear zeroes only the rows they
// wrote, which the row flags note.
struct history_tables {
  alignas(CACHE_LINE_BYTES) history_record slots[HISTORY_SLOTS];
  // By the previous move's slot (the row) and the move's own.
  alignas(CACHE_LINE_BYTES) std::atomic<std::int16_t> counter[HISTORY_SLOTS][HISTORY_SLOTS];
  // By the own move two plies back (the row) and the move's own.
  alignas(CACHE_LINE_BYTES) std::atomic<std::uint16_t> followup[HISTORY_SLOTS][HISTORY_SLOTS];
  std::atomic<bool> counter_rows_written[HISTORY_SLOTS];
  std::atomic<bool> followup_rows_written[HISTORY_SLOTS];
};
extern history_tables history;
void counter_history_set(int row, int index, int value);
void followup_history_set(int row, int index, int value);

// Clears every ordering table (history 0, hit and total 1, every thread's killer, counter and
// follow-up moves 0); at every search start.
void ordering_clear();

// Stable insertion sort by value, highest first.
void move_list_sort(move_list& list);
// Scores a list (root, evasions): table move, captures by exchange, killers, history.
void note_moves(const search_thread& t, move_list& list, const board& b, int height,
                move table_move);

// In check (checks.count > 0) the picker holds the legal evasions, pre-scored; list.size is then
// the number of replies.
void sort_init(const search_thread& t, move_picker& p, board& b, const check_info& checks,
               int depth, int height, move table_move);
// Next move or 0 when exhausted; sets p.class_value.
move next_move(const search_thread& t, move_picker& p);
// Starts loading the child entries of a move returned without (p.prefetched false).
void next_move_prefetch(const search_thread& t, const move_picker& p, move m);

// Sequence by check state and depth (in check, depth 0, below 0).
void qs_sort_init(qs_picker& p, board& b, const check_info& checks, int depth, move table_move,
                  int node_type);
move qs_next_move(qs_picker& p);

// Quiet move becomes the thread's killer 1 at this height.
void good_move(search_thread& t, const board& b, int height, move m);
// End of a node whose best move is quiet; played holds the moves searched, in order.
void history_update(search_thread& t, const board& b, int depth, int height, move best_move,
                    int moves_searched, const move* played, bool cutoff, bool in_check);

// History index of a move not yet played: piece on its origin * 64 + destination.
int history_index(const board& b, move m);
// History score of a slot.
inline int history_value(int index) {
  return history.slots[index].value.load(std::memory_order_relaxed);
}
// Hit ratio of a quiet move, 0..16384.
int history_hit_ratio(int index);
