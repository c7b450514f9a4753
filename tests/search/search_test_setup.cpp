#include "search/search_test_setup.h"

#include "board/board.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/pst_patterns.h"
#include "search/tt.h"
#include "shell/options.h"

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
