// Temporary until the subsystem lands: minimal link placeholders, deleted as each lands.
#include "shell/pending_links.h"

std::atomic<bool> stop_request{false};
search_limits_record search_limits{};

void pawn_bit_tables_init() {}
void pawn_setup() {}
void pawn_caches_alloc() {}
void material_setup() {}
void material_caches_alloc() {}
void pst_build() {}
void eval_setup() {}
void eval_caches_alloc() {}
void set_term_weight(int, int) {}
void set_pawn_weight(int) {}
void set_material_weight(int, int) {}
int evaluate(const board&, int) { return 0; }

void tt_alloc() {}
void tt_clear() {}

void parse_go(const char*) {}
void report_best_move() {}
void search_state_clear() {}
void search_start(board&) {}
