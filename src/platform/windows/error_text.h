// The text of the calling thread's last Windows error, for fatal messages.
#pragma once

// Valid until the next call on the same thread.
const char* last_error_text();
