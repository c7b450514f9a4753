/*
 * Tells who attacks what on the board from two views of one position: the square array, walked
 * step by step, and the 64-bit sets, which name attackers without a walk. Pawns are looked up on
 * the squares, as the sets used here leave them out. Shields, the check record and the test
 * whether a move gives check build on both. Only special_move_gives_check alters the board, and it
 * takes the move back before it returns.
 */
#include "board/attack.h"

#include <initializer_list>

#include "board/makemove.h"
#include "board/move.h"

namespace {

// First non-empty square from sq (exclusive) along step.
square first_occupied(const board& b, square sq, int step) {
  // No bounds test is needed: the margin holds EDGE, which is not EMPTY. The step must not be 0.
  do sq += step;
  while (b.squares[sq] == EMPTY);
  return sq;
}

}  // namespace

bool square_attacked(const board& b, square sq, colour c) {
  return pawn_attacks_square(b, sq, c) || attackers_of(b, sq, attacker_kinds_of(b, c)) != 0;
}

// Looks only at squares strictly between the two. A knight jump counts as clear, since its first
// step lands on the target.
bool path_is_clear(const board& b, square from, square to) {
  const int step = delta_step(to - from);
  square t = from + step;
  while (t != to && b.squares[t] == EMPTY) t += step;
  return t == to;
}

bool shields_king(const board& b, square sq, colour c) {
  const square king = b.piece_list[c][0];
  const int s = line_step(king - sq);
  if (s == 0) return false;
  if (first_occupied(b, sq, s) != king) return false;
  const piece p = b.squares[first_occupied(b, sq, -s)];
  return (p & colour_flag(c ^ 1)) != 0 && (p & slider_flags(s)) != 0;
}

square_set king_shields(const board& b, colour c) {
  const square king = b.piece_list[c][0];
  const int k = index_of_square(king);
  square_set sliders = (diagonal_reach_from_index(k) & diagonal_men(b, c ^ 1)) |
                       (straight_reach_from_index(k) & straight_men(b, c ^ 1));
  if (sliders == 0) return 0;
  const square_set occupied = b.men_bits[WHITE] | b.men_bits[BLACK];
  square_set shields = 0;
  for (; sliders != 0; sliders &= sliders - 1) {
    const int s = __builtin_ctzll(sliders);
    const int slot = line_slot_of_delta(square_of_index(s) - king);
    const square_set between = squares_between_on_slot(slot, k, s) & occupied;
    // Clearing the lowest bit leaves 0 only for a single man. With men on e3 and e5 between e1 and
    // e8 a bit remains, so neither is a shield.
    if (between != 0 && (between & (between - 1)) == 0) shields |= between;
  }
  return shields;
}

// sq must not hold a pawn, whose step list is null. Slider steps come in opposite pairs, so the
// step towards the king also stands for moves away from it; a knight has no line step, so a
// shielding knight is always immobile.
bool pinned_immobile(const board& b, square sq, colour c) {
  if (!shields_king(b, sq, c)) return false;
  const int s = line_step(b.piece_list[c][0] - sq);
  for (const int* step = piece_steps[b.squares[sq]]; *step != 0; ++step) {
    if (*step == s) return false;
  }
  return true;
}

