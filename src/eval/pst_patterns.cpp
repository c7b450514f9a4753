// Piece-square tables built from the weights, and the fixed square patterns.
#include "eval/pst_patterns.h"

#include <cstring>

#include "board/psq.h"
#include "board/square_sets.h"
#include "common/options.h"
#include "eval/weights.h"

namespace {

// Read as a to h for files and first to eighth for ranks, from White's side. The steps are small
// because pst_build multiplies them by a factor per piece before applying the option weight.
constexpr int PAWN_FILE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KNIGHT_LINE[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
constexpr int KNIGHT_RANK[8] = {-3, -1, 0, 1, 1, 0, -2, -4};
// Added to KNIGHT_RANK for the same rank, so only the sum matters: -5, -2, 0, 2, 3, 3, 0, -3 from
// the first rank to the eighth.
constexpr int KNIGHT_ADVANCE[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int BISHOP_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int ROOK_FILE[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int QUEEN_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KING_FILE[8] = {3, 4, 2, 0, 0, 2, 4, 3};
constexpr int KING_RANK[8] = {1, 0, -2, -3, -4, -5, -6, -7};
constexpr int KING_LINE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};

// White piece indexes; Black's is one more.
constexpr int PAWN_INDEX = 0, KNIGHT_INDEX = 2, BISHOP_INDEX = 4, ROOK_INDEX = 6, QUEEN_INDEX = 8,
              KING_INDEX = 10;

// Both arguments run 0..7, giving a1 = 0 and h8 = 63. This is not the mailbox numbering that rel()
// returns.
constexpr int sq64(int file, int rank) { return rank * 8 + file; }

int pawn_centre_bonus(int sq) {
  switch (sq) {
    case sq64(2, 2):
    case sq64(5, 2):
      return 2;  // c3 f3
    case sq64(3, 2):
    case sq64(4, 2):
    case sq64(3, 4):
    case sq64(4, 4):
      return 8;  // d3 e3 d5 e5
    case sq64(2, 3):
    case sq64(5, 3):
    case sq64(2, 4):
    case sq64(5, 4):
      return 4;  // c4 f4 c5 f5
    case sq64(3, 3):
    case sq64(4, 3):
      return 18;  // d4 e4
    default:
      return 0;
  }
}

constexpr bool on_long_diagonal(int f, int r) { return f == r || f + r == 7; }

// 100 percent becomes 256, which leaves a term unchanged in weighted().
int pst_weight(spin_option option) { return option_weight(option_int(option)); }

void set_entry(int index, int sq, int opening, int endgame) {
  piece_square_table[index][sq][STAGE_OPENING] = static_cast<std::int16_t>(opening);
  piece_square_table[index][sq][STAGE_ENDGAME] = static_cast<std::int16_t>(endgame);
}

// Flipping the rank with sq ^ 56 and negating gives Black's pawn on e7 (52) the opposite of
// White's on e2 (12). White's entries must be complete first.
void mirror_black() {
  for (int white = 0; white < PIECE_KINDS; white += 2)
    for (int sq = 0; sq < 64; ++sq)
      for (int stage = 0; stage < 2; ++stage)
        piece_square_table[white + 1][sq][stage] =
            static_cast<std::int16_t>(-piece_square_table[white][sq ^ 56][stage]);
}

}  // namespace

// Only White's entries are computed here, each weighted as it is stored. Black's are copied from
// the weighted values, so truncation cannot make the two sides differ.
void pst_build() {
  const int pawn_w = pst_weight(option_id::pawn_structure);
  const int activity_w = pst_weight(option_id::piece_activity);
  const int king_w = pst_weight(option_id::king_safety);
  std::memset(piece_square_table, 0, sizeof(piece_square_table));
  for (int r = 0; r < 8; ++r) {
    for (int f = 0; f < 8; ++f) {
      const int sq = sq64(f, r);
      // A pawn on e4 gets 5 * 1 + 18 = 23 before weighting, one on a2 gets -15. The endgame entry
      // stays 0.
      set_entry(PAWN_INDEX, sq, weighted(5 * PAWN_FILE[f] + pawn_centre_bonus(sq), pawn_w), 0);

      int knight_op = 5 * KNIGHT_LINE[f] + 5 * KNIGHT_RANK[r] + 5 * KNIGHT_ADVANCE[r];
      // On a8 the line, rank and advance terms give -20 - 20 + 5 = -35, so the corner ends at
      // -135. The endgame value has no such deduction.
      if (r == 7 && (f == 0 || f == 7)) knight_op -= 100;
      const int knight_eg = 5 * KNIGHT_LINE[f] + 5 * KNIGHT_LINE[r];
      set_entry(KNIGHT_INDEX, sq, weighted(knight_op, activity_w), weighted(knight_eg, activity_w));

      int bishop_op = 2 * (BISHOP_LINE[f] + BISHOP_LINE[r]);
      // A bishop on c1 comes to 2 * (0 - 3) - 5 = -11.
      if (r == 0) bishop_op -= 5;
      if (on_long_diagonal(f, r)) bishop_op += 4;
      const int bishop_eg = 3 * (BISHOP_LINE[f] + BISHOP_LINE[r]);
      set_entry(BISHOP_INDEX, sq, weighted(bishop_op, activity_w), weighted(bishop_eg, activity_w));

      set_entry(ROOK_INDEX, sq, weighted(3 * ROOK_FILE[f], activity_w), 0);

      const int queen_op = r == 0 ? -5 : 0;
      const int queen_eg = 4 * (QUEEN_LINE[f] + QUEEN_LINE[r]);
      set_entry(QUEEN_INDEX, sq, weighted(queen_op, activity_w), weighted(queen_eg, activity_w));

      const int king_op = 10 * KING_FILE[f] + 10 * KING_RANK[r];
      const int king_eg = 12 * (KING_LINE[f] + KING_LINE[r]);
      // The two stages use different options: king safety scales the opening value, piece activity
      // the endgame one. On g1 they are 40 + 10 = 50 and 12 * (-1 - 3) = -48 before weighting.
      set_entry(KING_INDEX, sq, weighted(king_op, king_w), weighted(king_eg, activity_w));
    }
  }
  mirror_black();
}

namespace {

// Penalties are kept positive while a side's patterns are summed; score_patterns gives them their
// sign.
constexpr int TRAPPED_BISHOP_PENALTY = 100;
constexpr int RIM_BISHOP_PENALTY = 50;
constexpr int BLOCKED_PAWN_PENALTY = 50;
constexpr int SHUT_ROOK_PENALTY = 50;

// Square of a mailbox file and a relative rank 0..7 seen from colour c: White's squares as given,
// Black's mirrored top-bottom.
constexpr square rel(colour c, int file, int rank) {
  // Mailbox files start at FILE_A, while make_square is given a file from 0, hence the
  // subtraction.
  return make_square(file - FILE_A, c == WHITE ? rank : 7 - rank);
}

constexpr square_set bit_at(int file, int rank) {
  return square_set{1} << (rank * 8 + file - FILE_A);
}
// White's squares a group of patterns needs its bishop or its king on; Black's are mirrored.
constexpr square_set TRAP_BISHOP_SQUARES = bit_at(FILE_A, 6) | bit_at(FILE_B, 7) |
                                           bit_at(FILE_H, 6) | bit_at(FILE_G, 7) |
                                           bit_at(FILE_A, 5) | bit_at(FILE_H, 5);
constexpr square_set BLOCKING_BISHOP_SQUARES = bit_at(FILE_C, 0) | bit_at(FILE_F, 0);
constexpr square_set SHUT_ROOK_KING_SQUARES =
    bit_at(FILE_B, 0) | bit_at(FILE_C, 0) | bit_at(FILE_F, 0) | bit_at(FILE_G, 0);

// Colour c's squares of a set of White's squares: Black's mirrored top-bottom.
constexpr square_set seen_from(colour c, square_set white_squares) {
  // Each byte of the set is one rank, so reversing the bytes swaps ranks and keeps files: a7 (bit
  // 48) becomes a2 (bit 8).
  return c == WHITE ? white_squares : __builtin_bswap64(white_squares);
}

// Bishops shut in behind an enemy pawn on the a- or h-side, colour c's view.
void trapped_bishops(const board& b, colour c, int& op, int& eg) {
  // Black's piece code is White's plus one, so adding the colour selects the right bishop.
  const piece bishop = WHITE_BISHOP + c;
  const piece enemy_pawn = pawn_of_colour[1 - c];
  auto at = [&](int file, int rank) { return b.squares[rel(c, file, rank)]; };
  // For White: a7 with a pawn on b6, or b8 with a pawn on c7. Joined by "or", the two cost 100
  // once even if both hold.
  if ((at(FILE_A, 6) == bishop && at(FILE_B, 5) == enemy_pawn) ||
      (at(FILE_B, 7) == bishop && at(FILE_C, 6) == enemy_pawn)) {
    op += TRAPPED_BISHOP_PENALTY;
    eg += TRAPPED_BISHOP_PENALTY;
  }
  if ((at(FILE_H, 6) == bishop && at(FILE_G, 5) == enemy_pawn) ||
      (at(FILE_G, 7) == bishop && at(FILE_F, 6) == enemy_pawn)) {
    op += TRAPPED_BISHOP_PENALTY;
    eg += TRAPPED_BISHOP_PENALTY;
  }
  // Tested apart from the pair above, so bishops on a7 and a6 can both be charged.
  if (at(FILE_A, 5) == bishop && at(FILE_B, 4) == enemy_pawn) {
    op += RIM_BISHOP_PENALTY;
    eg += RIM_BISHOP_PENALTY;
  }
  if (at(FILE_H, 5) == bishop && at(FILE_G, 4) == enemy_pawn) {
    op += RIM_BISHOP_PENALTY;
    eg += RIM_BISHOP_PENALTY;
  }
}

// Opening and endgame penalties of colour c's patterns. Each group of them is looked at only
// when its bishop or king stands on one of the group's squares.
void side_patterns(const board& b, colour c, int& op, int& eg) {
  const square_set bishops = b.kind_bits[BISHOP_KIND + c];
  // A cheap filter before the board lookups. A new pattern must also have its bishop square added
  // to the mask, or it is never reached from here.
  if ((bishops & seen_from(c, TRAP_BISHOP_SQUARES)) != 0) trapped_bishops(b, c, op, eg);
  const piece bishop = WHITE_BISHOP + c;
  const piece pawn = pawn_of_colour[c];
  const piece rook = WHITE_ROOK + c;
  const piece king = WHITE_KING + c;
  auto at = [&](int file, int rank) { return b.squares[rel(c, file, rank)]; };
  if ((bishops & seen_from(c, BLOCKING_BISHOP_SQUARES)) != 0) {
    // A man of either colour on d3 counts as blocking the d2 pawn. Only the opening score is
    // charged.
    if (at(FILE_D, 1) == pawn && at(FILE_D, 2) != EMPTY && at(FILE_C, 0) == bishop)
      op += BLOCKED_PAWN_PENALTY;
    if (at(FILE_E, 1) == pawn && at(FILE_E, 2) != EMPTY && at(FILE_F, 0) == bishop)
      op += BLOCKED_PAWN_PENALTY;
  }
  if ((b.kind_bits[KING_KIND + c] & seen_from(c, SHUT_ROOK_KING_SQUARES)) != 0) {
    // The rook on b1 matters with the king on c1; a rook on a1 or a2 counts with the king on b1 or
    // c1.
    if ((at(FILE_B, 0) == king || at(FILE_C, 0) == king) &&
        (at(FILE_A, 0) == rook || at(FILE_A, 1) == rook || at(FILE_B, 0) == rook))
      op += SHUT_ROOK_PENALTY;
    if ((at(FILE_F, 0) == king || at(FILE_G, 0) == king) &&
        (at(FILE_H, 0) == rook || at(FILE_H, 1) == rook || at(FILE_G, 0) == rook))
      op += SHUT_ROOK_PENALTY;
  }
}

}  // namespace

// Adds to the caller's totals from White's point of view: a white bishop trapped on a7 lowers both
// by 100, a black one trapped on a2 raises both by 100.
void score_patterns(const board& b, int& opening, int& endgame) {
  int w_op = 0, w_eg = 0, b_op = 0, b_eg = 0;
  side_patterns(b, WHITE, w_op, w_eg);
  side_patterns(b, BLACK, b_op, b_eg);
  opening += b_op - w_op;
  endgame += b_eg - w_eg;
}
