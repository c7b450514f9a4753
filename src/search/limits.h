// The limits of the current search and the rules that stop it: during an iteration (tested by
// the main thread's periodic poll) and between iterations.
#pragma once

#include <cstdint>

#include "board/movegen.h"

// Limits of the current "go"; all zero after the search-state reset.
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
extern search_limits_record search_limits;

// The function the main thread calls at every poll to read and act on waiting input (the
// command loop registers it); none is called until one is registered.
using input_poll_function = void (*)();
void search_set_input_poll(input_poll_function poll);

// Every CHECK_INTERVAL main-thread nodes: statistics line, pending input, then the stop rules.
void search_poll();
// The stop rules of the poll, on the statistics of the last refresh: may set root.limit_reached
// and, once the root may stop, stop_request.
void search_poll_limits();
// The stop rules after a finished iteration of the given depth: may set root.limit_reached.
void iteration_limits(int depth);
