// Passed pawns: rank bonus, king distances, unstoppable and free passers.
#pragma once

#include "board/board.h"
#include "eval/pawns.h"

// Adds the terms of every passed file in the pawn entry, scaled by evaluation.weights.passer.
void score_passed_pawns(const board& b, const pawn_entry& pawns, int& opening, int& endgame);

// Square rule against a lone king for c's pawn on sq.
bool passer_unstoppable(const board& b, square sq, colour c);

// The square in front is empty and the advance does not lose material; a winning advance adds a
// tenth of the exchange to c's accumulators unless the pawn shields its king.
bool passer_is_free(const board& b, square sq, colour c, int& opening, int& endgame);
