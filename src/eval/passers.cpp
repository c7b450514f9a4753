// Passed pawns: bonus by rank, king distances to the square in front, unstoppable and free
// passers.
#include "eval/passers.h"

#include "board/attack.h"
#include "board/move.h"
#include "board/see.h"
#include "eval/weights.h"

namespace {

// By file a..h.
constexpr int OPENING_MIN[8] = {10, 9, 8, 8, 8, 8, 9, 10};
constexpr int OPENING_MAX[8] = {70, 66, 61, 61, 61, 61, 66, 70};
constexpr int ENDGAME_MIN = 20;
constexpr int ENDGAME_MAX = 140;

// Added to delta before the rank factor applies: on the second or third rank (factor 0) it brings
// nothing, on the seventh (factor 256) all 800.
constexpr int UNSTOPPABLE_BONUS = 800;
constexpr int FREE_BONUS = 60;
constexpr int ENEMY_KING_WEIGHT = 20;
constexpr int OWN_KING_WEIGHT = 5;
constexpr int ROUND_HALF = 128;
constexpr int EXCHANGE_SHARE = 10;  // a winning advance adds a tenth of the exchange

struct side_score {
  int op, eg;
};

// The own king escorts the pawn to promotion (not from in front of a rook pawn).
bool king_escorts(const board& b, square sq, colour c) {
  const square k = b.piece_list[c][0];
  const square queening = promotion_rank_base[c] | file_of(sq);
  // Within one step of both squares, the king guards what is left of the path.
  if (distance(k, queening) > 1 || distance(k, sq) > 1) return false;
  const bool rook_pawn = file_of(sq) == FILE_A || file_of(sq) == FILE_H;
  return !(rook_pawn && file_of(k) == file_of(sq));
}

void score_passer(const board& b, colour c, int file_slot, side_score& s) {
  const colour o = c ^ 1;
  // Only the most advanced pawn on the file is scored; classify marks a file as passed only for a
  // pawn with none ahead of it.
  const int r = pawn_bit_tables.last[b.pawn_ranks[c][file_slot]];
  // The xor with rank_flip is its own inverse, so it turns the relative rank back into a board
  // rank.
  const square sq = (r ^ rank_flip[c]) * 16 + file_slot;
  const int factor = PASSER_RANK_FACTOR[r - RANK_INDEX_FIRST];
  const int file = file_slot - FILE_A;

  s.op += OPENING_MIN[file] +
          ((OPENING_MAX[file] - OPENING_MIN[file]) * factor + ROUND_HALF) / WEIGHT_UNIT;
  int delta = ENDGAME_MAX - ENDGAME_MIN;
  // passer_is_free can also add to s, so it must run only when the larger bonus was not given.
  if (b.piece_count[o] <= 1 && (passer_unstoppable(b, sq, c) || king_escorts(b, sq, c)))
    delta += UNSTOPPABLE_BONUS;
  else if (passer_is_free(b, sq, c, s.op, s.eg))
    delta += FREE_BONUS;

  s.eg += ENDGAME_MIN;
  const square front = sq + pawn_step[c];
  // On the sixth rank (factor 154), enemy king 4 away, own king 1: v = 120 + 80 - 5 = 195, which
  // adds 117.
  const int v = delta + ENEMY_KING_WEIGHT * distance(b.piece_list[o][0], front) -
                OWN_KING_WEIGHT * distance(b.piece_list[c][0], front);
  if (v > 0) s.eg += (factor * v + ROUND_HALF) / WEIGHT_UNIT;
}

}  // namespace

bool passer_unstoppable(const board& b, square sq, colour c) {
  const colour o = c ^ 1;
  const int r = rank_of(sq) ^ rank_flip[c];
  // An own piece further up the file would have to move first, so the plain count of steps below
  // would not hold.
  for (const int* p = b.piece_list[c]; *p != NO_SQUARE; ++p)
    if (file_of(*p) == file_of(sq) && (rank_of(*p) ^ rank_flip[c]) > r) return false;
  square from = sq;
  // The double step saves a move, so the count starts from the third rank.
  if (r == RANK_2) from += pawn_step[c];
  const square queening = promotion_rank_base[c] | file_of(sq);
  int n = distance(from, queening);
  // With the opponent to move, its king gains one step and must start that much further away.
  if (b.side_to_move == o) ++n;
  return distance(b.piece_list[o][0], queening) > n;
}

bool passer_is_free(const board& b, square sq, colour c, int& opening, int& endgame) {
  const square front = sq + pawn_step[c];
  if (b.squares[front] != EMPTY) return false;
  const bool promotes = (rank_of(sq) ^ rank_flip[c]) == RANK_7;
  const int s = static_exchange(move_make(sq, front, promotes ? MOVE_PROMOTE_QUEEN : 0), b);
  if (s < 0) return false;
  if (s == 0 || shields_king(b, sq, c)) return true;
  // This part goes straight into the totals, past the rank factor: an exchange of 500 adds 50.
  opening += s / EXCHANGE_SHARE;
  endgame += s / EXCHANGE_SHARE;
  return true;
}

void score_passed_pawns(const board& b, const pawn_entry& pawns, int& opening, int& endgame) {
  side_score s[COLOURS] = {};
  for (colour c = WHITE; c <= BLACK; ++c) {
    for (int bits = pawns.passed_files[c]; bits != 0; bits &= bits - 1) {
      const int file_slot = __builtin_ctz(static_cast<unsigned>(bits)) + FILE_A;
      score_passer(b, c, file_slot, s[c]);
    }
  }
  // Weighting the difference once truncates toward zero, so swapped colours give the same size of
  // score.
  opening += (s[WHITE].op - s[BLACK].op) * evaluation.weights.passer / WEIGHT_UNIT;
  endgame += (s[WHITE].eg - s[BLACK].eg) * evaluation.weights.passer / WEIGHT_UNIT;
}
