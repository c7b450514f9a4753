/*
 * Hands out and takes back the entry arrays behind the evaluation, material and pawn caches. One
 * set of templates serves the three kinds: begin sets the size and installs thread 0's static
 * array, further threads are added in index order until one is refused, and end frees what lies
 * above and clears the rest. The arrays therefore form an unbroken run from thread 0. Nothing here
 * locks, so allocation, release and clearing must not overlap with a search that probes the
 * caches.
 */
#include "eval/caches.h"

#include <cstring>

#include "common/alloc.h"
#include "common/options.h"
#include "platform/threads.h"

eval_cache_set thread_caches;

namespace {

template <typename Entry>
void release_from(cache_table<Entry>& cache, const Entry* main_entries, int first) {
  for (int t = first; t < MAX_THREADS; ++t) {
    Entry*& entries = cache.entries[t];
    // Thread 0's array is part of thread_caches and not a heap block, so its pointer is only
    // dropped.
    if (entries != nullptr && entries != main_entries) my_free(entries);
    entries = nullptr;
  }
}

template <typename Entry>
void cache_release(cache_table<Entry>& cache, const Entry* main_entries) {
  release_from(cache, main_entries, 0);
  cache.count = 0;
  cache.mask = 0;
}

template <typename Entry>
void cache_clear(cache_table<Entry>& cache) {
  for (Entry* entries : cache.entries)
    if (entries != nullptr) std::memset(entries, 0, cache.count * sizeof(Entry));
}

// Arrays a thread already has are kept (cleared like the new ones): a count that only changes
// needs no block it had. Thread 0's array is in place from the start.
template <typename Entry>
void cache_begin(cache_table<Entry>& cache, unsigned count, Entry* main_entries) {
  cache.count = count;
  // Works as a mask only because the counts are powers of two: 256 entries give 255, so an index
  // of 0x1234 lands in slot 0x34.
  cache.mask = count - 1;
  cache.entries[0] = main_entries;
}

// The thread has its array (false when the system refuses it).
template <typename Entry>
bool cache_array_for(cache_table<Entry>& cache, int thread) {
  Entry*& entries = cache.entries[thread];
  // A kept array still fits because each kind is begun with the same count every time.
  if (entries == nullptr)
    entries = static_cast<Entry*>(allocation_try(cache.count * sizeof(Entry)));
  return entries != nullptr;
}

// Threads from `had` on have no array; those below start empty.
template <typename Entry>
void cache_end(cache_table<Entry>& cache, const Entry* main_entries, int had) {
  release_from(cache, main_entries, had);
  cache_clear(cache);
}

int thread_count_in_range(int threads) {
  return threads < 1 ? 1 : threads > MAX_THREADS ? MAX_THREADS : threads;
}

template <typename Entry>
int cache_alloc(cache_table<Entry>& cache, unsigned count, Entry* main_entries, int threads) {
  // Keeps had within the entries array and the result at 1 or more, even for a request of 0.
  threads = thread_count_in_range(threads);
  cache_begin(cache, count, main_entries);
  int had = 1;
  while (had < threads && cache_array_for(cache, had)) ++had;
  cache_end(cache, main_entries, had);
  return had;
}

int threads_option() { return option_int(option_id::threads); }

}  // namespace

int eval_caches_alloc(int threads) {
  return cache_alloc(eval_cache, EVAL_CACHE_ENTRIES, thread_caches.main_eval, threads);
}
int material_caches_alloc(int threads) {
  return cache_alloc(material_cache, MATERIAL_CACHE_ENTRIES, thread_caches.main_material, threads);
}
int pawn_caches_alloc(int threads) {
  return cache_alloc(pawn_cache, PAWN_CACHE_ENTRIES, thread_caches.main_pawn, threads);
}
int eval_caches_alloc() { return eval_caches_alloc(threads_option()); }
int material_caches_alloc() { return material_caches_alloc(threads_option()); }
int pawn_caches_alloc() { return pawn_caches_alloc(threads_option()); }

int thread_caches_alloc(int threads) {
  threads = thread_count_in_range(threads);
  cache_begin(pawn_cache, PAWN_CACHE_ENTRIES, thread_caches.main_pawn);
  cache_begin(material_cache, MATERIAL_CACHE_ENTRIES, thread_caches.main_material);
  cache_begin(eval_cache, EVAL_CACHE_ENTRIES, thread_caches.main_eval);
  // Thread by thread, all three kinds: the room one kind would take is not lost to the others.
  int had = 1;
  // If thread 3 gets its pawn array but no material array, had stays 3 and the cache_end calls
  // free that pawn array again, leaving threads 0 to 2 complete.
  while (had < threads && cache_array_for(pawn_cache, had) &&
         cache_array_for(material_cache, had) && cache_array_for(eval_cache, had))
    ++had;
  cache_end(pawn_cache, thread_caches.main_pawn, had);
  cache_end(material_cache, thread_caches.main_material, had);
  cache_end(eval_cache, thread_caches.main_eval, had);
  return had;
}

void eval_caches_release() { cache_release(eval_cache, thread_caches.main_eval); }
void material_caches_release() { cache_release(material_cache, thread_caches.main_material); }
void pawn_caches_release() { cache_release(pawn_cache, thread_caches.main_pawn); }
void eval_caches_clear() { cache_clear(eval_cache); }
void material_caches_clear() { cache_clear(material_cache); }
void pawn_caches_clear() { cache_clear(pawn_cache); }
