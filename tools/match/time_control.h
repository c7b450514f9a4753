// Search limits of a match: clock with increment, fixed time per move, fixed nodes or depth.
#pragma once

#include <string>

enum class limit_kind { clock, move_time, nodes, depth };

struct time_control {
  limit_kind kind = limit_kind::clock;
  double base = 0;       // seconds on the clock at the start (and of each session)
  double increment = 0;  // seconds added after each move
  int moves = 0;         // moves per session, 0 for the whole game
  double move_time = 0;  // seconds per move
  long long nodes = 0;
  int depth = 0;
};

// "[moves/]base[+increment]" in seconds, for example "10+0.1", "40/60", "0.5+0".
bool parse_clock(const std::string& text, time_control& tc, std::string& error);
// A positive number of seconds per move.
bool parse_move_time(const std::string& text, time_control& tc, std::string& error);
// A positive count for "nodes" or "depth".
bool parse_count_limit(const std::string& text, limit_kind kind, time_control& tc,
                       std::string& error);
// The PGN TimeControl tag: "10+0.1", "40/60", or "-" (unknown) for the other limits.
std::string time_control_tag(const time_control& tc);
