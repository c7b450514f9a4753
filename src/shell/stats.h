// Search timer, per-thread node counters and the search statistics they feed.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

inline constexpr int PV_TEXT_SIZE = 512;

struct search_timer {
  double start_real;    // tick_seconds at the last start
  double start_cpu;     // now_cpu at the last start
  double elapsed_real;  // real time accumulated before the last start
  double elapsed_cpu;   // CPU time accumulated before the last start
  bool running;
};

// Values refreshed by update_search_stats.
struct search_statistics {
  double elapsed;           // seconds
  double nodes_per_second;  // 0 during the first second
  double cpu_load;          // 1.0 = one processor fully busy
  double last_report;       // elapsed time of the last statistics line
};

extern search_timer the_search_timer;
extern search_statistics search_stats;
// One counter per thread slot; only its own thread writes it.
extern std::atomic<std::uint64_t> node_counters[MAX_THREADS];

// Zeroes the timer, the statistics and the node counters, and notes "Threads" as the CPU-load
// cap of the coming search. Called with the search-state reset.
void search_stats_reset();
void timer_begin();
double timer_real_seconds();
double timer_cpu_seconds();
double timer_cpu_load();

inline void count_node(int thread) {
  std::atomic<std::uint64_t>& counter = node_counters[thread];
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
std::uint64_t total_nodes();
void update_search_stats();

// A zero-ended move sequence as text, moves separated by one blank, the null move as "0000";
// stops at the first entry that is no move or when the next move would not fit in 511 characters.
void pv_to_string(const move* moves, char* buffer);  // buffer of PV_TEXT_SIZE bytes
