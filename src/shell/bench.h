// "vornak bench [DEPTH]": fixed-depth searches of fixed positions, run in the engine itself. Their
// total node count is the engine's behaviour signature (build/bench measures the same through UCI).
#pragma once

#include <span>

// The bench positions as FEN: openings, middlegames, endgames.
std::span<const char* const> bench_positions();
// The depth the recorded signature was measured at.
int bench_default_depth();
// Searches every bench position to `depth` as an interface would (no book, a new game before each
// "go depth N"), printing one line per position, then "Nodes searched" and "Nodes/second".
void bench_run(int depth);
