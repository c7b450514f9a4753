// Temporary until the subsystem lands: declarations of the evaluation and search calls the shell
// makes, replaced by their own headers as each lands.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"

struct search_limits_record {
  bool infinite;
  bool depth_limited;
  int depth_limit;
};

void pawn_bit_tables_init();
void pawn_setup();
void pawn_caches_alloc();
void material_setup();
void material_caches_alloc();
void pst_build();
void eval_setup();
void eval_caches_alloc();
void set_term_weight(int value, int kind);
void set_pawn_weight(int value);
void set_material_weight(int value, int kind);
int evaluate(const board& b, int thread);

extern std::atomic<bool> stop_request;
void tt_alloc();
void tt_clear();

extern search_limits_record search_limits;
void parse_go(const char* line);
void report_best_move();
void search_state_clear();
void search_start(board& b);
