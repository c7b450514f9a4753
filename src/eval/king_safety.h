// King safety: pawn shelter, pawn storm and piece attacks on the squares around the king.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/eval_sets.h"
#include "eval/material.h"
#include "eval/pawns.h"

// How the piece reaches the king's neighbourhood (along the board's king_approach paths): 0 not at
// all, 1 an empty or unguarded square, 2 only pawn-guarded pieces, 3 behind an own slider of its
// kind, 4 blocked near the king. defender_pawn_attacks is the set of squares the defender's pawns
// attack.
int king_attack_kind(const board& b, piece attacker, square from, square king,
                     std::uint64_t defender_pawn_attacks);

// Adds both sides' shelter, storm and attack terms, scaled by evaluation.weights.king. pawns is the
// board's pawn entry: a shelter kept there for the same king square and castling rights is reused,
// and a new one is kept.
void score_king_safety(const board& b, const material_entry& mat, const eval_sets& sets,
                       pawn_entry& pawns, int& opening, int& endgame);
