/*
 * Measures a running search and turns the figures into statistics and text. search_stats_reset has
 * to come first, since it zeroes the timer and counters and fixes the load cap; timer_begin then
 * notes both clocks. While the threads raise node_counters, update_search_stats derives time,
 * speed and load and leaves them in search_stats.
 */
#include "shell/stats.h"

#include <cstring>

#include "board/move.h"
#include "common/options.h"
#include "platform/clock.h"

search_timer the_search_timer = {0.0, 0.0, 0.0, 0.0, false};
search_statistics search_stats = {0.0, 0.0, 0.0, 0.0};
std::atomic<std::uint64_t> node_counters[MAX_THREADS];

namespace {

constexpr double NPS_MIN_SECONDS = 1.0;
int cpu_load_cap = 1;  // "Threads" at the start of the search

}  // namespace

void search_stats_reset() {
  the_search_timer = {0.0, 0.0, 0.0, 0.0, false};
  search_stats = {0.0, 0.0, 0.0, 0.0};
  for (std::atomic<std::uint64_t>& counter : node_counters) {
    counter.store(0, std::memory_order_relaxed);
  }
  cpu_load_cap = option_read_int_clamped("Threads", 1, MAX_THREADS);
}

void timer_begin() {
  the_search_timer.running = true;
  the_search_timer.start_real = tick_seconds();
  the_search_timer.start_cpu = now_cpu();
}

double timer_real_seconds() {
  double seconds = the_search_timer.elapsed_real;
  if (the_search_timer.running) seconds += tick_seconds() - the_search_timer.start_real;
  return seconds < 0.0 ? 0.0 : seconds;
}

double timer_cpu_seconds() {
  double seconds = the_search_timer.elapsed_cpu;
  if (the_search_timer.running) seconds += now_cpu() - the_search_timer.start_cpu;
  return seconds < 0.0 ? 0.0 : seconds;
}

double timer_cpu_load() {
  const double real = timer_real_seconds();
  const double cpu = timer_cpu_seconds();
  if (real <= 0.0 || cpu <= 0.0) return 0.0;
  const double load = cpu / real;
  // With a cap of 4, 8.4 CPU seconds in 2.0 real seconds give 4.2, which is reported as 4.
  return load > cpu_load_cap ? cpu_load_cap : load;
}

std::uint64_t total_nodes() {
  std::uint64_t sum = 0;
  for (const std::atomic<std::uint64_t>& counter : node_counters) {
    // Relaxed loads give no common instant: a sum taken while threads count may miss their newest
    // nodes.
    sum += counter.load(std::memory_order_relaxed);
  }
  return sum;
}

void update_search_stats() {
  search_stats.elapsed = timer_real_seconds();
  // 2,000,000 nodes in 4.0 s give 500,000 per second; the minimum also keeps a zero time out of
  // the division.
  search_stats.nodes_per_second =
      search_stats.elapsed >= NPS_MIN_SECONDS ? total_nodes() / search_stats.elapsed : 0.0;
  search_stats.cpu_load = timer_cpu_load();
}

void pv_to_string(const move* moves, char* buffer) {
  std::size_t used = 0;
  buffer[0] = '\0';
  for (const move* m = moves; move_is_ok(*m) || *m == MOVE_NULL; ++m) {
    char text[MOVE_TEXT_SIZE];
    if (!move_text(*m, text, sizeof text)) break;
    const std::size_t length = std::strlen(text);
    const std::size_t separator = used > 0 ? 1 : 0;
    // One byte stays free for the terminator: with 506 characters used, a blank and a 4-character
    // move make 511 and fit; with 507 the loop ends.
    if (used + separator + length > PV_TEXT_SIZE - 1) break;
    if (separator != 0) buffer[used++] = ' ';
    std::memcpy(buffer + used, text, length + 1);
    used += length;
  }
}
