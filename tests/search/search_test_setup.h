// Start-up tables the search tests need: board, attack and evaluation tables, options and a
// small transposition table.
#pragma once

void search_test_setup();
