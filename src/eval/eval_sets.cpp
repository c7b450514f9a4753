/*
 * Derives the square sets that the evaluation terms share from the board's bitboards. Each
 * colour's men are copied by kind and its queens merged into both slider unions; the reaches come
 * last, since they need those sets and the occupancy of both colours.
 */
#include "eval/eval_sets.h"

namespace {

// The reach of every slider of one kind on the squares of `sliders`.
template <square_set (*reach)(int, square_set)>
void fill_reach(eval_sets& sets, square_set sliders, square_set occupied) {
  // Each round clears the lowest set bit, and the test for zero comes first because
  // __builtin_ctzll is undefined for an empty set.
  for (; sliders != 0; sliders &= sliders - 1) {
    const int index = __builtin_ctzll(sliders);
    sets.reach[index] = reach(index, occupied);
  }
}

}  // namespace

void eval_sets_build(const board& b, const std::uint64_t pawn_attacks[COLOURS], eval_sets& sets) {
  const square_set occupied = b.men_bits[WHITE] | b.men_bits[BLACK];
  sets.occupied = occupied;
  for (colour c = WHITE; c <= BLACK; ++c) {
    side_sets& s = sets.side[c];
    s.men = b.men_bits[c];
    s.pawn_attacks = pawn_attacks[c];
    s.knights = b.kind_bits[KNIGHT_KIND + c];
    s.bishops = b.kind_bits[BISHOP_KIND + c];
    s.rooks = b.kind_bits[ROOK_KIND + c];
    s.queens = b.kind_bits[QUEEN_KIND + c];
    s.diagonal = s.bishops | s.queens;
    s.straight = s.rooks | s.queens;
  }
  // Both colours' sliders of a kind in one pass.
  fill_reach<bishop_reach>(sets, sets.side[WHITE].bishops | sets.side[BLACK].bishops, occupied);
  fill_reach<rook_reach>(sets, sets.side[WHITE].rooks | sets.side[BLACK].rooks, occupied);
  fill_reach<queen_reach>(sets, sets.side[WHITE].queens | sets.side[BLACK].queens, occupied);
}
