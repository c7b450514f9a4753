// The shared transposition table.
#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/alloc.h"
#include "common/options.h"
#include "common/output.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace tt_detail {

tt_record tt;

}  // namespace tt_detail

namespace {

constexpr std::uint64_t MEGABYTE = std::uint64_t{1} << 20;
constexpr int TT_SPARE = TT_BUCKET - 1;  // the last bucket runs past the masked range

using tt_detail::bucket_of;
using tt_detail::fill_counter;
using tt_detail::tt;

constexpr std::uint64_t ENTRIES_PER_CACHE_LINE = CACHE_LINE_BYTES / sizeof(tt_entry);

std::uint64_t cache_line_count(std::uint64_t count) {
  return (count + TT_SPARE + ENTRIES_PER_CACHE_LINE - 1) / ENTRIES_PER_CACHE_LINE;
}

thread_local int fill_slot = 0;  // the calling thread's fill counter

void reset_filled() {
  for (fill_counter& f : tt.filled) f.count.store(0, std::memory_order_relaxed);
}

// Every field is shared between threads without a lock.
template <typename T>
T entry_field_load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T, typename V>
void entry_field_store(T& field, V value) {
  std::atomic_ref<T>(field).store(static_cast<T>(value), std::memory_order_relaxed);
}

// A store only where the value changes: a write takes the cache line from every core holding it,
// and merges into an entry often rewrite what it already holds.
template <typename T, typename V>
void entry_field_store_changed(T& field, V value) {
  if (entry_field_load(field) != static_cast<T>(value)) entry_field_store(field, value);
}

// Every write to an entry notes its cache line. A clear leaves lock 0 in every entry, so an entry
// with another lock lies in a cache line noted already: only before writing an entry whose lock is
// 0 (an empty one, or one whose key has lock 0) is its byte set, by a store that waits on nothing.
void note_written(const tt_entry& e) {
  if (entry_field_load(e.lock) != 0) return;
  entry_field_store(
      tt.lines_written[static_cast<std::uint64_t>(&e - tt.entries) / ENTRIES_PER_CACHE_LINE], 1);
}

void count_filled() {
  std::atomic<int>& count = tt.filled[fill_slot].count;
  count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// An entry holding nothing: no key, no move, no bounds.
constexpr tt_entry EMPTY_ENTRY = {
    0, 0, 0, TT_DEPTH_NONE, TT_DEPTH_NONE, TT_DEPTH_NONE, TT_MIN_NONE, TT_MAX_NONE, TT_EVAL_NONE};

#if defined(__SSE2__)
// A scattered cache line is written around the cache: a store that misses need not read the line
// first.
void empty_cache_line(tt_entry* line) {
  const __m128i empty = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&EMPTY_ENTRY));
  for (std::uint64_t i = 0; i < ENTRIES_PER_CACHE_LINE; ++i)
    _mm_stream_si128(reinterpret_cast<__m128i*>(line + i), empty);
}
// The streamed stores are ordered before whatever follows the clear.
void empty_cache_lines_done() { _mm_sfence(); }
#else
void empty_cache_line(tt_entry* line) {
  std::fill(line, line + ENTRIES_PER_CACHE_LINE, EMPTY_ENTRY);
}
void empty_cache_lines_done() {}
#endif

std::uint32_t lock_of(hash_key key) { return static_cast<std::uint32_t>(key >> 32); }

int max3(int a, int b, int c) {
  int m = a > b ? a : b;
  return m > c ? m : c;
}

// The entry's key already matches: merge the new information into it.
void update_entry(tt_entry& e, move best_move, int depth, int min_value, int max_value, int eval) {
  note_written(e);
  if (entry_field_load(e.date) != tt.date) {
    count_filled();
    entry_field_store(e.date, tt.date);
  }
  entry_field_store_changed(e.eval, eval);
  if (best_move != MOVE_NONE && depth >= entry_field_load(e.move_depth)) {
    entry_field_store_changed(e.move_depth, depth);
    entry_field_store_changed(e.move, best_move);
  }
  if (min_value == max_value && entry_field_load(e.max_depth) != entry_field_load(e.min_depth)) {
    entry_field_store_changed(e.min_value, min_value);
    entry_field_store_changed(e.max_value, max_value);
    entry_field_store_changed(e.min_depth, depth);
    entry_field_store_changed(e.max_depth, depth);
    const bool real_move = best_move != MOVE_NONE && best_move != MOVE_NULL;
    entry_field_store_changed(e.move_depth, real_move ? depth : TT_DEPTH_NONE);
    entry_field_store_changed(e.move, real_move ? best_move : MOVE_NONE);
    return;
  }
  if (min_value >= -(VALUE_MATE - 1) && depth >= entry_field_load(e.min_depth)) {
    entry_field_store_changed(e.min_depth, depth);
    entry_field_store_changed(e.min_value, min_value);
  }
  if (max_value < TT_MAX_NONE && depth >= entry_field_load(e.max_depth)) {
    entry_field_store_changed(e.max_depth, depth);
    entry_field_store_changed(e.max_value, max_value);
  }
}

