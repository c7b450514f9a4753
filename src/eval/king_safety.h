// King safety: pawn shelter, pawn storm and piece attacks on the squares around the king.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/eval_sets.h"
#include "eval/material.h"
#include "eval/pawns.h"

// Attacker kinds of king_zone_paths: 0 knight, 1 bishop, 2 rook, 3 queen.
inline constexpr int ZONE_KINDS = 4;
inline constexpr int ZONE_PATH_SLOTS = 3;  // at most two offsets, 0-terminated
// [kind][king square - attacker square + DELTA_OFFSET]: offsets from the attacker to squares
// next to the king that it reaches on an empty board.
extern int king_zone_paths[ZONE_KINDS][DELTA_SLOTS][ZONE_PATH_SLOTS];

// Builds king_zone_paths and the attack weights by piece code.
void king_safety_setup();

// How the piece reaches the king's neighbourhood: 0 not at all, 1 an empty or unguarded square,
// 2 only pawn-guarded pieces, 3 behind an own slider of its kind, 4 blocked near the king.
// defender_pawn_attacks is the set of squares the defender's pawns attack.
int king_attack_kind(const board& b, piece attacker, square from, square king,
                     std::uint64_t defender_pawn_attacks);

// Adds both sides' shelter, storm and attack terms, scaled by term_weights.king. pawns is the
// board's pawn entry: a shelter kept there for the same king square and castling rights is reused,
// and a new one is kept.
void score_king_safety(const board& b, const material_entry& mat, const eval_sets& sets,
                       pawn_entry& pawns, int& opening, int& endgame);
