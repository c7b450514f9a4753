// "go": keyword parsing, time allocation, the state of the search it starts and the best-move
// output.
#pragma once

#include <cstdint>

#include "search/search_record.h"

inline constexpr int MOVES_TO_GO_DEFAULT = 30;
inline constexpr std::int64_t NODE_LIMIT_MIN = 1000;

// The "go" search and its bestmove; cleared at start-up.
struct go_session {
  bool search_running;    // a "go" search is in progress on the main thread
  bool hold_bestmove;     // the running search is infinite/ponder: bestmove waits
  bool bestmove_pending;  // a held search ended; "stop"/"ponderhit" prints its bestmove
  bool quit_pending;      // "quit" came during a multi-threaded search: quit once it returns
  search_record search;   // of the last search started
};

// Parses a "go" command, runs the search and prints the result (unless it is held, or a quit is
// pending: the caller then quits).
void parse_go(const char* command);
// "stop": a running search ends and prints its bestmove; a held one is printed now.
void go_stop();
// "ponderhit": the running search goes on under its time limits; a held bestmove is printed now.
void go_ponderhit();
// "quit" during a search with helper threads: the search stops, held or not, and ends in the quit
// (quit_if_requested) once it has returned.
void go_quit_once_returned();
// Fills the time limits of session.go.search from a clock, increment (seconds) and moves to go.
void time_allocate(double time, double increment, int moves_to_go);
// Final statistics, hashfull and "bestmove".
void report_best_move();
