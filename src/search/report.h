// The periodic reports of a running search: statistics (or the threads' current lines), hash fill
// and the root move being searched.
#pragma once

// At most once per second: the statistics (or the current lines), then hashfull.
void report_search_stats();
void report_hashfull();
// After the first second: the root move being searched.
void report_current_move();
