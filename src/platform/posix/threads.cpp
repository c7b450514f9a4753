/*
 * Implements threads, auto-reset events and the spin-wait step on pthreads. An event is a mutex, a
 * condition variable and a flag built inside the caller's storage, so event_init must succeed
 * before event_signal or event_wait uses it. A new thread finds its function and argument in the
 * caller's thread_handle.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <new>

namespace {

constexpr unsigned SPINS_BEFORE_YIELD = 64;
// A wait this long is no hand-over in flight: the waiter naps, so that on a machine with more
// runnable threads than cores the threads still searching get the processor.
constexpr unsigned SPINS_BEFORE_NAP = 4096;
constexpr long NAP_NANOSECONDS = 50000;
constexpr std::size_t THREAD_STACK_BYTES = 64u << 20;  // deep searches, sanitizer frames

struct posix_event {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  bool signalled;
};
static_assert(sizeof(posix_event) <= EVENT_STORAGE_BYTES);

posix_event& event_of(auto_reset_event& event) {
  // The object was made by placement new in a byte array, so launder is needed to reach it through
  // the array's address.
  return *std::launder(reinterpret_cast<posix_event*>(event.storage));
}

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
  // Both fields are set before pthread_create, since the new thread may read them before that call
  // returns.
  handle.function = function;
  handle.argument = argument;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, THREAD_STACK_BYTES);
  pthread_t id;
  const int result = pthread_create(&id, &attributes, run_thread, &handle);
  pthread_attr_destroy(&attributes);
  handle.native = static_cast<std::uintptr_t>(id);
  return result == 0;
}

void thread_join(thread_handle& handle) {
  pthread_join(static_cast<pthread_t>(handle.native), nullptr);
}

bool event_init(auto_reset_event& event) {
  posix_event* e = new (event.storage) posix_event;
  e->signalled = false;
  if (pthread_mutex_init(&e->mutex, nullptr) != 0) return false;
  if (pthread_cond_init(&e->condition, nullptr) == 0) return true;
  pthread_mutex_destroy(&e->mutex);
  return false;
}

void event_signal(auto_reset_event& event) {
  posix_event& e = event_of(event);
  pthread_mutex_lock(&e.mutex);
  // The flag does not count: two signals before a wait release one waiter.
  e.signalled = true;
  pthread_cond_signal(&e.condition);
  pthread_mutex_unlock(&e.mutex);
}

// The flag is tested again after each wake, since pthread_cond_wait may return without a signal.
void event_wait(auto_reset_event& event) {
  posix_event& e = event_of(event);
  pthread_mutex_lock(&e.mutex);
  while (!e.signalled) pthread_cond_wait(&e.condition, &e.mutex);
  e.signalled = false;
  pthread_mutex_unlock(&e.mutex);
}

// Step 64 yields and steps 65 to 127 pause; from step 4096 on each step naps, or without may_nap
// goes on yielding at multiples of 64.
void spin_pause(unsigned& spins, bool may_nap) {
  ++spins;
  if (may_nap && spins >= SPINS_BEFORE_NAP) {
    const timespec nap{0, NAP_NANOSECONDS};
    nanosleep(&nap, nullptr);
  } else if (spins % SPINS_BEFORE_YIELD == 0) {
    sched_yield();
  } else {
    cpu_pause();
  }
}
