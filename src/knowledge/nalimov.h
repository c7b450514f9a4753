// Nalimov-style endgame tablebases, probed through an access library loaded by name at start-up:
// the binding, the directory list and cache handed to the library, and the probe of a position.
// Without the library every operation here does nothing and every probe fails.
#pragma once

#include <cstddef>

struct board;

inline constexpr std::size_t NALIMOV_INITIAL_CACHE_BYTES = 8388608;

// Binds this build's library ("libegtb64.so" or "libegtb32.so") from the standard search path.
void tb_init();
// Binds the named library: false, with nothing changed, when it cannot be loaded; prints
// "egtb library loaded" and ends the process when one of the nine entry points is missing.
bool nalimov_bind(const char* library_name);
bool nalimov_loaded();
// Men of the largest table the library found (0: no tables, or no library).
int nalimov_largest();

// Hands the directory list, of any length, to the library ("<empty>" switches probing off). A
// text of blanks only is refused with "info string egtb_path(): missing argument", the list in
// force kept: false then (without the library every text is taken, to no effect).
bool egtb_path(const char* path);
// The list in force: the text egtb_path last took, "<empty>" before any.
const char* nalimov_path_text();
// (Re)allocates the library's cache of the given size. A cache the system cannot give is said
// ("info string my_malloc(): malloc(): ...") and the library keeps the one it has.
void nalimov_cache_alloc(int megabytes);
// The deferred preparation: the cache from "NalimovCache", then the directories of "NalimovPath".
void nalimov_prepare();

// True, with the score from the side to move's view (a win in n plies is 30000 - n), when the
// library answers for the position. Safe to call from every search thread.
bool nalimov_probe(const board& b, int& score);
long long nalimov_probe_count();
long long nalimov_hit_count();
void nalimov_counters_reset();
