// "go": keyword parsing, time allocation, the search's periodic poll and the best-move output,
// with the statistics, hashfull and current-move lines.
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

inline constexpr int MOVES_TO_GO_DEFAULT = 30;
inline constexpr std::int64_t NODE_LIMIT_MIN = 1000;

// Parses a "go " line, runs the search and prints the result (unless it is held).
void parse_go(const char* line);
// Fills time_soft, time_hard and time_extended from a clock, increment (seconds) and moves to go.
void time_allocate(double time, double increment, int moves_to_go);
// Every check interval of thread 0: statistics, pending input and the stop tests.
void search_poll();
// The stop tests of search_poll, on the statistics of the last refresh.
void search_poll_limits();
// Final statistics, hashfull and "bestmove".
void report_best_move();

// At most once per second: the statistics line (or the current lines), then hashfull.
void report_search_stats();
void report_hashfull();
// After the first second: the root move being searched.
void report_current_move();
// Tablebase hits over all probes of this search (no tablebases yet).
long long tablebase_hits();
