/*
 * Checks the elapsed times, processor load, nodes per second and per-thread node counts that a
 * search reports. The tests write accumulated seconds straight into the_search_timer through
 * set_timer, so most results follow from fixed numbers; one test lets the clocks run. The timer
 * and the counters are shared state, so each test calls set_timer before it measures, and puts in
 * its own node counts only after the reset that set_timer makes.
 */
#include "search/stats.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/options.h"
#include "search/search_options.h"
#include "search/state.h"

namespace {

// A stopped timer with the given accumulated times, for a search run with `threads` threads.
void set_timer(int threads, double real, double cpu) {
  options_init();
  ASSERT_TRUE(option_set_text("Threads", std::to_string(threads).c_str()));
  search_stats_reset();
  search_stats_cap_load(search_options_now().threads);
  the_search_timer.elapsed_real = real;
  the_search_timer.elapsed_cpu = cpu;
}

TEST(SearchTimer, CpuLoadIsCappedByThreadsAndZeroWithoutTime) {
  struct {
    int threads;
    double real, cpu, load;
  } cases[] = {
      {1, 2.0, 1.0, 0.5},    {1, 1.0, 3.0, 1.0}, {4, 1.0, 3.0, 3.0},  {4, 1.0, 9.0, 4.0},
      {2, 0.0, 1.0, 0.0},    {2, 1.0, 0.0, 0.0}, {2, -1.0, 1.0, 0.0}, {16, 2.0, 40.0, 16.0},
      {99, 1.0, 40.0, 16.0},  // an out-of-range "Threads" caps at the 16 thread slots
      {0, 1.0, 3.0, 1.0},     // and never below one
  };
  for (const auto& c : cases) {
    set_timer(c.threads, c.real, c.cpu);
    // The load is CPU time over real time, held between 0 and the thread count: 40 s of CPU in 2 s
    // is 20, which 16 threads cap at 16.
    EXPECT_DOUBLE_EQ(timer_cpu_load(), c.load)
        << "threads " << c.threads << " real " << c.real << " cpu " << c.cpu;
  }
}

TEST(SearchTimer, NegativeTimesReadAsZeroAndARunningTimerAdvances) {
  set_timer(1, -5.0, -5.0);
  EXPECT_EQ(timer_real_seconds(), 0.0);
  EXPECT_EQ(timer_cpu_seconds(), 0.0);

  set_timer(1, 2.0, 0.5);
  EXPECT_EQ(timer_real_seconds(), 2.0) << "stopped: only the accumulated time";
  timer_begin();
  EXPECT_TRUE(the_search_timer.running);
  volatile double sink = 0.0;  // spend a little CPU so both clocks move
  for (int i = 0; i < 2000000; ++i) sink = sink + i * 0.5;
  EXPECT_GT(timer_real_seconds(), 2.0);
  EXPECT_GE(timer_cpu_seconds(), 0.5);
}

TEST(SearchStats, NodesPerSecondFromAnyElapsedTime) {
  struct {
    double elapsed;
    std::uint64_t nodes;
    double nps;
  } cases[] = {{0.5, 1000, 2000.0}, {0.004, 5000, 1250000.0}, {1.0, 5000, 5000.0},
               {4.0, 1000, 250.0},  {0.0, 5000, 0.0},         {0.0, 0, 0.0}};
  for (const auto& c : cases) {
    set_timer(1, c.elapsed, 0.0);
    // Stored after set_timer, whose reset would clear it. The rate is nodes over seconds, 5000 /
    // 0.004 = 1250000, and 0 when no time has passed.
    main_thread().nodes.store(c.nodes);
    update_search_stats();
    EXPECT_DOUBLE_EQ(search_stats.elapsed, c.elapsed);
    EXPECT_DOUBLE_EQ(search_stats.nodes_per_second, c.nps) << c.elapsed << " s, " << c.nodes;
  }
}

TEST(NodeCounters, EachThreadCountsItsOwnAndTheTotalIsTheirSum) {
  set_timer(MAX_THREADS, 0.0, 0.0);
  EXPECT_EQ(total_nodes(), 0u) << "reset clears every counter";
  constexpr int PER_THREAD_BASE = 10000;
  std::vector<std::thread> workers;
  for (int t = 0; t < MAX_THREADS; ++t) {
    workers.emplace_back([t] {
      search_thread& record = thread_record(t);
      // A separate load and store lose no count because each record has a single writer. Every
      // thread stops at a different count, so mixed-up records would show.
      for (int i = 0; i < PER_THREAD_BASE + t; ++i)
        record.nodes.store(record.nodes.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
    });
  }
  // Joining makes the workers' relaxed stores visible to the reads below.
  for (std::thread& w : workers) w.join();
  std::uint64_t expected = 0;
  for (int t = 0; t < MAX_THREADS; ++t) {
    EXPECT_EQ(thread_record(t).nodes.load(), static_cast<std::uint64_t>(PER_THREAD_BASE + t));
    expected += PER_THREAD_BASE + t;
  }
  EXPECT_EQ(total_nodes(), expected);
  search_stats_reset();
  EXPECT_EQ(total_nodes(), 0u);
}

}  // namespace
