// The shared transposition table: 16-byte entries in buckets of four, dated per search.
#pragma once

#include <cstdint>

#include "board/types.h"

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
// Reads "Hash", (re)allocates and clears. When the system refuses that size, the table keeps the
// size it had or, at the first allocation, the largest that can be had halving down to the
// minimum; an info string then names the size asked for and the size in use.
tt_size tt_alloc();
void tt_clear();
void tt_new_search();
bool tt_probe(hash_key key, tt_hit& out);
namespace tt_detail {

// Read at every probe and store; written only between searches. The array holds tt_mask + 4
// entries (the last bucket runs past the masked range).
extern tt_entry* tt_table;
extern std::uint64_t tt_mask;

// The first of the TT_BUCKET entries where the key may stand.
inline tt_entry* bucket_of(hash_key key) {
  return tt_table + (static_cast<std::uint32_t>(key) & tt_mask);
}

}  // namespace tt_detail

// Starts loading the key's bucket into the cache (call right after the move that leads to it).
inline void tt_prefetch(hash_key key) {
  if (tt_detail::tt_table == nullptr) return;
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
