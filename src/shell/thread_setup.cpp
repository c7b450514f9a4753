/*
 * Fits the search to what the system grants: helper threads first, then caches for those running,
 * with the lower count returned.
 */
#include "shell/thread_setup.h"

#include "common/alloc.h"
#include "common/options.h"
#include "common/output.h"
#include "eval/caches.h"
#include "search/parallel.h"

int search_threads_setup() {
  const int running = thread_create();  // ends the helper threads first
  if (running < option_read_int_clamped("Threads")) {
    uci_send("info string thread_create(): can't create thread %d: searching with %d thread(s)",
             running, running);
  }
  const int cached = thread_caches_alloc(running);
  if (cached < running) {
    // With 4 threads running and 2 cached, thread 2 is the first without caches, counted from
    // zero.
    threads_trim(cached);
    uci_send(
        "info string my_malloc(): malloc(): %s: no caches for thread %d: searching with %d "
        "thread(s)",
        allocation_failure_text(), cached, cached);
  }
  return cached;
}
