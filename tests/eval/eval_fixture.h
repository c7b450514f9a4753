// Shared fixture for evaluation tests: board tables, evaluation set-up and a one-thread cache set.
#pragma once

#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/evaluate.h"
#include "shell/options.h"

class EvalFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!option_table_ready()) options_init();
    board_tables_init();
    pawn_bit_tables_init();
    pawn_setup();
    pawn_caches_alloc();
    material_setup();
    material_caches_alloc();
    pst_build();
    eval_setup();
    eval_caches_alloc();
  }
  void SetUp() override {
    eval_caches_clear();
    material_caches_clear();
    pawn_caches_clear();
  }
  static board from_fen(const char* fen) {
    board b;
    board_from_fen(b, fen);
    return b;
  }
};
