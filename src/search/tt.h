// The shared transposition table: 16-byte entries in buckets of four, dated per search.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"
#include "platform/threads.h"

inline constexpr int TT_BUCKET = 4;
inline constexpr int TT_DEPTH_NONE = -128;
inline constexpr int TT_MIN_NONE = -VALUE_MATE;  // no lower bound
inline constexpr int TT_MAX_NONE = VALUE_MATE;   // no upper bound
inline constexpr int TT_EVAL_NONE = VALUE_NONE;

// Little-endian layout, 16 bytes. Fields are accessed with relaxed atomics (threads share it).
struct tt_entry {
  std::uint32_t lock;  // upper 32 bits of the key
  std::uint16_t move;
  std::uint8_t date;
  std::int8_t move_depth;
  std::int8_t min_depth;
  std::int8_t max_depth;
  std::int16_t min_value;
  std::int16_t max_value;
  std::int16_t eval;
};
static_assert(sizeof(tt_entry) == 16);

// What a probe returns; hit false means the other fields are undefined.
struct tt_hit {
  bool hit;
  move best_move;
  int move_depth;
  int min_depth;
  int max_depth;
  int min_value;
  int max_value;
  int eval;
};

// Largest power of two of entries whose bytes fit in the given megabytes (after the "Hash" rules).
std::uint64_t tt_entries_for_megabytes(int megabytes);

struct tt_size {
  int asked_megabytes;   // "Hash" after its rules
  int megabytes_in_use;  // 0: no table (probes miss, stores do nothing)
};
// (Re)allocates for "Hash" as given and clears. When the system refuses that size, the table keeps
// the size it had or, at the first allocation, the largest that can be had halving down to the
// minimum; an info string then names the size asked for and the size in use.
tt_size tt_alloc(int megabytes);
void tt_clear();
void tt_new_search();
bool tt_probe(hash_key key, tt_hit& out);
namespace tt_detail {

// Entries dated anew in this search, counted by each thread on a cache line of its own: one shared
// counter would be a write every thread makes at most stores.
struct alignas(CACHE_LINE_BYTES) fill_counter {
  std::atomic<int> count{0};
};

// The table and its bookkeeping. The first cache line is read at every probe and store and
// written only between searches; the fill counts are the only fields a search writes.
struct tt_record {
  // The entries: a power of two, `size`, plus 3 (the last bucket runs past the masked range).
  alignas(CACHE_LINE_BYTES) tt_entry* entries = nullptr;
  std::uint64_t mask = 0;  // size - 1
  std::uint64_t size = 0;
  // Cache lines of the table written since the last clear, one byte per cache line: a clear
  // rewrites only those. The map lies in the table's block, after the entries; right after an
  // allocation every cache line counts as written.
  std::uint8_t* lines_written = nullptr;
  std::uint64_t line_count = 0;
  std::uint8_t date = 0;  // of the current search
  fill_counter filled[MAX_THREADS];
};
extern tt_record tt;

// The first of the TT_BUCKET entries where the key may stand.
inline tt_entry* bucket_of(hash_key key) {
  return tt.entries + (static_cast<std::uint32_t>(key) & tt.mask);
}

}  // namespace tt_detail

// Starts loading the key's bucket into the cache (call right after the move that leads to it).
inline void tt_prefetch(hash_key key) {
  if (tt_detail::tt.entries == nullptr) return;
  const tt_entry* bucket = tt_detail::bucket_of(key);
  __builtin_prefetch(bucket);
  __builtin_prefetch(bucket + TT_BUCKET - 1);  // a bucket may straddle two cache lines
}
void tt_store(hash_key key, move best_move, int depth, int min_value, int max_value, int eval);

int value_to_tt(int value, int height);
int value_from_tt(int value, int height);

// Fill rate for "info hashfull": filled / (entries + 3) * 1000.
double tt_hashfull();
int tt_filled();
// The calling thread counts the entries it dates under this slot (0 .. MAX_THREADS - 1; a thread
// that never calls it uses 0). Each search thread takes its own index.
void tt_thread_slot(int slot);
std::uint64_t tt_entry_count();  // entries + 3 (0 before the first allocation)
int tt_date();
// Raw entry for inspection (index below tt_entry_count()).
tt_entry tt_entry_copy(std::uint64_t index);
