// Per-thread evaluation, material and pawn caches: each search thread reads and writes only the
// caches of its own thread index, so none is shared or locked.
#pragma once

#include <cassert>
#include <cstdint>

#include "board/board.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "platform/threads.h"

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

// One cache kind: an entry array per thread index, always-replace slots. The probes below are
// inline: every evaluation makes three of them.
template <typename Entry>
struct cache_table {
  Entry* entries[MAX_THREADS];
  unsigned count;
  unsigned mask;
};
// Every thread's caches of the three kinds, in one record; each kind is also named on its own.
// Thread 0's arrays are the record's own, so that the main thread can always evaluate; the other
// threads' are allocated.
struct eval_cache_set {
  cache_table<eval_entry> eval;
  cache_table<material_entry> material;
  cache_table<pawn_entry> pawn;
  alignas(CACHE_LINE_BYTES) eval_entry main_eval[EVAL_CACHE_ENTRIES];
  alignas(CACHE_LINE_BYTES) material_entry main_material[MATERIAL_CACHE_ENTRIES];
  alignas(CACHE_LINE_BYTES) pawn_entry main_pawn[PAWN_CACHE_ENTRIES];
};
extern eval_cache_set thread_caches;
inline constexpr cache_table<eval_entry>& eval_cache = thread_caches.eval;
inline constexpr cache_table<material_entry>& material_cache = thread_caches.material;
inline constexpr cache_table<pawn_entry>& pawn_cache = thread_caches.pawn;

// A thread index selects an allocated array (one per thread of "Threads").
template <typename Entry>
bool cache_has_array(const cache_table<Entry>& cache, int thread) {
  return thread >= 0 && thread < MAX_THREADS && cache.entries[thread] != nullptr;
}

// The thread's material and pawn entries of the board, computed on a miss.
inline material_entry material_probe(const board& b, int thread) {
  assert(cache_has_array(material_cache, thread));
  material_entry& slot =
      material_cache.entries[thread][cache_index(b.material_key) & material_cache.mask];
  if (slot.tag == cache_tag(b.material_key)) return slot;
  material_entry e = material_compute(b);
  e.tag = cache_tag(b.material_key);
  slot = e;
  return e;
}

// The slot itself, for the evaluation, which keeps its shelters there.
inline pawn_entry& pawn_probe_slot(const board& b, int thread) {
  assert(cache_has_array(pawn_cache, thread));
  pawn_entry& slot = pawn_cache.entries[thread][cache_index(b.pawn_key) & pawn_cache.mask];
  if (slot.tag == cache_tag(b.pawn_key)) return slot;
  slot = pawn_compute(b);
  slot.tag = cache_tag(b.pawn_key);
  return slot;
}

inline pawn_entry pawn_probe(const board& b, int thread) { return pawn_probe_slot(b, thread); }

// The thread's evaluation-cache slot of a key (its tag tells whether it holds the key).
inline eval_entry& eval_cache_slot(int thread, hash_key key) {
  assert(cache_has_array(eval_cache, thread));
  return eval_cache.entries[thread][cache_index(key) & eval_cache.mask];
}

// One entry array per thread 0 .. threads - 1 (default "Threads"), cleared, none above. Thread 0's
// array is always there; when the system refuses one, the threads from there on have none.
// Returns how many threads have their array.
int eval_caches_alloc(int threads);
int material_caches_alloc(int threads);
int pawn_caches_alloc(int threads);
int eval_caches_alloc();
int material_caches_alloc();
int pawn_caches_alloc();
// The three kinds for the threads, or for as many threads as all three could be had for: returns
// that count (at least 1).
int thread_caches_alloc(int threads);
void eval_caches_release();
void material_caches_release();
void pawn_caches_release();
void eval_caches_clear();
void material_caches_clear();
void pawn_caches_clear();
