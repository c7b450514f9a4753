// How many threads a process has, as the system lists them (Linux /proc).
#pragma once

#include <string>

// Threads of the process with this id ("self" for the calling one); -1 when the system does not
// tell.
int process_thread_count(const std::string& pid = "self");
