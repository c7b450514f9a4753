// Attack tables on the mailbox and the attack predicates built on them.
#pragma once

#include <cassert>
#include <cstdint>

#include "board/board.h"
#include "board/square_sets.h"
#include "board/types.h"

// Zero-terminated step list of a piece code (null for pawns, EMPTY, EDGE and unknown codes).
extern const int* piece_steps[BOARD_SIZE];
inline constexpr int KNIGHT_STEPS[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr int BISHOP_STEPS[5] = {-17, -15, 15, 17, 0};
inline constexpr int ROOK_STEPS[5] = {-16, -1, 1, 16, 0};
inline constexpr int KING_STEPS[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// Indexed by delta + DELTA_OFFSET.
extern int attack_flags_by_delta[DELTA_SLOTS];
extern int step_by_delta[DELTA_SLOTS];
extern int line_step_by_delta[DELTA_SLOTS];
// Indexed by step + STEP_OFFSET.
extern int slider_flags_by_step[STEP_SLOTS];

inline int attack_flags(int delta) { return attack_flags_by_delta[delta + DELTA_OFFSET]; }
inline int delta_step(int delta) { return step_by_delta[delta + DELTA_OFFSET]; }
inline int line_step(int delta) { return line_step_by_delta[delta + DELTA_OFFSET]; }
inline int slider_flags(int step) { return slider_flags_by_step[step + STEP_OFFSET]; }
inline int distance(square a, square b) { return king_distance[a - b + DELTA_OFFSET]; }

// King approach: kinds 0 knight, 1 bishop, 2 rook, 3 queen; -1 for other codes.
inline constexpr int APPROACH_KINDS = 4;
extern int approach_kind[BOARD_SIZE];
// [kind][king square - origin + DELTA_OFFSET]: up to two displacements, zero-terminated.
extern int king_approach[APPROACH_KINDS][DELTA_SLOTS][3];

// At most this many checkers are recorded: from two on, only the king may move.
inline constexpr int CHECKERS_KEPT = 2;

struct check_info {
  int count;
  int squares[CHECKERS_KEPT + 1];  // checkers, 0-terminated
  int steps[CHECKERS_KEPT + 1];    // towards a sliding checker, 0 for pawn or knight; 0-terminated
};

// Men by the way they attack (64-square sets); pawns are left to the callers.
struct attacker_kinds {
  square_set knights;
  square_set diagonal;  // bishops and queens
  square_set straight;  // rooks and queens
  square_set kings;
};
inline attacker_kinds attacker_kinds_of(const board& b, colour c) {
  return {knight_men(b, c), diagonal_men(b, c), straight_men(b, c), b.kind_bits[KING_KIND + c]};
}
namespace attack_detail {

// The man nearest to the index along the step joins the attackers when it is one of the sliders.
template <int step>
inline void line_attacker(int index, square_set occupied, square_set sliders,
                          square_set& attackers) {
  const square_set line = line_from_index<step>(index);
  if ((line & sliders) == 0) return;
  attackers |= sliders & (square_set{1} << nearest_index_on_line<step>(line & occupied));
}

}  // namespace attack_detail

// The members of the sets that attack the real square sq when the occupied squares are these.
inline square_set attackers_with(square sq, const attacker_kinds& men, square_set occupied) {
  assert(square_is_real(sq));
  const int i = index_of_square(sq);
  square_set found =
      (knight_jumps_from_index(i) & men.knights) | (king_steps_from_index(i) & men.kings);
  if ((diagonal_reach_from_index(i) & men.diagonal) != 0) {
    attack_detail::line_attacker<-17>(i, occupied, men.diagonal, found);
    attack_detail::line_attacker<-15>(i, occupied, men.diagonal, found);
    attack_detail::line_attacker<15>(i, occupied, men.diagonal, found);
    attack_detail::line_attacker<17>(i, occupied, men.diagonal, found);
  }
  if ((straight_reach_from_index(i) & men.straight) != 0) {
    attack_detail::line_attacker<-16>(i, occupied, men.straight, found);
    attack_detail::line_attacker<-1>(i, occupied, men.straight, found);
    attack_detail::line_attacker<1>(i, occupied, men.straight, found);
    attack_detail::line_attacker<16>(i, occupied, men.straight, found);
  }
  return found;
}

// The members of the sets that attack the real square sq directly on the board.
inline square_set attackers_of(const board& b, square sq, const attacker_kinds& men) {
  return attackers_with(sq, men, b.men_bits[WHITE] | b.men_bits[BLACK]);
}

// Does a pawn of colour c attack the real square sq.
inline bool pawn_attacks_square(const board& b, square sq, colour c) {
  const square behind = sq - pawn_step[c];
  return b.squares[behind + 1] == pawn_of_colour[c] || b.squares[behind - 1] == pawn_of_colour[c];
}
bool square_attacked(const board& b, square sq, colour c);
bool path_is_clear(const board& b, square from, square to);
bool shields_king(const board& b, square sq, colour c);
// The men (of either colour, kings aside) for which shields_king(b, sq, c) holds, as a set: each
// stands alone between c's king and an enemy slider that moves along their line.
square_set king_shields(const board& b, colour c);
bool pinned_immobile(const board& b, square sq, colour c);
void compute_checks(const board& b, check_info& info);
// Is the side to move in check.
bool in_check(const board& b);
// Does the pseudo-legal move of the side to move give check. Castling, promotions and en passant
// are made and unmade on the board, which is left as it was.
bool move_gives_check(move m, board& b);
bool attacks_if_vacated(const board& b, square vacated, square target, piece p, square from,
                        colour c);
bool slide_passes(const board& b, square from, square to, piece p, square sq);
#ifdef __POPCNT__
inline int popcount64(std::uint64_t set) { return __builtin_popcountll(set); }
#else
// The portable build has no popcount instruction: count in the register, not by library call.
inline int popcount64(std::uint64_t set) { return count_squares(set); }
#endif
