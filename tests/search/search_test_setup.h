// Start-up tables the search tests need: board, attack and evaluation tables, options and a
// small transposition table.
#pragma once

void search_test_setup();

// The whole engine started and prepared once, as the binary does, with output silenced.
void engine_setup_quiet();
// Sets the current position and searches it to a fixed depth through the driver, never polling
// the input.
void search_fixed_depth(const char* fen, int depth);
