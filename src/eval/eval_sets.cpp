#include "eval/eval_sets.h"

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
  for (square_set set = sets.side[WHITE].bishops | sets.side[BLACK].bishops; set != 0;
       set &= set - 1) {
    const int index = __builtin_ctzll(set);
    sets.reach[index] = bishop_reach(index, occupied);
  }
  for (square_set set = sets.side[WHITE].rooks | sets.side[BLACK].rooks; set != 0; set &= set - 1) {
    const int index = __builtin_ctzll(set);
    sets.reach[index] = rook_reach(index, occupied);
  }
  for (square_set set = sets.side[WHITE].queens | sets.side[BLACK].queens; set != 0;
       set &= set - 1) {
    const int index = __builtin_ctzll(set);
    sets.reach[index] = queen_reach(index, occupied);
  }
}
