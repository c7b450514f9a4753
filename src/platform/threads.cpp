/*
 * Puts threads, auto-reset events and a spin lock behind small calls on records that the caller
 * owns. The record given to thread_start is read by the new thread itself. An event needs
 * event_init first; event_signal then sets its flag under the same mutex that event_wait holds
 * while testing it. Lock waiters step through spin_pause, which goes from processor pauses to
 * yields and at last to naps as the wait grows.
 */
#include "platform/threads.h"

#include <sched.h>
#include <time.h>

namespace {

constexpr unsigned SPINS_BEFORE_YIELD = 64;
// A wait this long is no hand-over in flight: the waiter naps, so that on a machine with more
// runnable threads than cores the threads still searching get the processor.
constexpr unsigned SPINS_BEFORE_NAP = 4096;
constexpr long NAP_NANOSECONDS = 50000;
constexpr std::size_t THREAD_STACK_BYTES = 64u << 20;  // deep searches, sanitizer frames

void* run_thread(void* record) {
  const thread_handle& handle = *static_cast<thread_handle*>(record);
  handle.function(handle.argument);
  return nullptr;
}

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

bool thread_start(thread_handle& handle, thread_function function, int argument) {
  handle.function = function;
  handle.argument = argument;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, THREAD_STACK_BYTES);
  // function and argument are already in the record, since the new thread may read them before
  // this call returns.
  const int result = pthread_create(&handle.native, &attributes, run_thread, &handle);
  pthread_attr_destroy(&attributes);
  return result == 0;
}

void thread_join(thread_handle& handle) { pthread_join(handle.native, nullptr); }

void event_init(auto_reset_event& event) {
  pthread_mutex_init(&event.mutex, nullptr);
  pthread_cond_init(&event.condition, nullptr);
  event.signalled = false;
}

void event_destroy(auto_reset_event& event) {
  pthread_cond_destroy(&event.condition);
  pthread_mutex_destroy(&event.mutex);
}

void event_signal(auto_reset_event& event) {
  pthread_mutex_lock(&event.mutex);
  event.signalled = true;
  pthread_cond_signal(&event.condition);
  pthread_mutex_unlock(&event.mutex);
}

void event_wait(auto_reset_event& event) {
  // Taking the mutex before the test means a signal cannot slip in between the test and the sleep.
  pthread_mutex_lock(&event.mutex);
  while (!event.signalled) pthread_cond_wait(&event.condition, &event.mutex);
  // Reset while the mutex is held, so that one signal lets a single waiter through.
  event.signalled = false;
  pthread_mutex_unlock(&event.mutex);
}

void lock_acquire(spin_lock& lock) {
  unsigned spins = 0;
  for (;;) {
    // The exchange is tried again once a plain read has seen the lock free, which spares the cache
    // line while others wait. Acquire pairs with the release store in lock_release, so the new
    // holder sees what the last one wrote.
    if (!lock.held.exchange(true, std::memory_order_acquire)) return;
    while (lock.held.load(std::memory_order_relaxed)) spin_pause(spins);
  }
}

void lock_release(spin_lock& lock) { lock.held.store(false, std::memory_order_release); }

void spin_pause(unsigned& spins, bool may_nap) {
  ++spins;
  // Without may_nap a long wait stays with pauses and a yield at each 64th step.
  if (may_nap && spins >= SPINS_BEFORE_NAP) {
    const timespec nap{0, NAP_NANOSECONDS};
    nanosleep(&nap, nullptr);
  } else if (spins % SPINS_BEFORE_YIELD == 0) {
    sched_yield();
  } else {
    cpu_pause();
  }
}
