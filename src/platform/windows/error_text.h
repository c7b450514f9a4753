// The text of the calling thread's last Windows error, for fatal messages.
#pragma once

// Valid until the next call on the same thread.
const char* last_error_text();

// Ends the process with "CALLS: <the last error's text>" unless the call succeeded; CALLS names
// the engine's function and the system call, as in "event_signal(): SetEvent()".
void require_success(bool succeeded, const char* calls);
