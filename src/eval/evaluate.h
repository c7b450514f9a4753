// Evaluation entry points and weight set-up.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/keys.h"
#include "eval/caches.h"
#include "eval/material.h"
#include "eval/pst_patterns.h"
#include "eval/weights.h"

inline constexpr int TEMPO = 10;

// Kinds of set_term_weight and set_material_weight.
inline constexpr int TERM_ACTIVITY = 1;
inline constexpr int TERM_KING = 2;
inline constexpr int TERM_PASSER = 3;
inline constexpr int MATERIAL_KIND_PAWN = 1;
inline constexpr int MATERIAL_KIND_KNIGHT = 2;
inline constexpr int MATERIAL_KIND_BISHOP = 3;
inline constexpr int MATERIAL_KIND_ROOK = 4;
inline constexpr int MATERIAL_KIND_QUEEN = 5;
inline constexpr int MATERIAL_KIND_BISHOP_PAIR = 6;
inline constexpr int MATERIAL_KIND_ALL = 7;

// Score for the side to move, tempo included.
int evaluate(const board& b, int thread);
// Score from White's view, no tempo.
std::int16_t evaluate_full(const board& b, int thread);

inline constexpr int SMALL_ENDING_MEN = 5;

// The evaluation cache key of a position with that key and side to move: with more than five
// pieces a position shares its cache slot with the other side to move.
inline hash_key eval_key(const board& b, hash_key key, colour side_to_move) {
  if (b.piece_count[WHITE] + b.piece_count[BLACK] > SMALL_ENDING_MEN && side_to_move == WHITE)
    key ^= random_table[RANDOM_TURN];
  return key;
}

// Starts loading the evaluation cache slot of a position with that key and side to move whose
// piece counts are (about) b's: only a hint, it changes nothing. Inline: the move picker calls
// it for every move it hands out.
inline void eval_prefetch(const board& b, hash_key key, colour side_to_move, int thread) {
  // Before a capture the counts are one too high: the guess may miss, which is harmless.
  __builtin_prefetch(&eval_cache_slot(thread, eval_key(b, key, side_to_move)));
}

// Set-up, in the order the shell calls them.
void pawn_setup();
void material_setup();
void eval_setup();
// The whole set-up above, with the piece-square tables and the per-thread caches (eval/caches.h)
// between, for "Threads" threads.
void eval_prepare();

void set_term_weight(int value, int kind);
void set_pawn_weight(int value);
void set_material_weight(int value, int kind);
