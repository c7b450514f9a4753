// Search timer and the statistics refreshed from it and from the threads' node counters.
#pragma once

#include <cstdint>

struct search_timer {
  double start_real;    // tick_seconds at the last start
  double start_cpu;     // now_cpu at the last start
  double elapsed_real;  // real time accumulated before the last start
  double elapsed_cpu;   // CPU time accumulated before the last start
  bool running;
};

// Values refreshed by update_search_stats, and the bound of the CPU load.
struct search_statistics {
  double elapsed;           // seconds
  double nodes_per_second;  // 0 until the clock has moved
  double cpu_load;          // 1.0 = one processor fully busy
  double last_report;       // elapsed time of the last statistics line
  int cpu_load_cap;         // set by search_stats_cap_load; a reset keeps it
};

extern search_timer the_search_timer;
extern search_statistics search_stats;

// Zeroes the timer, the statistics and every thread's node counter. Called with the search-state
// reset.
void search_stats_reset();
// The CPU load is shown as at most this many processors busy ("Threads" as the search starts).
void search_stats_cap_load(int threads);
void timer_begin();
double timer_real_seconds();
double timer_cpu_seconds();
double timer_cpu_load();

void update_search_stats();
// Tablebase hits over all probes of this search.
long long tablebase_hits();