int replacement_score(const tt_entry& e) {
  int score = 128 - max3(entry_field_load(e.move_depth), entry_field_load(e.min_depth),
                         entry_field_load(e.max_depth));
  if (entry_field_load(e.date) != tt.date) score += 256;
  return score;
}

int hash_megabytes(int megabytes) {
  // Below the minimum "Hash" is taken as its default; above the maximum, as the maximum.
  if (megabytes < HASH_MIN_MEGABYTES) return HASH_DEFAULT_MEGABYTES;
  return megabytes > HASH_MAX_MEGABYTES ? HASH_MAX_MEGABYTES : megabytes;
}

int megabytes_of(std::uint64_t count) {
  return static_cast<int>(count * sizeof(tt_entry) / MEGABYTE);
}

// The entries fill whole cache lines (the last one partly), the map of written ones follows.
std::uint64_t entry_bytes_of(std::uint64_t count) {
  return cache_line_count(count) * CACHE_LINE_BYTES;
}

void* table_block_try(std::uint64_t count) {
  void* block = large_block_alloc(entry_bytes_of(count) + cache_line_count(count));
  if (block == nullptr) allocation_failure_note();
  return block;
}

void table_install(void* block, std::uint64_t count) {
  large_block_free(tt.entries);
  tt.entries = static_cast<tt_entry*>(block);
  tt.lines_written = static_cast<std::uint8_t*>(block) + entry_bytes_of(count);
  tt.line_count = cache_line_count(count);
  std::memset(tt.lines_written, 1, tt.line_count);  // fresh memory: every line to clear
  tt.size = count;
  tt.mask = count - 1;
}

// A table of `count` entries in place of the old one, asked for while the old one is held: when
// the system refuses it, the old one stays or, with none yet, the largest it gives down to the
// minimum (or none at all).
void table_replace(std::uint64_t count) {
  void* block = table_block_try(count);
  if (block == nullptr && tt.entries != nullptr) return;
  const std::uint64_t least = tt_entries_for_megabytes(HASH_MIN_MEGABYTES);
  while (block == nullptr && count / 2 >= least) {
    count /= 2;
    block = table_block_try(count);
  }
  if (block != nullptr) table_install(block, count);
}

}  // namespace

std::uint64_t tt_entries_for_megabytes(int megabytes) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(hash_megabytes(megabytes)) * MEGABYTE;
  std::uint64_t count = 1;
  while ((count * 2) * sizeof(tt_entry) <= bytes) count *= 2;
  return count;
}

tt_size tt_alloc(int megabytes) {
  const int asked = hash_megabytes(megabytes);
  const std::uint64_t count = tt_entries_for_megabytes(asked);
  if (tt.entries == nullptr || count != tt.size) table_replace(count);
  tt_clear();
  const tt_size size = {asked, megabytes_of(tt.size)};
  if (tt.size != count) {
    uci_send("info string my_malloc(): malloc(): %s: Hash %d MB asked, %d MB in use",
             allocation_failure_text(), size.asked_megabytes, size.megabytes_in_use);
  }
  return size;
}

void tt_clear() {
  if (tt.entries == nullptr) return;
  tt.date = 0;
  reset_filled();
  // No search runs while the table is cleared, so whole entries are written with plain stores.
  // Cache lines never written since the last clear still hold empty entries; the map is read eight
  // bytes at a time.
  const std::uint64_t count = tt.size + TT_SPARE;
  constexpr std::uint64_t WORD = sizeof(std::uint64_t);
  for (std::uint64_t first_cache_line = 0; first_cache_line < tt.line_count;
       first_cache_line += WORD) {
    std::uint64_t word = 0;
    const std::uint64_t n = std::min(WORD, tt.line_count - first_cache_line);
    std::memcpy(&word, tt.lines_written + first_cache_line, n);
    if (word == 0) continue;
    std::memset(tt.lines_written + first_cache_line, 0, n);
    for (; word != 0; word &= word - 1) {  // a noted byte holds 1: one bit per cache line
      const std::uint64_t first =
          (first_cache_line + std::countr_zero(word) / 8) * ENTRIES_PER_CACHE_LINE;
      if (first + ENTRIES_PER_CACHE_LINE <= count)
        empty_cache_line(tt.entries + first);
      else
        std::fill(tt.entries + first, tt.entries + count, EMPTY_ENTRY);
    }
  }
  empty_cache_lines_done();
}

