// Threads, auto-reset events and short spin locks for the parallel search. The records hold the
// system's objects opaquely and have no destructors, so that a process may end while threads
// still run; posix/ and windows/ implement the calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

using thread_function = void (*)(int argument);

// Words written by one thread are kept off the cache lines other threads read all the time.
inline constexpr std::size_t CACHE_LINE_BYTES = 64;

// One started thread; the record must stay in place until thread_join.
struct thread_handle {
  std::uintptr_t native;  // the system's thread id or handle
  thread_function function;
  int argument;
};

// Starts function(argument) on a new thread; false when the system refuses.
bool thread_start(thread_handle& handle, thread_function function, int argument);
// Waits for the thread to end.
void thread_join(thread_handle& handle);

// An event that wakes one waiter and resets itself; a signal with no waiter is kept until the
// next wait.
inline constexpr int EVENT_STORAGE_BYTES = 128;
struct auto_reset_event {
  alignas(std::max_align_t) unsigned char storage[EVENT_STORAGE_BYTES];
};
// False when the system has no event to give (the event is then unusable).
bool event_init(auto_reset_event& event);
void event_signal(auto_reset_event& event);
void event_wait(auto_reset_event& event);

// One step of a spin-wait: a processor pause, every so many steps a yield of the time slice, and
// once the wait has lasted a few thousand steps a nap of some microseconds per step (the machine
// may have fewer cores than runnable threads) unless `may_nap` is false (a waiter with a clock to
// watch). `spins` counts the steps; a waiter that starts over resets it.
void spin_pause(unsigned& spins, bool may_nap = true);

// A lock held for a few instructions only: waiters spin (and yield when it takes long).
struct spin_lock {
  std::atomic<bool> held{false};
};

inline void lock_acquire(spin_lock& lock) {
  unsigned spins = 0;
  for (;;) {
    if (!lock.held.exchange(true, std::memory_order_acquire)) return;
    while (lock.held.load(std::memory_order_relaxed)) spin_pause(spins);
  }
}

inline void lock_release(spin_lock& lock) { lock.held.store(false, std::memory_order_release); }
