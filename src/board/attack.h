// Attack tables on the mailbox and the attack predicates built on them.
#pragma once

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

bool square_attacked(const board& b, square sq, colour c);
bool path_is_clear(const board& b, square from, square to);
bool shields_king(const board& b, square sq, colour c);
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
