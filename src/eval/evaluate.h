// Evaluation entry points, per-thread caches, weight set-up.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/material.h"
#include "eval/pst_patterns.h"
#include "eval/weights.h"

struct pawn_entry;  // eval/pawns.h

inline constexpr int TEMPO = 10;
inline constexpr int EVAL_LIMIT = 29744;
inline constexpr hash_key SIDE_TO_MOVE_KEY = 0xF8D626AAAF278509ULL;  // random_table[780]

inline constexpr int EVAL_CACHE_ENTRIES = 32768;
inline constexpr int MATERIAL_CACHE_ENTRIES = 256;
inline constexpr int PAWN_CACHE_ENTRIES = 16384;

// 8 bytes: tag, value from White's view without tempo, two unused bytes.
struct eval_entry {
  std::uint32_t tag;
  std::int16_t value;
  std::int16_t unused;
};
static_assert(sizeof(eval_entry) == 8, "eval_entry is 8 bytes");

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

// Starts loading the evaluation cache slot of a position with that key and side to move whose
// piece counts are (about) b's: only a hint, it changes nothing.
void eval_prefetch(const board& b, hash_key key, colour side_to_move, int thread);

material_entry material_probe(const board& b, int thread);
pawn_entry pawn_probe(const board& b, int thread);

// Set-up, in the order the shell calls them.
void pawn_setup();
void pawn_caches_alloc();
void material_setup();
void material_caches_alloc();
void eval_setup();
void eval_caches_alloc();
// The whole set-up above, with the piece-square tables between, for "Threads" threads.
void eval_prepare();

void eval_caches_clear();
void material_caches_clear();
void pawn_caches_clear();

void set_term_weight(int value, int kind);
void set_pawn_weight(int value);
void set_material_weight(int value, int kind);