void tt_new_search() {
  reset_filled();
  tt.date = static_cast<std::uint8_t>(tt.date + 1);
}

bool tt_probe(hash_key key, tt_hit& out) {
  out.hit = false;
  if (tt.entries == nullptr) return false;
  tt_entry* bucket = bucket_of(key);
  const std::uint32_t lock = lock_of(key);
  for (int i = 0; i < TT_BUCKET; ++i) {
    tt_entry& e = bucket[i];
    if (entry_field_load(e.lock) != lock) continue;
    if (entry_field_load(e.date) != tt.date) {
      note_written(e);
      entry_field_store(e.date, tt.date);
    }
    out.hit = true;
    out.best_move = entry_field_load(e.move);
    out.move_depth = entry_field_load(e.move_depth);
    out.min_depth = entry_field_load(e.min_depth);
    out.max_depth = entry_field_load(e.max_depth);
    out.min_value = entry_field_load(e.min_value);
    out.max_value = entry_field_load(e.max_value);
    out.eval = entry_field_load(e.eval);
    return true;
  }
  return false;
}

void tt_store(hash_key key, move best_move, int depth, int min_value, int max_value, int eval) {
  if (tt.entries == nullptr) return;
  tt_entry* bucket = bucket_of(key);
  const std::uint32_t lock = lock_of(key);
  for (int i = 0; i < TT_BUCKET; ++i) {
    if (entry_field_load(bucket[i].lock) == lock) {
      update_entry(bucket[i], best_move, depth, min_value, max_value, eval);
      return;
    }
  }
  int chosen = 0;
  int best_score = replacement_score(bucket[0]);
  for (int i = 1; i < TT_BUCKET; ++i) {
    const int score = replacement_score(bucket[i]);
    if (score > best_score) {
      best_score = score;
      chosen = i;
    }
  }
  tt_entry& e = bucket[chosen];
  note_written(e);
  if (entry_field_load(e.date) != tt.date) count_filled();
  entry_field_store(e.lock, lock);
  entry_field_store(e.date, tt.date);
  entry_field_store(e.move, best_move);
  entry_field_store(e.move_depth, best_move != MOVE_NONE ? depth : TT_DEPTH_NONE);
  entry_field_store(e.min_value, min_value);
  entry_field_store(e.min_depth, min_value < -(VALUE_MATE - 1) ? TT_DEPTH_NONE : depth);
  entry_field_store(e.max_value, max_value);
  entry_field_store(e.max_depth, max_value >= TT_MAX_NONE ? TT_DEPTH_NONE : depth);
  entry_field_store(e.eval, eval);
}

int value_to_tt(int value, int height) {
  if (value < -VALUE_EVAL_LIMIT) return value - height;
  if (value > VALUE_EVAL_LIMIT) return value + height;
  return value;
}

int value_from_tt(int value, int height) {
  if (value < -VALUE_EVAL_LIMIT) return value + height;
  if (value > VALUE_EVAL_LIMIT) return value - height;
  return value;
}

double tt_hashfull() {
  if (tt.entries == nullptr) return 0.0;
  return static_cast<double>(tt_filled()) / static_cast<double>(tt.size + TT_SPARE) * 1000.0;
}

int tt_filled() {
  int sum = 0;
  for (const fill_counter& f : tt.filled) sum += f.count.load(std::memory_order_relaxed);
  return sum;
}

void tt_thread_slot(int slot) { fill_slot = slot; }
std::uint64_t tt_entry_count() { return tt.entries == nullptr ? 0 : tt.size + TT_SPARE; }
int tt_date() { return tt.date; }

tt_entry tt_entry_copy(std::uint64_t index) {
  tt_entry copy{};
  if (tt.entries == nullptr || index >= tt.size + TT_SPARE) return copy;
  const tt_entry& e = tt.entries[index];
  copy.lock = entry_field_load(e.lock);
  copy.move = entry_field_load(e.move);
  copy.date = entry_field_load(e.date);
  copy.move_depth = entry_field_load(e.move_depth);
  copy.min_depth = entry_field_load(e.min_depth);
  copy.max_depth = entry_field_load(e.max_depth);
  copy.min_value = entry_field_load(e.min_value);
  copy.max_value = entry_field_load(e.max_value);
  copy.eval = entry_field_load(e.eval);
  return copy;
}
