#include "eval/caches.h"

#include <cstring>

#include "common/alloc.h"
#include "common/options.h"

eval_cache_set thread_caches;

namespace {

template <typename Entry>
void cache_release(cache_table<Entry>& cache) {
  for (Entry*& entries : cache.entries) {
    if (entries != nullptr) my_free(entries);
    entries = nullptr;
  }
  cache.count = 0;
  cache.mask = 0;
}

template <typename Entry>
void cache_clear(cache_table<Entry>& cache) {
  for (Entry* entries : cache.entries)
    if (entries != nullptr) std::memset(entries, 0, cache.count * sizeof(Entry));
}

template <typename Entry>
void cache_alloc(cache_table<Entry>& cache, unsigned count) {
  const int threads = option_read_int_clamped("Threads");
  cache_release(cache);
  cache.count = count;
  cache.mask = count - 1;
  for (int t = 0; t < threads; ++t)
    cache.entries[t] = static_cast<Entry*>(my_malloc(count * sizeof(Entry)));
  cache_clear(cache);
}

}  // namespace


void eval_caches_alloc() { cache_alloc(eval_cache, EVAL_CACHE_ENTRIES); }
void material_caches_alloc() { cache_alloc(material_cache, MATERIAL_CACHE_ENTRIES); }
void pawn_caches_alloc() { cache_alloc(pawn_cache, PAWN_CACHE_ENTRIES); }
void eval_caches_release() { cache_release(eval_cache); }
void material_caches_release() { cache_release(material_cache); }
void pawn_caches_release() { cache_release(pawn_cache); }
void eval_caches_clear() { cache_clear(eval_cache); }
void material_caches_clear() { cache_clear(material_cache); }
void pawn_caches_clear() { cache_clear(pawn_cache); }
