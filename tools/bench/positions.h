// The bench's fixed positions: openings, middlegames and endgames.
#pragma once

#include <vector>

const std::vector<const char*>& bench_positions();
