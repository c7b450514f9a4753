// Per-thread evaluation, material and pawn caches: each search thread reads and writes only the
// caches of its own thread index, so none is shared or locked.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawns.h"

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

// Entries are addressed by the low half of a key and tagged with its high half.
constexpr std::uint32_t cache_index(hash_key key) { return static_cast<std::uint32_t>(key); }
constexpr std::uint32_t cache_tag(hash_key key) { return static_cast<std::uint32_t>(key >> 32); }

// The thread's material and pawn entries of the board, computed on a miss.
material_entry material_probe(const board& b, int thread);
pawn_entry pawn_probe(const board& b, int thread);
// The thread's evaluation-cache slot of a key (its tag tells whether it holds the key).
eval_entry& eval_cache_slot(int thread, hash_key key);

// One entry array per thread of "Threads", cleared; the old arrays are released first.
void eval_caches_alloc();
void material_caches_alloc();
void pawn_caches_alloc();
void eval_caches_release();
void material_caches_release();
void pawn_caches_release();
void eval_caches_clear();
void material_caches_clear();
void pawn_caches_clear();
