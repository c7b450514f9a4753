// The rules of one move, the parts out of line: the extensions only a PV node grants, and the pawn
// moves never reduced or pruned by move count.
#include "search/move_rules.h"

namespace {

// No pawn on the file in front of the square, and no enemy pawn in front on the files beside.
bool passed_from(const board& b, square sq, colour us) {
  const int step = pawn_step[us];
  const piece enemy = pawn_of_colour[us ^ 1];
  for (square s = sq + step; b.squares[s] != EDGE; s += step) {
    if (piece_is_pawn(b.squares[s])) return false;
    if (b.squares[s - 1] == enemy || b.squares[s + 1] == enemy) return false;
  }
  return true;
}

}  // namespace

namespace move_rules_detail {

bool pv_extension(move m, const board& b, bool in_check) {
  const square to = move_to(m);
  const bool recapture = b.capture_square != NO_SQUARE && to == b.capture_square;
  if ((recapture || (in_check && move_is_capture_or_promotion(m, b))) && static_exchange(m, b) > 0)
    return true;
  return piece_is_pawn(b.squares[move_from(m)]) && relative_rank(b.side_to_move, to) == 6 &&
         !exchange_loses(m, b);
}

bool pawn_move_is_protected(move m, const board& b) {
  const square to = move_to(m);
  const colour us = b.side_to_move;
  const int rank = relative_rank(us, to);
  if (rank >= 6) return true;
  return rank == 5 && passed_from(b, to, us) && !exchange_loses(m, b);
}

}  // namespace move_rules_detail
