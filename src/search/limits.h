// The limits of the current search and the rules that stop it: during an iteration (tested by
// the main thread's periodic poll) and between iterations.
#pragma once

#include <cstdint>

#include "search/search_record.h"

// The function the main thread calls at every poll to read and act on waiting input (the
// command loop registers it); none is called until one is registered.
using input_poll_function = void (*)();
void search_set_input_poll(input_poll_function poll);

// The search the poll reads from here on (the driver registers each one as it starts).
void search_poll_register(search_record& s);
// Every CHECK_INTERVAL main-thread nodes: statistics line, pending input, then the stop rules of
// the registered search.
void search_poll();
// The stop rules of the poll, on the statistics of the last refresh: may set s.root.limit_reached
// and, once the root may stop, stop_request.
void search_poll_limits(search_record& s);
// The stop rules after a finished iteration of the given depth: may set s.root.limit_reached.
void iteration_limits(search_record& s, int depth);
