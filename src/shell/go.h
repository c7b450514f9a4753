// "go": keyword parsing, time allocation and the best-move output.
#pragma once

#include <cstdint>

inline constexpr int MOVES_TO_GO_DEFAULT = 30;
inline constexpr std::int64_t NODE_LIMIT_MIN = 1000;

// Parses a "go " line, runs the search and prints the result (unless it is held).
void parse_go(const char* line);
// Fills the time limits of search_limits from a clock, increment (seconds) and moves to go.
void time_allocate(double time, double increment, int moves_to_go);
// Final statistics, hashfull and "bestmove".
void report_best_move();
