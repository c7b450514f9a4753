#include "platform/threads.h"

#include <windows.h>

#include "platform/windows/error_text.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr unsigned SPINS_BEFORE_YIELD = 64;
// A wait this long is no hand-over in flight: the waiter naps, so that on a machine with more
// runnable threads than cores the threads still searching get the processor.
constexpr unsigned SPINS_BEFORE_NAP = 4096;
constexpr LONGLONG NAP_TIMER_UNITS = 500;         // 50 microseconds in 100-nanosecond units
constexpr SIZE_T THREAD_STACK_BYTES = 64u << 20;  // deep searches
constexpr DWORD NAP_TIMER_ACCESS = TIMER_MODIFY_STATE | SYNCHRONIZE;

// Each thread naps on a timer of its own, made at its first nap.
thread_local HANDLE nap_timer = nullptr;

HANDLE& event_of(auto_reset_event& event) { return *reinterpret_cast<HANDLE*>(event.storage); }
static_assert(sizeof(HANDLE) <= EVENT_STORAGE_BYTES);

void close_nap_timer() {
  if (nap_timer == nullptr) return;
  require_success(CloseHandle(nap_timer), "spin_pause(): CloseHandle()");
  nap_timer = nullptr;
}

DWORD WINAPI run_thread(LPVOID record) {
  const thread_handle& handle = *static_cast<thread_handle*>(record);
  handle.function(handle.argument);
  close_nap_timer();
  return 0;
}

// A high-resolution timer where the system has one (Windows 10 1803 and later); before that a
// plain one, whose nap lasts until the system's next clock tick. Null when the system has no timer
// to give.
HANDLE make_nap_timer() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        NAP_TIMER_ACCESS);
  if (timer == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    timer = CreateWaitableTimerExW(nullptr, nullptr, 0, NAP_TIMER_ACCESS);
  }
  return timer;
}

void nap() {
  if (nap_timer == nullptr) nap_timer = make_nap_timer();
  if (nap_timer == nullptr) {
    SwitchToThread();  // no timer to nap on: the wait only yields its time slice
    return;
  }
  LARGE_INTEGER due;
  due.QuadPart = -NAP_TIMER_UNITS;  // negative: relative to now
  require_success(SetWaitableTimer(nap_timer, &due, 0, nullptr, nullptr, FALSE),
                  "spin_pause(): SetWaitableTimer()");
  require_success(WaitForSingleObject(nap_timer, INFINITE) != WAIT_FAILED,
                  "spin_pause(): WaitForSingleObject()");
}

}  // namespace

bool thread_start(thread_handle& handle, thread_function function, int argument) {
  handle.function = function;
  handle.argument = argument;
  // With this flag the 64 MiB are reserved address space, and pages are committed as the stack
  // grows.
  HANDLE thread = CreateThread(nullptr, THREAD_STACK_BYTES, run_thread, &handle,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  handle.native = reinterpret_cast<std::uintptr_t>(thread);
  return thread != nullptr;
}

void thread_join(thread_handle& handle) {
  HANDLE thread = reinterpret_cast<HANDLE>(handle.native);
  require_success(WaitForSingleObject(thread, INFINITE) != WAIT_FAILED,
                  "thread_join(): WaitForSingleObject()");
  require_success(CloseHandle(thread), "thread_join(): CloseHandle()");
}

bool event_init(auto_reset_event& event) {
  event_of(event) = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset, not signalled
  return event_of(event) != nullptr;
}

void event_signal(auto_reset_event& event) {
  require_success(SetEvent(event_of(event)), "event_signal(): SetEvent()");
}

void event_wait(auto_reset_event& event) {
  require_success(WaitForSingleObject(event_of(event), INFINITE) != WAIT_FAILED,
                  "event_wait(): WaitForSingleObject()");
}

void spin_pause(unsigned& spins, bool may_nap) {
  ++spins;
  if (may_nap && spins >= SPINS_BEFORE_NAP) {
    nap();
  } else if (spins % SPINS_BEFORE_YIELD == 0) {
    SwitchToThread();  // false only when no other thread was ready: nothing failed
  } else {
    YieldProcessor();
  }
}
