// Endgame recognisers: draw verdicts with their mirrored forms, and mating scores.
#include "eval/endgames.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attack.h"
#include "eval/caches.h"
#include "eval/pawns.h"
#include "eval_fixture.h"

namespace {

class EndgamesTest : public EvalFixture {
 protected:
  // The scales evaluate_full would use: the entry's, lowered by ending_scale.
  static void scales_of(const std::string& fen, int out[COLOURS]) {
    const board b = from_fen(fen);
    const material_entry mat = material_compute(b);
    const pawn_entry pawns = pawn_compute(b);
    // ending_scale works on a copy that starts with the entry's own scales, so a side it leaves
    // alone keeps its value. The minimum below then stops a higher verdict from raising a scale
    // that material has already lowered.
    int adjusted[COLOURS] = {mat.scale[WHITE], mat.scale[BLACK]};
    ending_scale(b, mat, pawns, adjusted);
    out[WHITE] = std::min<int>(mat.scale[WHITE], adjusted[WHITE]);
    out[BLACK] = std::min<int>(mat.scale[BLACK], adjusted[BLACK]);
  }
};

// Index with a1 = 0 and h8 = 63, rank by rank: "e5" gives 4 * 8 + 4 = 36. The name must have a
// file letter and a rank digit, as nothing is checked.
int sq_index(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TEST_F(EndgamesTest, MatingTables) {
  // Written as a board is printed, with rank 8 in the first row, while corner_table starts at a1.
  // Row 0, file 0 is therefore looked up at 7 * 8 + 0 = 56, which is a8.
  const int corner[8][8] = {
      {35, 30, 25, 20, 40, 50, 60, 70}, {30, 25, 20, 15, 30, 40, 50, 60},
      {25, 20, 15, 10, 20, 30, 40, 50}, {20, 15, 10, 5, 10, 20, 30, 40},
      {40, 30, 20, 10, 5, 10, 15, 20},  {50, 40, 30, 20, 10, 15, 20, 25},
      {60, 50, 40, 30, 15, 20, 25, 30}, {70, 60, 50, 40, 20, 25, 30, 35},
  };
  for (int row = 0; row < 8; ++row)
    for (int f = 0; f < 8; ++f)
      EXPECT_EQ(corner_table[(7 - row) * 8 + f], corner[row][f]) << "rank " << 8 - row << " " << f;
  struct edge_value {
    const char* square;
    int a, b;
  };
  const edge_value edges[] = {
      {"a1", 50, 70}, {"h8", 50, 70}, {"d4", 10, 10}, {"e5", 10, 10},
      {"b2", 50, 50}, {"a4", 30, 40}, {"c6", 30, 30}, {"h1", 50, 70},
  };
  for (const edge_value& e : edges) {
    EXPECT_EQ(edge_table_a[sq_index(e.square)], e.a) << e.square;
    EXPECT_EQ(edge_table_b[sq_index(e.square)], e.b) << e.square;
  }
}

struct verdict_case {
  const char* fen;  // normalised frame: White has the pawn on files a-d
  // Scales are sixteenths of the score: 16 leaves a lead as it is, 8 halves it and 0 turns it into
  // a draw. Each one applies when its own side is ahead.
  int white_scale;
  int black_scale;
  const char* what;
};

// Each verdict must hold for the position, its left-right mirror, its colour flip and both.
TEST_F(EndgamesTest, ScaleVerdictsHoldInEveryMirroredForm) {
  // Many neighbouring rows differ in one feature so that the deciding condition is pinned down.
  // The first two KPKQ rows have the same men on the same squares, and only the change of the side
  // to move lifts the scales from 1 to 16.
  const verdict_case cases[] = {
      {"1k6/8/PK6/8/8/8/8/2B5 w - - 0 1", 0, 2, "wrong rook pawn, dark bishop"},
      {"1k6/8/PK6/8/8/8/8/3B4 w - - 0 1", 16, 2, "rook pawn with the right bishop"},
      {"7n/3k4/8/8/3P4/8/8/2B1K3 w - - 0 1", 0, 0, "king blockades, bishop cannot chase it"},
      {"7n/3k4/8/8/3P4/8/8/3BK3 w - - 0 1", 4, 0, "blockading king on the bishop's colour"},
      {"7b/3k4/8/8/3P4/8/8/1N2K3 w - - 0 1", 1, 0, "knight pawn blocked by the king"},
      {"3k3b/3P4/8/8/8/8/8/1N2K3 w - - 0 1", 4, 0, "knight pawn past the sixth rank"},
      {"8/PK6/8/8/4k3/8/7q/8 w - - 0 1", 1, 1, "KPKQ a7, K b7, pawn side to move: d 3"},
      {"8/PK6/8/8/4k3/8/7q/8 b - - 0 1", 16, 16, "KPKQ a7, K b7, defender to move: d 4"},
      {"8/PK6/8/8/8/8/7q/7k b - - 0 1", 1, 1, "KPKQ a7, defending king far away"},
      {"K7/P7/8/8/8/8/8/1q4k1 b - - 0 1", 1, 1, "KPKQ a7, K a8, queen on the b-file"},
      {"K7/P7/8/8/8/8/8/2q3k1 b - - 0 1", 16, 16, "KPKQ a7, K a8, defender to move"},
      {"8/2PK4/8/8/8/8/8/k5q1 w - - 0 1", 1, 1, "KPKQ c7, K d7: d 3"},
      {"8/2PK4/8/4k3/8/8/8/6q1 w - - 0 1", 16, 16, "KPKQ c7, K d7, king close"},
      {"8/8/2K5/3P4/7k/8/8/r7 w - - 0 1", 1, 1, "KPKR: n 3, defending king at 4"},
      {"8/8/2K5/3P4/7k/8/8/r7 b - - 0 1", 8, 16, "KPKR: n 4, defending king at 4"},
      {"8/8/K7/P7/8/8/8/r6k w - - 0 1", 8, 16, "KPKR: king in front of an a-pawn"},
      {"8/8/8/2P5/8/7b/8/K6k w - - 0 1", 1, 0, "KPKB: bishop controls c8"},
      {"8/3k4/8/2P5/8/7b/8/K7 w - - 0 1", 8, 0, "KPKB: own king blocks the diagonal"},
      {"8/8/3n4/8/1P6/8/8/K6k w - - 0 1", 1, 0, "KPKN: knight hits b5"},
      {"8/8/1n6/P7/8/8/8/K6k w - - 0 1", 8, 0, "KPKN: a-pawn, only a8 covered"},
      {"7n/8/8/8/1P6/8/8/K6k w - - 0 1", 8, 0, "KPKN: knight far away"},
      {"k7/P7/8/8/8/8/8/1N2K3 w - - 0 1", 1, 1, "KNPK: a7 with king on a8"},
      {"2k5/P7/8/8/8/8/8/1N2K3 w - - 0 1", 16, 2, "KNPK: king on c8"},
      {"2k5/8/2P5/8/8/4K3/8/R6r w - - 0 1", 1, 1, "KRPKR: king on c8, rook on the right"},
      {"2k5/8/2P5/8/8/4K3/8/r6R w - - 0 1", 16, 2, "KRPKR: king on c8, rook on the left"},
      {"8/2k5/8/2P5/8/4K3/8/R6r w - - 0 1", 1, 1, "KRPKR: king in front of the pawn"},
      {"R7/P5k1/8/8/8/4K3/8/r7 w - - 0 1", 1, 1, "KRPKR: rook behind, own king far"},
      {"R7/P5k1/1K6/8/8/8/8/r7 w - - 0 1", 16, 2, "KRPKR: rook behind, own king near"},
      {"R7/P5k1/8/2K5/r7/8/8/8 w - - 0 1", 16, 2, "KRPKR: checking distance, king at 2"},
      {"R7/P5k1/8/8/r7/3K4/8/8 w - - 0 1", 1, 1, "KRPKR: checking distance, king at 4"},
      {"8/8/8/2P5/8/7b/8/K1B4k w - - 0 1", 1, 0, "KBPKB: opposite bishops, c8 covered"},
      {"8/8/8/2P5/8/7b/4B3/K6k w - - 0 1", 4, 0, "KBPKB: bishops of one colour"},
  };
  for (const verdict_case& c : cases) {
    // Forms 0 and 1 keep the colours, forms 2 and 3 exchange them. The tests of i below depend on
    // this order.
    const std::string forms[4] = {c.fen, mirror_files_fen(c.fen), flip_fen(c.fen),
                                  flip_fen(mirror_files_fen(c.fen))};
    for (int i = 0; i < 4; ++i) {
      int scale[COLOURS];
      scales_of(forms[i], scale);
      const bool flipped = i >= 2;
      // In a flipped form the pawn belongs to Black, so the value listed for White is expected in
      // Black's slot and the other way round.
      EXPECT_EQ(scale[flipped ? BLACK : WHITE], c.white_scale) << c.what << ": " << forms[i];
      EXPECT_EQ(scale[flipped ? WHITE : BLACK], c.black_scale) << c.what << ": " << forms[i];
    }
  }
}

TEST_F(EndgamesTest, NormalisedListPutsThePawnSideUpTheBoardOnFilesAToD) {
  // Black pawn on g3: mirrored both ways it becomes a white pawn on b6.
  const board b = from_fen("8/8/8/8/8/6p1/8/K5kr w - - 0 1");
  // The side passed in comes first in the list, its king leading, and the other side's men follow
  // up to the NO_SQUARE end mark. Files and ranks are mirrored for all men together, so their
  // relative placement is kept: g3 goes to b6 and a1 to h8.
  const ending_list_record list = ending_list(b, BLACK);
  // King g1, rook h1, pawn g3, then White's king a1: b8, a8, b6, h8.
  const square expected[] = {make_square(1, 7), make_square(0, 7), make_square(1, 5),
                             make_square(7, 7), NO_SQUARE};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.sq[i], expected[i]) << i;
  // A1 stands for the dark squares: c1 shares its colour and d1 does not. The queen on c3 is on a
  // dark square as well, but must not count as a bishop although it moves along diagonals.
  EXPECT_TRUE(has_bishop_on_colour(from_fen("8/8/8/8/8/8/8/K1B4k w - - 0 1"), A1, WHITE));
  EXPECT_FALSE(has_bishop_on_colour(from_fen("8/8/8/8/8/8/8/K2B3k w - - 0 1"), A1, WHITE));
  EXPECT_FALSE(has_bishop_on_colour(from_fen("8/8/8/8/8/2Q5/8/K6k w - - 0 1"), A1, WHITE));
}

struct score_case {
  const char* fen;
  int value;  // added to both accumulators, White's view
};

TEST_F(EndgamesTest, MatingScores) {
  // Non-zero values are a table entry for the weak king's square, less a charge for the distance
  // between the kings, plus a bonus. In the first row a8 gives 50, two steps cost 20 and the bonus
  // is 15080, together 15110. The KBNK rows charge 5 a step instead of 10, and the light bishop
  // reads h1 as its mirror a1, so 70 replaces 35.
  const score_case cases[] = {
      {"k7/8/2K5/8/8/8/8/7Q w - - 0 1", 50 - 20 + 15080},    // KQK, weak king in the corner
      {"8/8/8/4k3/8/4K3/8/7Q w - - 0 1", 10 - 20 + 15080},   // KQK, weak king central
      {"8/8/8/4k3/8/8/8/R6K b - - 0 1", 10 - 40 + 15080},    // KRK
      {"8/8/8/8/8/5K2/8/4B1Nk w - - 0 1", 35 - 10 + 15050},  // KBNK, dark bishop, light corner
      {"8/8/8/8/8/5K2/8/5BNk w - - 0 1", 70 - 10 + 15050},   // KBNK, light bishop: mirrored
      {"8/8/8/8/8/5K2/8/3BB2k w - - 0 1", 70 - 20 + 15080},  // KBBK, two colours
      {"8/8/8/8/8/5K2/8/2B1B2k w - - 0 1", 0},               // KBBK, one colour
      {"8/8/8/8/8/5K2/8/3NN2k w - - 0 1", 70 - 20 + 80},     // KNNK
      {"r7/8/8/8/8/5K2/Q7/7k w - - 0 1", 50 - 20 + 80},      // KQKR
      {"n6k/8/6K1/8/8/8/8/R7 w - - 0 1", 50 - 20 + 80},      // KRKN
      {"8/8/8/4k3/8/4K3/7P/7Q w - - 0 1", 0},                // KQPK: no exact score
  };
  for (const score_case& c : cases) {
    for (int flipped = 0; flipped < 2; ++flipped) {
      const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
      const board b = from_fen(fen);
      // The accumulators start at unequal non-zero values, so code that assigned instead of
      // adding, or mixed up the two, would be noticed.
      int op = 3, eg = -4;
      const bool added = ending_score(b, material_compute(b), op, eg);
      const int expected = flipped ? -c.value : c.value;
      // The result tells the caller whether an exact score was added. With false both accumulators
      // must be untouched, which the two checks below confirm for the rows with value 0.
      EXPECT_EQ(added, c.value != 0) << fen;
      EXPECT_EQ(op - 3, expected) << fen;
      EXPECT_EQ(eg + 4, expected) << fen;
    }
  }
}

TEST_F(EndgamesTest, KqkScoreGrowsTowardsTheEdgeAndWithCloserKings) {
  // The weak king walks from the centre to the corner, the strong king two squares away; then the
  // strong king closes in.
  const char* walk[] = {"8/8/8/8/3k4/8/3K4/7Q b - - 0 1", "8/8/8/8/8/2k5/8/2K4Q b - - 0 1",
                        "8/8/8/8/8/8/1k6/4K2Q b - - 0 1", "8/8/8/8/8/8/1k6/3K3Q b - - 0 1"};
  int previous = 0;
  for (const char* fen : walk) {
    const board b = from_fen(fen);
    int op = 0, eg = 0;
    ASSERT_TRUE(ending_score(b, material_compute(b), op, eg)) << fen;
    // The last two positions both have the weak king on b2. The strong king's step from e1 to d1
    // cuts the distance from three to two, which alone must raise the score.
    EXPECT_GT(op, previous) << fen;
    previous = op;
    const int white_view = evaluate_full(b, 0);
    EXPECT_GT(white_view, 15000) << fen;
    // The defender to move sees the same score negated, plus the tempo.
    EXPECT_EQ(evaluate(b, 0), TEMPO - white_view) << fen;
    EXPECT_EQ(evaluate(from_fen(flip_fen(fen)), 0), TEMPO - white_view) << fen;
  }
  // The final bound holds even when the weights push the mating score past it.
  set_material_weight(400, MATERIAL_KIND_QUEEN);
  set_material_weight(400, MATERIAL_KIND_ALL);
  eval_caches_clear();  // material weights leave cached evaluations alone
  const board b = from_fen(walk[0]);
  EXPECT_EQ(evaluate_full(b, 0), VALUE_EVAL_LIMIT);
  // The bound is applied to White's score before the sign change and the tempo, so the defender
  // gets exactly TEMPO less the limit.
  EXPECT_EQ(evaluate(b, 0), TEMPO - VALUE_EVAL_LIMIT);
  EXPECT_EQ(evaluate_full(from_fen(flip_fen(walk[0])), 0), -VALUE_EVAL_LIMIT);
}

struct recogniser_case {
  const char* label;
  const char* fen;
  bool draw;
};

TEST_F(EndgamesTest, RecognisesDrawnSmallEndings) {
  // The bishop rows turn on the colour of the promotion square. a8 is light, so a bishop from c1
  // cannot control it and the ending is drawn, while one from d1 can. h8 is dark, which makes the
  // d1 bishop the wrong one there. Black's a-pawn heads for the dark a1, so the g8 bishop is wrong
  // and the h8 bishop right.
  const recogniser_case cases[] = {
      {"bare kings", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},
      {"knight", "8/8/8/4k3/8/8/8/3NK3 w - - 0 1", true},
      {"black bishop", "8/8/8/4k3/8/8/8/3bK3 b - - 0 1", true},
      {"bishops on one colour", "5b2/8/8/4k3/8/8/8/2B1K3 w - - 0 1", true},
      {"bishops on both colours", "2b5/8/8/4k3/8/8/8/2B1K3 w - - 0 1", false},
      {"defender in front of the pawn", "8/8/8/4k3/4P3/8/8/4K3 w - - 0 1", true},
      {"king in front on the sixth", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", false},
      {"rook pawn, defender in the corner", "k7/8/8/8/P7/8/8/4K3 w - - 0 1", true},
      {"rook pawn, defender far", "8/8/8/8/P7/8/5k2/1K6 b - - 0 1", false},
      {"black pawn, defender in front", "4k3/8/8/4p3/4K3/8/8/8 w - - 0 1", true},
      {"black pawn on the h-file, defender in the corner", "4k3/8/8/8/7p/8/8/7K w - - 0 1", true},
      {"wrong bishop on the a-file", "k7/8/8/P7/8/8/8/2B1K3 w - - 0 1", true},
      {"right bishop on the a-file", "k7/8/8/P7/8/8/8/3BK3 w - - 0 1", false},
      {"wrong bishop on the h-file", "7k/8/8/7P/8/8/8/3BK3 w - - 0 1", true},
      {"black wrong bishop", "4k1b1/8/8/8/p7/8/8/K7 b - - 0 1", true},
      {"black right bishop", "4k2b/8/8/8/p7/8/8/1K6 b - - 0 1", false},
      {"five men", "8/8/8/4k3/4P3/8/4P3/4K3 w - - 0 1", false},
      {"rook", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", false},
  };
  for (const recogniser_case& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    // False means only that no draw was recognised, not that the position is won.
    EXPECT_EQ(recognised_draw(b, 0), c.draw) << c.label << ": " << c.fen;
  }
}

}  // namespace
