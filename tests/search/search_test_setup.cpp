#include "search/search_test_setup.h"

#if __has_include("board/movegen.h") && __has_include("eval/evaluate.h")
#include "board/board.h"
#include "eval/evaluate.h"
#include "search/tt.h"
#include "shell/options.h"

void search_test_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  options_init();
  board_tables_init();
  option_set_text("Hash", "4");
  tt_alloc();
}
#endif
