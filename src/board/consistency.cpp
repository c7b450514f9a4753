// The board's invariant: what make and unmake keep incrementally equals a rebuild from squares.
#include "board/consistency.h"

#include "board/keys.h"
#include "board/psq.h"

namespace {

// One colour's list: zero-ended after `count` entries, each a square holding a man of that
// colour of the list's kind (pawns or pieces), whose list_index is its slot.
bool list_is_consistent(const board& b, const int* list, int count, colour c, bool pawns,
                        int kinds[PIECE_KINDS]) {
  if (count < 0 || list[count] != 0) return false;
  for (int i = 0; i < count; ++i) {
    const square sq = list[i];
    if (!square_is_real(sq)) return false;
    const piece p = b.squares[sq];
    if (p == EMPTY || p == EDGE || !piece_is_colour(p, c) || piece_is_pawn(p) != pawns)
      return false;
    if (b.list_index[sq] != i) return false;
    ++kinds[piece_index[p]];
  }
  return true;
}

}  // namespace

bool board_is_consistent(const board& b) {
  int kinds[PIECE_KINDS] = {};
  for (colour c = WHITE; c <= BLACK; ++c) {
    if (!list_is_consistent(b, b.piece_list[c], b.piece_count[c], c, false, kinds)) return false;
    if (!list_is_consistent(b, b.pawn_list[c], b.pawn_count[c], c, true, kinds)) return false;
    // The king leads its list (a test may capture it by a pseudo-legal move).
    const bool has_king = b.kind_count[piece_index[WHITE_KING + c]] > 0;
    if (has_king && (b.squares[b.piece_list[c][0]] & KING_FLAG) == 0) return false;
    if (b.men_bits[c] != men_bits_from_squares(b, c)) return false;
  }
  int men = 0;
  for (int p = 0; p < PIECE_KINDS; ++p) {
    if (kinds[p] != b.kind_count[p] || b.kind_bits[p] != kind_bits_from_squares(b, p)) return false;
    men += kinds[p];
  }
  int opening = 0, endgame = 0;
  psq_sums(b, opening, endgame);
  int occupied = 0;
  for (int i = 0; i < 64; ++i) occupied += b.squares[mailbox_of[i]] != EMPTY ? 1 : 0;
  return men == b.man_count && occupied == men && opening == b.opening_sum &&
         endgame == b.endgame_sum && b.key == compute_key(b) && b.pawn_key == compute_pawn_key(b) &&
         b.material_key == compute_material_key(b) && b.key_count >= 0 &&
         b.key_count <= KEY_HISTORY_SIZE;
}
