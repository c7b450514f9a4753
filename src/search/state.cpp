// Per-thread search state and the ordering tables' storage.
#include "search/state.h"

std::atomic<bool> stop_request{false};
int search_thread_count = 1;
int draw_value[COLOURS] = {0, 0};
int check_countdown = CHECK_INTERVAL;
int check_interval = CHECK_INTERVAL;

search_thread search_threads[MAX_THREADS];

std::atomic<std::int16_t> history[HISTORY_SLOTS];
std::atomic<std::uint16_t> history_hit[HISTORY_SLOTS];
std::atomic<std::uint16_t> history_total[HISTORY_SLOTS];
std::atomic<std::int16_t> counter_history[HISTORY_SLOTS][HISTORY_SLOTS];
std::atomic<std::uint16_t> followup_history[HISTORY_SLOTS][HISTORY_SLOTS];
move killers[MAX_THREADS][HEIGHT_MAX][2];
move counter_moves[MAX_THREADS][HISTORY_SLOTS][2];
move followup_moves[MAX_THREADS][HISTORY_SLOTS][2];

void search_state_reset() {
  for (search_thread& t : search_threads) {
    t.max_height.store(0, std::memory_order_relaxed);
    for (move& m : t.current_line) m = MOVE_NONE;
  }
  check_interval = CHECK_INTERVAL;
  check_countdown = CHECK_INTERVAL;
}

int search_max_height() {
  int highest = 0;
  for (const search_thread& t : search_threads) {
    const int h = t.max_height.load(std::memory_order_relaxed);
    if (h > highest) highest = h;
  }
  return highest;
}

// Split points belong to the parallel search; a single thread never creates one.
bool split_point_stopped(int) { return false; }
