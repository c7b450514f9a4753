// Attack tables on the mailbox and the attack predicates built on them.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <initializer_list>

#include "board/board.h"
#include "board/square_sets.h"
#include "board/types.h"

inline constexpr int KNIGHT_STEPS[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr int BISHOP_STEPS[5] = {-17, -15, 15, 17, 0};
inline constexpr int ROOK_STEPS[5] = {-16, -1, 1, 16, 0};
inline constexpr int KING_STEPS[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// King approach: kinds 0 knight, 1 bishop, 2 rook, 3 queen; -1 for other codes.
inline constexpr int APPROACH_KINDS = 4;
inline constexpr int APPROACH_SLOTS = 3;  // at most two displacements, 0-terminated

namespace attack_detail {

inline constexpr int MAX_SLIDE = 7;
inline constexpr piece APPROACH_CODES[APPROACH_KINDS] = {WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK,
                                                         WHITE_QUEEN};
inline constexpr const int* APPROACH_STEPS[APPROACH_KINDS] = {KNIGHT_STEPS, BISHOP_STEPS,
                                                              ROOK_STEPS, KING_STEPS};
constexpr piece other_colour_code(piece p) { return p ^ (WHITE_FLAG | BLACK_FLAG); }

using delta_table = std::array<int, DELTA_SLOTS>;

// [delta]: the attack flags of the men that reach a square that far away on an empty board.
constexpr delta_table build_attack_flags() {
  delta_table flags{};
  for (const int d : {-17, -15}) flags[d + DELTA_OFFSET] |= BLACK_PAWN_FLAG;
  for (const int d : {15, 17}) flags[d + DELTA_OFFSET] |= WHITE_PAWN_FLAG;
  for (const int* s = KNIGHT_STEPS; *s != 0; ++s) flags[*s + DELTA_OFFSET] |= KNIGHT_FLAG;
  for (const int* s = BISHOP_STEPS; *s != 0; ++s)
    for (int k = 1; k <= MAX_SLIDE; ++k) flags[k * *s + DELTA_OFFSET] |= BISHOP_FLAG;
  for (const int* s = ROOK_STEPS; *s != 0; ++s)
    for (int k = 1; k <= MAX_SLIDE; ++k) flags[k * *s + DELTA_OFFSET] |= ROOK_FLAG;
  for (const int* s = KING_STEPS; *s != 0; ++s) flags[*s + DELTA_OFFSET] |= KING_FLAG;
  return flags;
}

// [delta]: the step of the line (and with knights the jump) that covers it, else 0.
constexpr delta_table build_delta_steps(bool with_knights) {
  delta_table steps{};
  if (with_knights)
    for (const int* s = KNIGHT_STEPS; *s != 0; ++s) steps[*s + DELTA_OFFSET] = *s;
  for (const int* s = KING_STEPS; *s != 0; ++s)
    for (int k = 1; k <= MAX_SLIDE; ++k) steps[k * *s + DELTA_OFFSET] = *s;
  return steps;
}

constexpr std::array<int, STEP_SLOTS> build_slider_flags() {
  std::array<int, STEP_SLOTS> flags{};
  for (const int* s = BISHOP_STEPS; *s != 0; ++s) flags[*s + STEP_OFFSET] = BISHOP_FLAG;
  for (const int* s = ROOK_STEPS; *s != 0; ++s) flags[*s + STEP_OFFSET] = ROOK_FLAG;
  return flags;
}

constexpr std::array<const int*, BOARD_SIZE> build_piece_steps() {
  std::array<const int*, BOARD_SIZE> steps{};
  constexpr piece CODES[5] = {WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN, WHITE_KING};
  constexpr const int* LISTS[5] = {KNIGHT_STEPS, BISHOP_STEPS, ROOK_STEPS, KING_STEPS, KING_STEPS};
  for (int i = 0; i < 5; ++i) steps[CODES[i]] = steps[other_colour_code(CODES[i])] = LISTS[i];
  return steps;
}

constexpr std::array<int, BOARD_SIZE> build_approach_kinds() {
  std::array<int, BOARD_SIZE> kinds{};
  for (int& kind : kinds) kind = -1;
  for (int kind = 0; kind < APPROACH_KINDS; ++kind)
    kinds[APPROACH_CODES[kind]] = kinds[other_colour_code(APPROACH_CODES[kind])] = kind;
  return kinds;
}

using approach_slots = std::array<int, APPROACH_SLOTS>;
using approach_table = std::array<std::array<approach_slots, DELTA_SLOTS>, APPROACH_KINDS>;

constexpr int absolute(int v) { return v < 0 ? -v : v; }

// The displacement by which a man of the kind, leaving along the step, first stands next to a
// king df files and dr ranks away (a knight jumps once, a slider goes up to seven squares), the
// board's edge aside; 0 if it never does.
constexpr int first_approach(int kind, int step, int df, int dr) {
  const int sf = square_sets_detail::step_files(step), sr = square_sets_detail::step_ranks(step);
  for (int k = 1; k <= (kind == 0 ? 1 : MAX_SLIDE); ++k) {
    const int f = absolute(df - k * sf), r = absolute(dr - k * sr);
    if ((f > r ? f : r) == 1) return k * step;
  }
  return 0;
}

// A displacement joins the slots unless it is there already or both are taken.
constexpr void approach_record(approach_slots& slots, int v) {
  if (slots[0] == v || slots[1] == v || slots[1] != 0) return;
  slots[slots[0] == 0 ? 0 : 1] = v;
}

// Every pair of real squares, king and origin, by the king's square: a displacement counts for
// the pair's delta when the square it leads to is on the board (so is the path to it, on a line).
constexpr approach_table build_king_approach() {
  approach_table table{};
  for (int kind = 0; kind < APPROACH_KINDS; ++kind) {
    for (int dr = -MAX_SLIDE; dr <= MAX_SLIDE; ++dr) {
      for (int df = -MAX_SLIDE; df <= MAX_SLIDE; ++df) {
        const int delta = 16 * dr + df;
        int found[8] = {};
        int count = 0;
        for (const int* s = APPROACH_STEPS[kind]; *s != 0; ++s) {
          const int v = first_approach(kind, *s, df, dr);
          if (v != 0) found[count++] = v;
        }
        approach_slots& slots = table[kind][delta + DELTA_OFFSET];
        const int wanted = count < 2 ? count : 2;
        for (int k64 = 0; k64 < 64 && (slots[0] != 0) + (slots[1] != 0) < wanted; ++k64) {
          const square origin = make_square(k64 & 7, k64 >> 3) - delta;
          if (!square_is_real(origin)) continue;
          for (int i = 0; i < count; ++i)
            if (square_is_real(origin + found[i])) approach_record(slots, found[i]);
        }
      }
    }
  }
  return table;
}

}  // namespace attack_detail

// Zero-terminated step list of a piece code (null for pawns, EMPTY, EDGE and unknown codes).
inline constexpr auto piece_steps = attack_detail::build_piece_steps();

// Indexed by delta + DELTA_OFFSET.
inline constexpr auto attack_flags_by_delta = attack_detail::build_attack_flags();
inline constexpr auto step_by_delta = attack_detail::build_delta_steps(true);
inline constexpr auto line_step_by_delta = attack_detail::build_delta_steps(false);
// Indexed by step + STEP_OFFSET.
inline constexpr auto slider_flags_by_step = attack_detail::build_slider_flags();

inline int attack_flags(int delta) { return attack_flags_by_delta[delta + DELTA_OFFSET]; }
inline int delta_step(int delta) { return step_by_delta[delta + DELTA_OFFSET]; }
inline int line_step(int delta) { return line_step_by_delta[delta + DELTA_OFFSET]; }
inline int slider_flags(int step) { return slider_flags_by_step[step + STEP_OFFSET]; }
inline int distance(square a, square b) { return king_distance[a - b + DELTA_OFFSET]; }

// [piece code]: the approach kind.
inline constexpr auto approach_kind = attack_detail::build_approach_kinds();
// [kind][king square - origin + DELTA_OFFSET]: the displacements from the origin to the squares
// next to the king that a man of the kind reaches first on an empty board (a knight by one jump,
// a slider by its first square there on each line); up to two, zero-terminated.
inline constexpr auto king_approach = attack_detail::build_king_approach();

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
