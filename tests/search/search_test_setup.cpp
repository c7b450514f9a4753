#include "search/search_test_setup.h"

#include <climits>

#include "board/board.h"
#include "common/options.h"
#include "common/output.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/pst_patterns.h"
#include "search/driver.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/go.h"

void search_test_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!option_table_ready()) options_init();
  board_static_init();
  pawn_bit_tables_init();
  option_set_text("Threads", "1");
  eval_prepare();
  option_set_text("Hash", "4");
  tt_alloc();
}

void engine_setup_quiet() {
  static bool done = false;
  if (!done) {
    done = true;
    engine_startup();
    engine_prepare();
  }
  quiet_output = true;
}

void search_fixed_depth(const char* fen, int depth) {
  board_from_fen(current_position, fen);
  search_state_clear();
  search_limits.depth_limited = true;
  search_limits.depth_limit = depth;
  check_countdown = INT_MAX;
  search_start(current_position);
}
