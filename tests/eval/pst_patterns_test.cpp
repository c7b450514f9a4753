// Piece-square tables at chosen weights and the fixed square patterns.
#include "eval/pst_patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/psq.h"
#include "eval/weights.h"
#include "eval_fixture.h"

namespace {

class PstPatternsTest : public EvalFixture {};

// White pieces have even indices and the black piece of the same kind the next odd one, so WK + 1
// is BK and the loops below can step by 2 or use 2 * kind.
constexpr int WP = 0, WN = 2, WB = 4, WR = 6, WQ = 8, WK = 10, BK = 11;

// Squares count from a1 = 0 to h8 = 63, rank by rank: "d4" gives 3 * 8 + 3 = 27. The text is not
// checked, so it needs a lower-case file letter followed by a digit from 1 to 8.
int sq_index(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
int value(int piece_idx, int sq, int stage) { return piece_square_table[piece_idx][sq][stage]; }

// Rank 8 first, files a-h, as the tables are usually printed.
struct rank_row {
  int rank;  // 1..8
  int values[8];
};

// Each row names its own rank, so a caller may pass a selection in whatever order, as long as
// count does not exceed the array. EXPECT instead of ASSERT lets one run report every wrong
// square.
void expect_rows(int piece_idx, int stage, const rank_row* rows, int count, const char* what) {
  for (int i = 0; i < count; ++i)
    for (int f = 0; f < 8; ++f)
      EXPECT_EQ(value(piece_idx, (rows[i].rank - 1) * 8 + f, stage), rows[i].values[f])
          << what << " file " << f << " rank " << rows[i].rank;
}

// No option is set here, so the tables are read just as the fixture leaves them.
TEST_F(PstPatternsTest, DefaultTablesMatchTheListedValues) {
  const rank_row pawn[] = {
      {8, {-15, -5, 0, 5, 5, 0, -5, -15}},   {7, {-15, -5, 0, 5, 5, 0, -5, -15}},
      {6, {-15, -5, 0, 5, 5, 0, -5, -15}},   {5, {-15, -5, 4, 13, 13, 4, -5, -15}},
      {4, {-15, -5, 4, 23, 23, 4, -5, -15}}, {3, {-15, -5, 2, 13, 13, 2, -5, -15}},
      {2, {-15, -5, 0, 5, 5, 0, -5, -15}},   {1, {-15, -5, 0, 5, 5, 0, -5, -15}},
  };
  const rank_row knight[] = {
      {8, {-135, -25, -15, -10, -10, -15, -25, -135}},
      {7, {-20, -10, 0, 5, 5, 0, -10, -20}},
      {6, {-5, 5, 15, 20, 20, 15, 5, -5}},
      {5, {-5, 5, 15, 20, 20, 15, 5, -5}},
      {4, {-10, 0, 10, 15, 15, 10, 0, -10}},
      {3, {-20, -10, 0, 5, 5, 0, -10, -20}},
      {2, {-30, -20, -10, -5, -5, -10, -20, -30}},
      {1, {-45, -35, -25, -20, -20, -25, -35, -45}},
  };
  // Four of the eight king ranks are listed, which is why the call below passes a count of 4.
  const rank_row king[] = {
      {8, {-40, -30, -50, -70, -70, -50, -30, -40}},
      {4, {0, 10, -10, -30, -30, -10, 10, 0}},
      {2, {30, 40, 20, 0, 0, 20, 40, 30}},
      {1, {40, 50, 30, 10, 10, 30, 50, 40}},
  };
  expect_rows(WP, STAGE_OPENING, pawn, 8, "pawn opening");
  expect_rows(WN, STAGE_OPENING, knight, 8, "knight opening");
  expect_rows(WK, STAGE_OPENING, king, 4, "king opening");
  for (int sq = 0; sq < 64; ++sq) {
    EXPECT_EQ(value(WP, sq, STAGE_ENDGAME), 0) << sq;
    EXPECT_EQ(value(WR, sq, STAGE_ENDGAME), 0) << sq;
  }
}

struct telling_value {
  int piece_idx;
  const char* square;
  int stage;
  int expected;
};

// Spot checks for tables that are not listed in full. The last one reaches a black table: g8
// mirrors to g1, where the white king has 50 in the opening, so the black king must show -50.
TEST_F(PstPatternsTest, TellingValues) {
  const telling_value cases[] = {
      {WN, "a1", STAGE_ENDGAME, -40}, {WN, "d4", STAGE_ENDGAME, 10},
      {WB, "a1", STAGE_OPENING, -13}, {WB, "d4", STAGE_OPENING, 8},
      {WB, "b2", STAGE_OPENING, 0},   {WB, "a1", STAGE_ENDGAME, -18},
      {WB, "d4", STAGE_ENDGAME, 6},   {WR, "a4", STAGE_OPENING, -6},
      {WR, "d7", STAGE_OPENING, 3},   {WQ, "a1", STAGE_ENDGAME, -24},
      {WQ, "d4", STAGE_ENDGAME, 8},   {WQ, "e1", STAGE_OPENING, -5},
      {WQ, "e2", STAGE_OPENING, 0},   {WK, "a1", STAGE_ENDGAME, -72},
      {WK, "d4", STAGE_ENDGAME, 24},  {BK, "g8", STAGE_OPENING, -50},
  };
  for (const telling_value& c : cases)
    EXPECT_EQ(value(c.piece_idx, sq_index(c.square), c.stage), c.expected)
        << c.piece_idx << " " << c.square << " stage " << c.stage;
}

// sq ^ 56 flips the rank and keeps the file: e2 is 12 and becomes 52, which is e7. At 37 percent a
// scaled value need not come out whole, so the test also demands that rounding treats positive and
// negative values alike.
TEST_F(PstPatternsTest, BlackTablesAreNegatedVerticalMirrors) {
  for (const char* option : {"100", "37", "250"}) {
    option_set_text("Piece Activity", option);
    option_set_text("King Safety", option);
    pst_build();
    for (int p = 0; p < PIECE_KINDS; p += 2)
      for (int sq = 0; sq < 64; ++sq)
        for (int stage = 0; stage < 2; ++stage)
          ASSERT_EQ(value(p + 1, sq, stage), -value(p, sq ^ 56, stage))
              << "piece " << p << " sq " << sq << " stage " << stage << " at " << option;
  }
}

// Which (piece, stage) halves each option scales; every other half must stay as it was.
struct weight_case {
  const char* option;
  bool scaled[6][2];  // by white piece kind P N B R Q K, stage opening / endgame
};

TEST_F(PstPatternsTest, EachOptionScalesExactlyItsHalves) {
  const weight_case cases[] = {
      {"Piece Activity",
       {{false, false}, {true, true}, {true, true}, {true, true}, {true, true}, {false, true}}},
      {"King Safety",
       {{false, false},
        {false, false},
        {false, false},
        {false, false},
        {false, false},
        {true, false}}},
      {"Pawn Structure",
       {{true, false},
        {false, false},
        {false, false},
        {false, false},
        {false, false},
        {false, false}}},
  };
  // The tables are global and pst_build rewrites them, so the starting values are copied before
  // the first option changes. The array must have the same element type and dimensions as
  // piece_square_table, because the bytes are copied as they are.
  std::int16_t reference[PIECE_KINDS][64][2];
  std::memcpy(reference, piece_square_table, sizeof(reference));
  for (const weight_case& c : cases) {
    for (const char* percent : {"0", "50"}) {
      option_set_text(c.option, percent);
      pst_build();
      const int weight = option_weight(std::stoi(percent));
      for (int kind = 0; kind < 6; ++kind)
        for (int sq = 0; sq < 64; ++sq)
          for (int stage = 0; stage < 2; ++stage) {
            const int before = reference[2 * kind][sq][stage];
            // A weight of 256 leaves a value as it is. The product is formed first and the
            // division then truncates toward zero: with a weight of 128, a value of -15 becomes
            // -1920 / 256 = -7, where an arithmetic right shift would give -8.
            const int expected = c.scaled[kind][stage] ? before * weight / 256 : before;
            ASSERT_EQ(value(2 * kind, sq, stage), expected)
                << c.option << "=" << percent << " kind " << kind << " sq " << sq;
          }
    }
    // Back to 100 percent before the next option, or its comparison would see two scaled options
    // at once. This relies on the reference having been taken at 100 percent too.
    option_set_text(c.option, "100");
    pst_build();
  }
}

struct pattern_case {
  const char* fen;
  int opening;  // added by score_patterns, White's view
  int endgame;
};

// Penalties add up per side and cancel between the sides: two trapped bishops give -200, while in
// the last case White's -50 meets Black's +50 and leaves 0.
TEST_F(PstPatternsTest, PatternsAndTheirMirrors) {
  const pattern_case cases[] = {
      {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},      // trapped on a7
      {"1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},  // a7 and b8 count once
      {"4k3/B6B/1p4p1/8/8/8/8/4K3 w - - 0 1", -200, -200},   // both wings
      {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -100, -100},     // g8 with f7
      {"4k3/B7/8/8/8/8/8/4K3 w - - 0 1", 0, 0},              // no pawn on b6
      {"4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -50, -50},        // rim a6 / b5
      {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -50, -50},        // rim h6 / g5
      {"4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", -50, 0},       // d-pawn blocked, bishop c1
      {"4k3/8/8/8/8/3N4/3P4/2B1K3 w - - 0 1", -50, 0},       // own man blocks as well
      {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},           // d3 empty
      {"4k3/8/8/8/8/4p3/4P3/4KB2 w - - 0 1", -50, 0},        // e-pawn, bishop f1
      {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", -50, 0},             // king b1 shuts rook a1
      {"4k3/8/8/8/8/8/R7/2K5 w - - 0 1", -50, 0},            // king c1, rook a2
      {"4k3/8/8/8/8/8/8/5KR1 w - - 0 1", -50, 0},            // king f1, rook g1
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, 0},              // king e1 is free
      {"5k1r/8/8/8/8/8/8/6KR w - - 0 1", 0, 0},              // both sides shut in
  };
  for (const pattern_case& c : cases) {
    // Starting away from zero exposes an assignment in place of an addition: the first case must
    // end at 7 - 100 = -93 and -3 - 100 = -103.
    int op = 7, eg = -3;  // accumulators are added to, not overwritten
    score_patterns(from_fen(c.fen), op, eg);
    EXPECT_EQ(op - 7, c.opening) << c.fen;
    EXPECT_EQ(eg + 3, c.endgame) << c.fen;
    // With the colours exchanged the same pattern belongs to the other side, so White's view
    // changes sign: -50 becomes 50. A pattern coded for one colour only would fail here.
    int fop = 0, feg = 0;
    score_patterns(from_fen(flip_fen(c.fen)), fop, feg);
    EXPECT_EQ(fop, -c.opening) << "flipped " << c.fen;
    EXPECT_EQ(feg, -c.endgame) << "flipped " << c.fen;
  }
}

}  // namespace
