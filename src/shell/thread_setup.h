// The search threads and their evaluation caches, sized by "Threads" or by what the system gives.
#pragma once

// Starts the helper threads for "Threads" and gives every thread its evaluation, material and
// pawn caches. When the system refuses a thread or a cache, fewer threads search and an info string
// says how many. Returns the count.
int search_threads_setup();
