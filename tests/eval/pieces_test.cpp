// Piece activity: worked positions, the lookup tables, the weight and colour symmetry.
#include "eval/pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval_fixture.h"
#include "term_support.h"

namespace {

class PiecesTest : public EvalFixture {
 protected:
  struct pair {
    int opening, endgame;
  };
  static pair activity_of(const board& b) {
    const material_entry mat = material_compute(b);
    const term_support::pawn_attack_sets attacks = term_support::pawn_attacks_of(b);
    eval_sets sets;
    eval_sets_build(b, attacks.by, sets);
    pair p{0, 0};
    score_pieces(b, mat, sets, p.opening, p.endgame);
    return p;
  }
};

struct activity_case {
  const char* name;
  const char* fen;
  int opening, endgame;
};

// Totals worked out by hand from the activity rules at full weight (White minus Black).
constexpr activity_case ACTIVITY[] = {
    // Ra1 looks through Ra2: b1-d1, a3-a7 and the knight (mobility 9, threat 6) 16/32, open
    // file +10; Ra2: b2-h2, a3-a7 and the knight (13, threat 6) 24/48, open file +10; Na8: b6,
    // c7 (2) -8/-8.
    {"rook behind rook", "n3k3/8/8/8/8/8/R7/R3K3 w - - 0 1", 68, 108},
    // Ba1: b2, c3 and the knight (3, threat 6 + queen behind 15 / 2) 13/26; Qg7 (19 squares)
    // 14/28; Nd4 (8 squares, outpost factor 0) 16/16.
    {"bishop x-ray", "k7/6q1/8/8/3n4/8/8/B6K w - - 0 1", -17, -18},
    // Ne5 attacked by the d6 pawn: 8 squares 16/16, no outpost, -25.
    {"knight hit by pawn", "7k/8/3p4/4N3/8/8/8/K7 w - - 0 1", -9, -9},
    // Ne5 guarded by d4 and f4, d5 beside, e6 in front: factor 7 gives 192 * 7 * 3 / 256 = 15;
    // 7 safe squares (c4 is hit by d5) 12/12.
    {"knight outpost", "7k/8/4p3/3pN3/3P1P2/8/8/K7 w - - 0 1", 27, 27},
    // Qh1 shut in -5/-24; Na1 -8/-8; Ra7 13 squares 18/36, open +10/+10, seventh against the
    // king with a queen and a minor behind it +20/+40.
    {"rook on seventh, queen", "7k/R7/8/8/8/8/6PP/N5KQ w - - 0 1", 35, 54},
    // Na1 -8/-8; Ra7 7 squares, threats 2 + 2: 10/20, half-open, seventh +10/+20 and two black
    // pawns on its rank or file +8/+24.
    {"rook on seventh, pawns", "7k/R1p5/8/8/8/p7/6PP/N5K1 w - - 0 1", 20, 56},
    // Ne2 pinned by Re8 and hit by d3: 8/8 - 50; Re8: e3-e7, the knight and the king behind it
    // (12 squares, threat 6 + 40 / 2) 42/84, open file +10.
    {"pinned knight hit by pawn", "k3r3/8/8/8/8/3p4/4N3/4K3 w - - 0 1", -94, -136},
    // Ne2 not pinned: 8/8 - 25; Rd8 10 squares 12/24, own pawn on its file -10.
    {"knight hit by pawn, no pin", "k2r4/8/8/8/8/3p4/4N3/4K3 w - - 0 1", -19, -31},
    // Bc1 shut in -15/-21; b2, d2 and the c3 pawn guarded by b4 on its colour ahead: -6/-12.
    {"bishop and its pawns", "k7/8/8/8/1p6/2p5/1P1P4/2B4K w - - 0 1", -21, -33},
    // Ra1: b1-g1, a2, a3, the knight and the queen behind it, which b7 guards (9, threat
    // 6 + 15 / 2) 23/46, open file +10; Qa6 (15 squares) 10/20; Na4 (4 squares) 0/0.
    {"rook x-ray onto a guarded queen", "7k/1p6/q7/8/n7/8/8/R6K w - - 0 1", 23, 36},
    // Re3 on the king's file with the queen behind it: 14 squares and the king hit (threat 40)
    // 60/120, open +10/+10, king's file +20; Qa1 shut in -5/-24.
    {"rook on the king's file", "4k3/8/8/8/8/4R3/PP6/QK6 b - - 0 1", 85, 106},
    // Rd3 beside the king's file: 14 squares 20/40, open +10/+10, next to the king's file +10.
    {"rook beside the king's file", "4k3/8/8/8/8/3R4/PP6/QK6 w - - 0 1", 35, 26},
    // Nd2: 6 squares 8/8, behind its d3 pawn +4.
    {"knight behind pawn", "k7/8/8/8/8/3P4/3N4/7K w - - 0 1", 12, 8},
};

TEST_F(PiecesTest, WorkedPositionsInBothColours) {
  for (const activity_case& c : ACTIVITY) {
    SCOPED_TRACE(c.name);
    const pair p = activity_of(from_fen(c.fen));
    EXPECT_EQ(p.opening, c.opening);
    EXPECT_EQ(p.endgame, c.endgame);
    const pair q = activity_of(from_fen(flip_fen(c.fen)));
    EXPECT_EQ(q.opening, -c.opening) << "colours exchanged";
    EXPECT_EQ(q.endgame, -c.endgame) << "colours exchanged";
  }
}

TEST_F(PiecesTest, ActivityWeightScalesTheWholeTerm) {
  struct weight_case {
    int percent, weight;
  };
  constexpr weight_case WEIGHTS[] = {{0, 0}, {50, 128}, {200, 512}};
  for (const weight_case& w : WEIGHTS) {
    set_term_weight(w.percent, TERM_ACTIVITY);
    for (const activity_case& c : ACTIVITY) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w.percent));
      const pair p = activity_of(from_fen(c.fen));
      EXPECT_EQ(p.opening, c.opening * w.weight / 256);
      EXPECT_EQ(p.endgame, c.endgame * w.weight / 256);
    }
  }
}

