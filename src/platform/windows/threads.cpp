#include "platform/threads.h"

#include <windows.h>

namespace {

constexpr unsigned SPINS_BEFORE_YIELD = 64;
// A wait this long is no hand-over in flight: the waiter gives its time slice away at every step.
constexpr unsigned SPINS_BEFORE_NAP = 4096;
constexpr SIZE_T THREAD_STACK_BYTES = 64u << 20;  // deep searches

HANDLE& event_of(auto_reset_event& event) { return *reinterpret_cast<HANDLE*>(event.storage); }
static_assert(sizeof(HANDLE) <= EVENT_STORAGE_BYTES);

DWORD WINAPI run_thread(LPVOID record) {
  const thread_handle& handle = *static_cast<thread_handle*>(record);
  handle.function(handle.argument);
  return 0;
}

}  // namespace

bool thread_start(thread_handle& handle, thread_function function, int argument) {
  handle.function = function;
  handle.argument = argument;
  HANDLE thread = CreateThread(nullptr, THREAD_STACK_BYTES, run_thread, &handle,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  handle.native = reinterpret_cast<std::uintptr_t>(thread);
  return thread != nullptr;
}

void thread_join(thread_handle& handle) {
  HANDLE thread = reinterpret_cast<HANDLE>(handle.native);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

void event_init(auto_reset_event& event) {
  event_of(event) = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset, not signalled
}

void event_signal(auto_reset_event& event) { SetEvent(event_of(event)); }

void event_wait(auto_reset_event& event) { WaitForSingleObject(event_of(event), INFINITE); }

void spin_pause(unsigned& spins, bool may_nap) {
  ++spins;
  if ((may_nap && spins >= SPINS_BEFORE_NAP) || spins % SPINS_BEFORE_YIELD == 0) {
    SwitchToThread();
  } else {
    YieldProcessor();
  }
}
