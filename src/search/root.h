// What the driver knows about the root of the running search: read by the stop rules and the
// periodic lines, written by the driver and the root search.
#pragma once

#include "board/move.h"
#include "board/types.h"

struct board;

struct root_state {
  int last_value;
  bool easy_move;
  bool score_drop;
  bool score_drop_previous;
  bool best_changed;
  bool limit_reached;
  bool root_failing;
  bool late_fail_high;
  bool can_stop;
  int root_depth;
  move root_move;
  int root_move_index;
  int root_move_count;
  int pv_lines;  // lines searched with a full window each iteration
  int multipv;   // lines printed per report
  bool strength_limited;
  bool show_current_line;
  int threads;  // threads searching (fewer than "Threads" when the system refused some)
  bool show_refutations;
  bool analyse_mode;
  bool show_wdl;               // "UCI_ShowWDL": every score carries the win-rate model's W/D/L
  bool tb_root_filter;         // the root moves are limited to those keeping the tablebase result
  const board* position;       // the root position (the caller's board, untouched while searching)
  notation castling_notation;  // of the moves printed
};
extern root_state root;
