// Wall-clock and CPU timers of the process.
#pragma once

// Monotonic time in seconds from an arbitrary origin.
double tick_seconds();
// User-mode CPU time of the whole process in seconds (all threads); false on failure.
bool process_user_cpu_seconds(double& seconds);
// The same, fatal when the system cannot tell.
double now_cpu();
