/*
 * Keeps one position and one search record for the whole test program, so each search overwrites
 * the last one's results; setup must run before the first search.
 */
#include "search/search_test_setup.h"

#include <climits>

#include "common/options.h"
#include "common/output.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

board position;

}  // namespace

void search_test_setup() {
  // Later calls return here, so an option a test changes is not put back by calling this again.
  static bool done = false;
  if (done) return;
  done = true;
  if (!option_table_ready()) options_init();
  option_set_text("Threads", "1");
  eval_prepare();
  option_set_text("Hash", "4");
  tt_alloc(4);
}

void search_setup_quiet() {
  search_test_setup();
  search_state_clear(test_search());
  quiet_output = true;
}

board& searched_position() { return position; }

search_record& test_search() {
  static search_record record;
  return record;
}

void search_fixed_depth(const char* fen, int depth) {
  board_from_fen(position, fen);
  search_state_clear(test_search());
  test_search().limits.depth_limited = true;
  test_search().limits.depth_limit = depth;
  // Starting the countdown at INT_MAX keeps it from running out during these short searches.
  main_thread().check_countdown = INT_MAX;
  search_start(test_search(), position, NOTATION_STANDARD);
}
