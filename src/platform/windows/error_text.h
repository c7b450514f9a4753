// The text of the calling thread's last Windows error, for fatal messages, and its C library code.
#pragma once

// Valid until the next call on the same thread.
const char* last_error_text();

// Ends the process with "CALLS: <the last error's text>" unless the call succeeded; CALLS names
// the engine's function and the system call, as in "event_signal(): SetEvent()".
void require_success(bool succeeded, const char* calls);

// The C library's code (errno) for the last failed file call, so that its reason reads as
// fopen's would.
int last_error_code();
