// Where the search asks the tablebases: the Nalimov and Syzygy settings taken at every search
// start, the probes made at node entry and the search score of a Syzygy result.
#pragma once

#include "board/board.h"

// "EGTB", "EGTB Depth" and the largest table size, as they stood at the start of the search.
struct nalimov_search_settings {
  bool enabled;
  int depth;    // zero-window nodes are probed only from this depth on
  int largest;  // men of the largest table (0: none)
};
extern nalimov_search_settings nalimov_settings;

// "Syzygy", "Syzygy Depth", "Syzygy50MoveRule" and the largest table, as they stood at the start
// of the search.
struct syzygy_search_settings {
  bool enabled;
  int depth;             // nodes with as many men as the largest table are probed from here on
  int largest;           // men of the largest table (0: none)
  bool fifty_move_rule;  // cursed wins and blessed losses are draws
};
extern syzygy_search_settings syzygy_settings;

inline constexpr int SYZYGY_WIN_SCORE = VALUE_EVAL_LIMIT;  // a win no Nalimov table refines
inline constexpr int SYZYGY_WIN_SCORE_NALIMOV =
    VALUE_EVAL_LIMIT - 5000;  // Nalimov knows the distance

// Copies the settings for the search about to start.
void nalimov_settings_copy();
void syzygy_search_begin();

// The node's probe: with the tables on, no more men than the largest table, and an open window
// (or a non-PV node at least "EGTB Depth" deep), a position the tables know is stored in the
// transposition table and its value for this height returned. False when nothing was probed or
// the tables gave no answer.
bool nalimov_node_probe(const board& b, int alpha, int beta, int depth, int height, int node_type,
                        int& value);
// The Syzygy probe at a node: true when the tables decide the node; `value` is its search score
// at this height (a win is scored below every mate score).
bool syzygy_search_probe(board& b, int depth, int height, int nalimov_largest, int& value);
// Search score of a WDL value at this height: a win (loss) below every mate score, nearer
// wins higher, and lower still when Nalimov tables cover the men; -1, 0 and 1 as they are.
int syzygy_search_score(int wdl, int men, int nalimov_largest, int height);
// The result a search score of a table result stands for: WDL_WIN or WDL_LOSS beyond 1 either
// way, else WDL_DRAW (the results the fifty-move rule turns into draws are scored 1 and -1).
int syzygy_score_result(int score);
// A result the fifty-move rule does not count: cursed wins are wins, blessed losses losses.
int wdl_without_fifty_move_rule(int wdl);
