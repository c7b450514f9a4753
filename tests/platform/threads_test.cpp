// Threads, auto-reset events and spin locks: arguments reach the thread, one signal given before
// the wait is kept (and only one), and the lock keeps a shared counter exact.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int WORKERS = 4;
constexpr int INCREMENTS = 100000;

std::atomic<int> seen_sum{0};
spin_lock counter_lock;
int counter = 0;  // guarded by counter_lock
auto_reset_event ping;

void add_argument(int argument) { seen_sum.fetch_add(argument); }

void count_under_lock(int) {
  for (int i = 0; i < INCREMENTS; ++i) {
    lock_acquire(counter_lock);
    ++counter;
    lock_release(counter_lock);
  }
}

std::atomic<bool> woken{false};

void wait_then_mark(int) {
  event_wait(ping);
  woken = true;
}

TEST(ParallelPlatform, EachThreadRunsWithItsArgumentAndIsJoined) {
  thread_handle handles[WORKERS];
  seen_sum = 0;
  for (int i = 0; i < WORKERS; ++i) ASSERT_TRUE(thread_start(handles[i], add_argument, i + 1));
  for (thread_handle& h : handles) thread_join(h);
  EXPECT_EQ(seen_sum.load(), WORKERS * (WORKERS + 1) / 2);
}

TEST(ParallelPlatform, SpinLockKeepsASharedCounterExact) {
  thread_handle handles[WORKERS];
  counter = 0;
  for (thread_handle& h : handles) ASSERT_TRUE(thread_start(h, count_under_lock, 0));
  for (thread_handle& h : handles) thread_join(h);
  EXPECT_EQ(counter, WORKERS * INCREMENTS);
}

TEST(ParallelPlatform, AutoResetEventKeepsOneSignalForTheNextWait) {
  event_init(ping);
  // Two signals before anyone waits: one is kept and taken by the first wait, the second adds
  // nothing, so the next wait sleeps until the next signal.
  event_signal(ping);
  event_signal(ping);
  event_wait(ping);
  woken = false;
  thread_handle waiter;
  ASSERT_TRUE(thread_start(waiter, wait_then_mark, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(woken.load()) << "a second signal was kept";
  event_signal(ping);
  thread_join(waiter);
  EXPECT_TRUE(woken.load());
}

}  // namespace
