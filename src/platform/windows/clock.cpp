#include "platform/clock.h"

#include <windows.h>

#include "common/output.h"
#include "platform/windows/error_text.h"

namespace {

constexpr double FILETIME_UNITS_PER_SECOND = 1e7;  // 100-nanosecond units

}  // namespace

// The 64-bit tick count: the 32-bit one would wrap after 49.7 days of uptime and make a
// search started just before the wrap see a negative elapsed time.
double tick_seconds() { return static_cast<double>(GetTickCount64()) / 1000.0; }

bool process_user_cpu_seconds(double& seconds) {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return false;
  const ULONGLONG units = (static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  seconds = static_cast<double>(units) / FILETIME_UNITS_PER_SECOND;
  return true;
}

double now_cpu() {
  double seconds = 0.0;
  if (!process_user_cpu_seconds(seconds)) {
    fatal_error("now_cpu(): GetProcessTimes(): %s\n", last_error_text());
  }
  return seconds;
}
