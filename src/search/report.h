// The periodic reports of a running search: statistics (or the threads' current lines), hash fill
// and the root move being searched.
#pragma once

struct search_record;

// At most once per second: the statistics (or the current lines), then hashfull.
void report_search_stats(const search_record& s);
void report_hashfull();
// After the first second: the root move being searched.
void report_current_move(const search_record& s);
