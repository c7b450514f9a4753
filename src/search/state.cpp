// The per-thread search records and the search control.
#include "search/state.h"

#include <cassert>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"

// Read at every node by every thread: on a cache line that nothing written during a search
// shares.
alignas(CACHE_LINE_BYTES) std::atomic<bool> stop_request{false};
int search_thread_count = 1;
int draw_value[COLOURS] = {0, 0};

namespace {

search_thread records[MAX_THREADS];

// Each record knows its own index, so a thread handed its record needs nothing else.
bool number_records() {
  for (int i = 0; i < MAX_THREADS; ++i) records[i].index = i;
  return true;
}
// The variable exists for its initialiser, whose side effect writes the indices.
[[maybe_unused]] const bool records_numbered = number_records();

}  // namespace

search_thread& thread_record(int index) {
  assert(index >= 0 && index < MAX_THREADS);
  return records[index];
}

// Leaves the split point pointer, killers and other move tables as they are.
void search_threads_reset() {
  for (search_thread& t : records) {
    t.nodes.store(0, std::memory_order_relaxed);
    t.max_height.store(0, std::memory_order_relaxed);
    t.check_countdown = CHECK_INTERVAL;
    for (auto& m : t.current_line) m.store(MOVE_NONE, std::memory_order_relaxed);
  }
}

int search_max_height() {
  int highest = 0;
  for (const search_thread& t : records) {
    const int h = t.max_height.load(std::memory_order_relaxed);
    if (h > highest) highest = h;
  }
  return highest;
}

// Threads may still be counting while this adds up, so the sum is close to, but not exactly, the
// count at one moment.
std::uint64_t total_nodes() {
  std::uint64_t sum = 0;
  for (const search_thread& t : records) sum += t.nodes.load(std::memory_order_relaxed);
  return sum;
}

int current_line_copy(const search_thread& t, const board& root, move* line) {
  board b;
  board_copy(b, root);
  int length = 0;
  while (length < HEIGHT_MAX - 1) {
    const line_entry e = t.current_line[length].load(std::memory_order_relaxed);
    const move m = line_entry_move(e);
    if (m == MOVE_NONE || m == MOVE_NULL) break;
    move_list legal;
    generate_legal_moves(legal, b);
    if (!move_in_list(legal, m)) break;
    undo_info undo;
    make_move(b, m, undo);
    if (!line_entry_reaches(e, b.key)) break;
    line[length++] = m;
  }
  line[length] = MOVE_NONE;
  return length;
}
