// The state of one search: its limits, the root lists and the board searched, the lines found and
// what went out of them. The caller owns it and hands it to the driver; the stop rules and the
// periodic reports read it.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/movegen.h"
#include "search/root.h"
#include "search/state.h"

inline constexpr int BEST_LINES_SIZE = 256;
inline constexpr int SEARCH_BOARD_ALIGNMENT =
    64;  // a cache line: the board the main thread plays on

struct best_line {
  int move;
  int value;
  int depth;
  int bound;
  std::uint16_t pv[HEIGHT_MAX];  // moves, 0-terminated
};

// Limits of a "go"; all zero after the search-state reset.
struct search_limits_record {
  bool infinite;  // search until "stop" (or "ponderhit" for a ponder search)
  bool depth_limited;
  int depth_limit;
  bool time_limited;
  double time_soft;      // seconds: stops only in a calm position
  double time_hard;      // seconds: absolute
  double time_extended;  // seconds: while the root is in trouble
  bool nodes_limited;
  std::int64_t node_limit;
  bool searchmoves_given;
  move_list searchmoves;
};

// What went out of the principal variations: an interface that listens from the ponderhit on
// must still see a score before "bestmove".
struct pv_output {
  bool shown_since_mark;  // printed since the search started or since "ponderhit"
  bool exact_form;        // the form of the last one printed
};

struct search_record {
  alignas(SEARCH_BOARD_ALIGNMENT) board search_board;
  search_limits_record limits;
  root_state root;
  pv_output pv_printed;
  move_list root_moves_all;
  move_list root_list;
  move_list tb_root_moves;   // the root moves that keep the tablebase result
  move_list tb_root_scores;  // every root move with its table score, when DTZ tables judged them
  // One slot per root move plus the sort sentinel.
  best_line lines[BEST_LINES_SIZE + 1];
};
