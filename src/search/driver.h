// The search driver: root moves, iterative deepening, aspiration windows, several lines, and
// every "info" output that reports search results.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/root.h"
#include "search/search_record.h"
#include "search/state.h"

inline constexpr int BOUND_NONE = 0;
inline constexpr int BOUND_UPPER = 1;
inline constexpr int BOUND_LOWER = 2;
inline constexpr int BOUND_EXACT = 3;
inline constexpr int DEPTH_LINE_EMPTY = -128;
inline constexpr int VALUE_LINE_EMPTY = -32768;  // below every real value: the sort sentinel
inline constexpr int ONE_REPLY_DEPTH = 4;        // depth limit with fewer than two legal moves

// Iteration modes.
inline constexpr int MODE_SINGLE = 0;
inline constexpr int MODE_FIRST = 1;
inline constexpr int MODE_MULTI = 2;
inline constexpr int MODE_LIMITED = 3;

// Resets the record's lines, root state and limits, and the counters, timers and statistics.
void search_state_clear(search_record& s);
// Searches the position under s.limits with the options as they stand at its start, printing
// moves in the given castling notation; the result is in s.lines. The record is the one the poll
// reads until the next search starts.
void search_start(search_record& s, board& b, const notation& castling);

// "ponderhit": from here on the interface listens, so the next "bestmove" needs a principal
// variation printed after it.
void search_mark_ponderhit(search_record& s);
// Before "bestmove": prints s.lines[index] once more, in the form of the last one printed, when
// no principal variation was printed since the search started or since the ponderhit.
void report_line_if_unseen(search_record& s, int index);
// The first root move of the current search (0 when the root has none): played when a "stop"
// came before the first root move had a line.
move root_fallback_move(const search_record& s);
// Moves to mate for output; 0 for a value that is no mate score.
int mate_distance(int value);
// Sorts s.lines (running iteration first, then by value).
void best_lines_sort(search_record& s, bool swap_first);
// Stable descending order of the root list by value.
void root_list_sort(move_list& list);
// Writes a PV into the table, deepest position first.
void store_pv_in_tt(const move* pv, board& b);
// The root move ordering of a new search (base order, then table move, captures, history).
void root_order(move_list& list, board& b);
