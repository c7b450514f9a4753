// Where the search asks the Nalimov tables: the settings taken at every search start and the probe
// made at node entry.
#pragma once

#include "board/board.h"

// "EGTB", "EGTB Depth" and the largest table size, as they stood at the start of the search.
struct nalimov_search_settings {
  bool enabled;
  int depth;    // zero-window nodes are probed only from this depth on
  int largest;  // men of the largest table (0: none)
};
extern nalimov_search_settings nalimov_settings;

// Copies the settings for the search about to start.
void nalimov_settings_copy();

// The node's probe: with the tables on, no more men than the largest table, and an open window
// (or a non-PV node at least "EGTB Depth" deep), a position the tables know is stored in the
// transposition table and its value for this height returned. False when nothing was probed or
// the tables gave no answer.
bool nalimov_node_probe(const board& b, int alpha, int beta, int depth, int height, int node_type,
                        int& value);