namespace {

// The checkers in the order they are recorded: pawns, then pieces in list order.
[[gnu::noinline]] void record_checks(const board& b, check_info& info, bool reachable) {
  const colour c = b.side_to_move;
  const colour o = c ^ 1;
  const square king = b.piece_list[c][0];
  int n = 0;
  const square behind = king - pawn_step[o];
  for (const square from : {behind + 1, behind - 1}) {
    if (b.squares[from] == pawn_of_colour[o]) {
      info.squares[n] = from;
      info.steps[n++] = 0;
    }
  }
  // Two checkers already leave only king steps; a set-up position may hold more (two pawns and a
  // piece), which the lists must not be written past.
  for (const int* list = b.piece_list[o] + 1; reachable && *list != 0 && n < CHECKERS_KEPT;
       ++list) {
    const square from = *list;
    const piece p = b.squares[from];
    const int hits = p & attack_flags(king - from);
    if (hits == 0) continue;
    if (hits & SLIDER_FLAGS) {
      const int step = line_step(king - from);
      if (first_occupied(b, from, step) != king) continue;
      info.squares[n] = from;
      info.steps[n++] = -step;
    } else {
      info.squares[n] = from;
      info.steps[n++] = 0;
    }
  }
  info.count = n;
  info.squares[n] = 0;
  info.steps[n] = 0;
}

}  // namespace

void compute_checks(const board& b, check_info& info) {
  const colour o = b.side_to_move ^ 1;
  const square king = b.piece_list[o ^ 1][0];
  const bool pawn_check = pawn_attacks_square(b, king, o);
  // The pieces are scanned only when one can give check (most positions hold no check at all).
  attacker_kinds men = attacker_kinds_of(b, o);
  // The king is left out because record_checks also skips it, at the head of the piece list.
  men.kings = 0;
  const bool reachable = attackers_of(b, king, men) != 0;
  if (pawn_check || reachable) {
    record_checks(b, info, reachable);
    return;
  }
  info.count = 0;
  info.squares[0] = 0;
  info.steps[0] = 0;
}

bool in_check(const board& b) {
  return square_attacked(b, b.piece_list[b.side_to_move][0], b.side_to_move ^ 1);
}

namespace {

// Castling, promotions and en passant: made and unmade. Out of line, so that the common test
// needs no stack frame for the undo record.
[[gnu::noinline]] bool special_move_gives_check(move m, board& b) {
  const colour me = b.side_to_move;
  const square king = b.piece_list[me ^ 1][0];
  undo_info undo;
  // From and to do not tell the whole result here: castling moves two men, a promotion changes the
  // piece, en passant empties a third square.
  make_move(b, m, undo);
  const bool check = square_attacked(b, king, me);
  unmake_move(b, m, undo);
  return check;
}

}  // namespace

bool move_gives_check(move m, board& b) {
  if (move_is_special(m)) return special_move_gives_check(m, b);
  const colour me = b.side_to_move;
  const square king = b.piece_list[me ^ 1][0];
  const square from = move_from(m);
  const square to = move_to(m);
  if ((b.squares[from] & attack_flags(king - to)) != 0 && path_is_clear(b, to, king)) return true;
  // Discovered check: the man hid the king from a slider of its own side and now leaves their
  // line. Moving along the line keeps the step and the block.
  return shields_king(b, from, me ^ 1) && line_step(king - from) != line_step(king - to);
}

// The square from is never read, so p need not stand there yet.
bool attacks_if_vacated(const board& b, square vacated, square target, piece p, square from,
                        colour c) {
  if (piece_is_pawn(p)) {
    const int delta = target - from;
    return delta == pawn_step[c] + 1 || delta == pawn_step[c] - 1;
  }
  const int hits = p & attack_flags(target - from);
  if (hits == 0) return false;
  if ((hits & SLIDER_FLAGS) == 0) return true;
  const int step = line_step(target - from);
  for (square t = from + step; t != target; t += step) {
    if (b.squares[t] != EMPTY && t != vacated) return false;
  }
  return true;
}

// Both ends are excluded and a man before sq stops the slide, but what stands on sq itself does
// not matter. From a1 to a8 with sq a4, only a2 and a3 must be empty.
bool slide_passes(const board& b, square from, square to, piece p, square sq) {
  if ((p & attack_flags(sq - from)) == 0) return false;
  const int step = line_step(to - from);
  if (step == 0) return false;
  for (square t = from + step; t != to; t += step) {
    if (t == sq) return true;
    if (b.squares[t] != EMPTY) return false;
  }
  return false;
}
