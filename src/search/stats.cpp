/*
 * Keeps the search clock and turns it, with the threads' node total, into elapsed time, speed and
 * CPU load. A reset stops and zeroes the clock, and timer_begin starts it. From then on
 * update_search_stats refreshes the stored figures from readings of the running clock.
 */
#include "search/stats.h"

#include "knowledge/nalimov.h"
#include "knowledge/syzygy.h"
#include "platform/clock.h"
#include "search/state.h"

search_timer the_search_timer = {0.0, 0.0, 0.0, 0.0, false};
search_statistics search_stats = {0.0, 0.0, 0.0, 0.0, 1};

void search_stats_reset() {
  the_search_timer = {0.0, 0.0, 0.0, 0.0, false};
  // The new value is built before it is assigned, so the old cap is still there to be read.
  search_stats = {0.0, 0.0, 0.0, 0.0, search_stats.cpu_load_cap};
  search_threads_reset();
}

void search_stats_cap_load(int threads) { search_stats.cpu_load_cap = threads; }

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
  // With 3.0 s of CPU time in 1.5 s of real time the load is 2.0; a cap of 1 shows it as 1.0.
  return load > search_stats.cpu_load_cap ? search_stats.cpu_load_cap : load;
}

void update_search_stats() {
  search_stats.elapsed = timer_real_seconds();
  search_stats.nodes_per_second =
      search_stats.elapsed > 0.0 ? total_nodes() / search_stats.elapsed : 0.0;
  search_stats.cpu_load = timer_cpu_load();
}

long long tablebase_hits() {
  const long long nalimov = nalimov_loaded() ? nalimov_hit_count() : 0;
  return nalimov + static_cast<long long>(syzygy_hit_count());
}
