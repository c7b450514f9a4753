// Start-up tables the search tests need: board, attack and evaluation tables, options and a
// small transposition table, all set up as the engine's preparation does.
#pragma once

#include "board/board.h"
#include "search/search_record.h"

void search_test_setup();
// The search record the tests search with, set up and read back.
search_record& test_search();

// search_test_setup, with output silenced and the search state cleared.
void search_setup_quiet();
// The position search_fixed_depth searched last.
board& searched_position();
// Sets searched_position and searches it to a fixed depth through the driver, never polling the
// input.
void search_fixed_depth(const char* fen, int depth);
