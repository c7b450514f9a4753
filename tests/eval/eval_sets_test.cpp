// The per-evaluation square sets: each side's men by kind and the reach of its sliders, against
// the mailbox.
#include "eval/eval_sets.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attack.h"
#include "eval_fixture.h"
#include "term_support.h"

namespace {

class EvalSetsTest : public EvalFixture {};

// Squares a slider on from reaches along its steps, walked on the mailbox.
square_set walked_reach(const board& b, square from) {
  square_set reach = 0;
  // The step list ends with 0. The EDGE border ends each ray at the rim without a range check, and
  // the first man met is included whatever its colour, so attacked and defended men both belong to
  // the reach.
  for (const int* step = piece_steps[b.squares[from]]; *step != 0; ++step) {
    for (square sq = from + *step; b.squares[sq] != EDGE; sq += *step) {
      reach |= set_of(sq);
      if (b.squares[sq] != EMPTY) break;
    }
  }
  return reach;
}

TEST_F(EvalSetsTest, KindSetsAndReachAgreeWithTheSquares) {
  int sliders = 0;
  for (const std::string& fen : term_support::walk_positions()) {
    SCOPED_TRACE(fen);
    const board b = from_fen(fen);
    // The pawn attacks are an input of eval_sets_build, which is expected to pass them on
    // unchanged.
    const term_support::pawn_attack_sets attacks = term_support::pawn_attacks_of(b);
    eval_sets sets;
    eval_sets_build(b, attacks.by, sets);
    EXPECT_EQ(sets.occupied, b.men_bits[WHITE] | b.men_bits[BLACK]);
    for (colour c = WHITE; c <= BLACK; ++c) {
      const side_sets& s = sets.side[c];
      EXPECT_EQ(s.men, b.men_bits[c]);
      EXPECT_EQ(s.pawn_attacks, attacks.by[c]);
      // Queens belong to both unions, since they move like bishops and like rooks.
      EXPECT_EQ(s.diagonal, s.bishops | s.queens);
      EXPECT_EQ(s.straight, s.rooks | s.queens);
      for (int i = 0; i < 64; ++i) {
        const square sq = square_of_index(i);
        const piece p = b.squares[sq];
        const bool own = p != EMPTY && piece_is_colour(p, c);
        const square_set bit = square_set{1} << i;
        EXPECT_EQ((s.knights & bit) != 0, own && p == (c == WHITE ? WHITE_KNIGHT : BLACK_KNIGHT));
        EXPECT_EQ((s.bishops & bit) != 0, own && p == (c == WHITE ? WHITE_BISHOP : BLACK_BISHOP));
        EXPECT_EQ((s.rooks & bit) != 0, own && p == (c == WHITE ? WHITE_ROOK : BLACK_ROOK));
        EXPECT_EQ((s.queens & bit) != 0, own && p == (c == WHITE ? WHITE_QUEEN : BLACK_QUEEN));
        // Only entries of squares holding a slider are compared; the test asks nothing of the
        // other entries.
        if (own && piece_is_slider(p)) {
          EXPECT_EQ(sets.reach[i], walked_reach(b, sq)) << sq;
          ++sliders;
        }
      }
    }
  }
  // Guards against an empty pass: with few sliders in the sample the reach comparison would prove
  // little.
  EXPECT_GT(sliders, 1000);
}

}  // namespace