TEST_F(PiecesTest, AccumulatorsAreAddedTo) {
  const activity_case& c = ACTIVITY[0];
  const board b = from_fen(c.fen);
  const material_entry mat = material_compute(b);
  const term_support::pawn_attack_sets attacks = term_support::pawn_attacks_of(b);
  eval_sets sets;
  eval_sets_build(b, attacks.by, sets);
  int opening = 1000, endgame = -1000;
  score_pieces(b, mat, sets, opening, endgame);
  EXPECT_EQ(opening, 1000 + c.opening);
  EXPECT_EQ(endgame, -1000 + c.endgame);
}

TEST_F(PiecesTest, ThreatValuesByColourAndKind) {
  struct threat_case {
    piece p;
    int for_white, for_black;
  };
  const threat_case cases[] = {
      {EMPTY, 1, 1},        {EDGE, 0, 0},         {WHITE_PAWN, 0, 2},   {BLACK_PAWN, 2, 0},
      {WHITE_KNIGHT, 0, 6}, {BLACK_KNIGHT, 6, 0}, {WHITE_BISHOP, 0, 6}, {BLACK_BISHOP, 6, 0},
      {WHITE_ROOK, 0, 10},  {BLACK_ROOK, 10, 0},  {WHITE_QUEEN, 0, 15}, {BLACK_QUEEN, 15, 0},
      {WHITE_KING, 0, 40},  {BLACK_KING, 40, 0},
  };
  for (const threat_case& c : cases) {
    EXPECT_EQ(threat_value[WHITE][c.p], c.for_white) << c.p;
    EXPECT_EQ(threat_value[BLACK][c.p], c.for_black) << c.p;
  }
}

std::uint64_t squares_set(std::initializer_list<const char*> names) {
  std::uint64_t set = 0;
  for (const char* n : names) set |= 1ULL << ((n[1] - '1') * 8 + (n[0] - 'a'));
  return set;
}

TEST_F(PiecesTest, ForwardConeWidensUpToTheFifthRank) {
  struct cone_case {
    colour c;
    square sq;
    std::uint64_t cone;
  };
  const cone_case cases[] = {
      {WHITE, make_square(2, 0),
       squares_set({"b2", "c2", "d2", "a3", "b3", "c3", "d3", "e3", "a4", "b4", "c4",
                    "d4", "e4", "f4", "a5", "b5", "c5", "d5", "e5", "f5", "g5"})},
      {WHITE, make_square(4, 3), squares_set({"d5", "e5", "f5"})},
      {WHITE, make_square(7, 2), squares_set({"g4", "h4", "f5", "g5", "h5"})},
      {WHITE, make_square(4, 4), 0},
      {BLACK, make_square(2, 7),
       squares_set({"b7", "c7", "d7", "a6", "b6", "c6", "d6", "e6", "a5", "b5", "c5",
                    "d5", "e5", "f5", "a4", "b4", "c4", "d4", "e4", "f4", "g4"})},
      {BLACK, make_square(4, 4), squares_set({"d4", "e4", "f4"})},
      {BLACK, make_square(4, 3), 0},
  };
  for (const cone_case& c : cases) EXPECT_EQ(forward_cone[c.c][c.sq], c.cone) << c.sq;
}

TEST_F(PiecesTest, ColourFlipNegatesTheTerm) {
  const auto& fens = term_support::walk_positions();
  ASSERT_GT(fens.size(), 200u);
  int scored = 0;
  for (const std::string& fen : fens) {
    const pair a = activity_of(from_fen(fen));
    const pair b = activity_of(from_fen(flip_fen(fen)));
    EXPECT_EQ(a.opening, -b.opening) << fen;
    EXPECT_EQ(a.endgame, -b.endgame) << fen;
    if (a.opening != 0) ++scored;
  }
  EXPECT_GT(scored, 100);
}

}  // namespace
