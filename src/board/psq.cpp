/*
 * Recomputes both stage sums from scratch by walking the board's piece and pawn lists.
 */
#include "board/psq.h"

#include "board/board.h"

std::int16_t piece_square_table[PIECE_KINDS][64][2] = {};

namespace {

void add_psq_sums(const board& b, const int* list, int& opening, int& endgame) {
  // A zero entry ends the list.
  for (; *list != 0; ++list) {
    const int p = piece_index[b.squares[*list]];
    const int i = index64_of[*list];
    opening += piece_square_table[p][i][STAGE_OPENING];
    endgame += piece_square_table[p][i][STAGE_ENDGAME];
  }
}

}  // namespace

void psq_sums(const board& b, int& opening, int& endgame) {
  opening = 0;
  endgame = 0;
  // Both colours are added, since Black's table entries are already negated.
  for (colour c = WHITE; c <= BLACK; ++c) {
    add_psq_sums(b, b.piece_list[c], opening, endgame);
    add_psq_sums(b, b.pawn_list[c], opening, endgame);
  }
}

// Stored sums go stale when the table's values change; this overwrites them.
void board_psq_sums(board& b) { psq_sums(b, b.opening_sum, b.endgame_sum); }
