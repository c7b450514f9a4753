// The root moves a "go searchmoves" list or the tablebase result leaves to the search.
#pragma once

#include "board/movegen.h"

// Keeps, in their order, the root moves named in `wanted`, and the last root move too when
// `keep_last` (a "searchmoves" list always leaves it to the search); the value column moves
// with them.
void root_keep_moves(move_list& list, const move_list& wanted, bool keep_last);

// The Syzygy root filter: where the tables cover the root (probing on, few enough men, and every
// root move's probe answered), `scores` receives every root move with its table score, whatever
// the number of moves, and the result is true when the moves are filtered: `kept` then holds
// those that keep the best result. Where distance-to-zeroing tables cover the root, the moves are
// judged by their distance and the half-move clock (a win the fifty-move rule would spoil is no
// win while "Syzygy50MoveRule" holds), a win keeps only the moves that still win in time, and a
// win nearer its zeroing scores higher, a loss that lasts longer higher; otherwise their WDL
// values decide (no filter with two moves or fewer). Every move losing leaves nothing to filter.
bool syzygy_root_filter(board& b, move_list& root_list, int nalimov_largest, move_list& kept,
                        move_list& scores);
// The score shown for a root move the tables judged: theirs, unless the search proved a mate
// (an exact value) in the direction they give.
int syzygy_root_shown_score(int search_value, bool exact, int table_score);
