#include "search/search_test_setup.h"

#if __has_include("board/movegen.cpp") && __has_include("board/see.cpp")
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
