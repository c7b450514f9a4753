/*
 * Turns kernel time readings into seconds held in a double.
 */
#include "platform/clock.h"

#include <sys/resource.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "common/output.h"

double tick_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool process_user_cpu_seconds(double& seconds) {
  rusage usage{};
  // On failure the caller's value is left untouched and errno tells now_cpu why.
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  // Whole seconds plus microseconds: 2 and 500000 give 2.5.
  seconds = static_cast<double>(usage.ru_utime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
  return true;
}

double now_cpu() {
  double seconds = 0.0;
  if (!process_user_cpu_seconds(seconds)) {
    fatal_error("now_cpu(): getrusage(): %s\n", std::strerror(errno));
  }
  return seconds;
}
