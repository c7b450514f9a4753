// Temporary until the subsystem lands: minimal link placeholders, deleted as each lands.
#include "shell/pending_links.h"

#include <cstring>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "shell/engine.h"
#include "shell/output.h"

std::atomic<bool> stop_request{false};
search_limits_record search_limits{};

void board_tables_init() {}
void piece_values_init() {}
void attack_tables_init() {}
void castle_masks_init() {}
void castle_keys_init() {}
void board_from_fen(board& b, const char*) { std::memset(&b, 0, sizeof b); }
void board_disp(const board&) {}
bool move_text(move, char* buffer, std::size_t size) {
  if (size < MOVE_TEXT_SIZE) return false;
  std::strcpy(buffer, "a1a1");
  return true;
}
move move_parse(const char*, const board&) { return MOVE_NONE; }
void generate_legal_moves(move_list& list, board&) { list.size = 0; }
bool move_in_list(const move_list&, move) { return false; }
void make_move(board&, move, undo_info&) {}
bool in_check(const board&) { return false; }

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
