// Material table: ending ids, scales, flags, phase and balance of chosen signatures.
#include "eval/material.h"

#include <gtest/gtest.h>

#include <string>

#include "eval/caches.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "eval_fixture.h"

namespace {

class MaterialTest : public EvalFixture {};

struct ending_case {
  const char* fen;
  int ending;
};

TEST_F(MaterialTest, EndingIdsNameExactSignaturesAndTheirMirrors) {
  const ending_case cases[] = {
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", ENDING_KK},
      {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", ENDING_KBK},
      {"8/8/8/4k3/8/8/8/1N2K3 w - - 0 1", ENDING_KNK},
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", ENDING_KPK},
      {"8/8/8/4k3/8/8/8/1Q2K3 w - - 0 1", ENDING_KQK},
      {"q7/8/8/4k3/8/8/8/1Q2K3 w - - 0 1", ENDING_KQKQ},
      {"r7/8/8/4k3/8/8/8/1Q2K3 w - - 0 1", ENDING_KQKR},
      {"8/8/8/4k3/8/8/p7/R3K3 w - - 0 1", ENDING_KRKP},
      {"8/8/8/4k3/8/8/8/1NB1K3 w - - 0 1", ENDING_KBNK},
      {"8/8/8/4k3/8/8/8/2BBK3 w - - 0 1", ENDING_KBBK},
      {"r7/8/8/4k3/8/8/P7/R3K3 w - - 0 1", ENDING_KRPKR},
      {"b7/8/8/4k3/8/8/P2B4/4K3 w - - 0 1", ENDING_KBPKB},
      {"8/8/8/4k3/8/8/P7/1N2K3 w - - 0 1", ENDING_KNPK},
      {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", ENDING_KNNK},
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", ENDING_KK},
      // Not recognised: other signatures, or more men.
      {"8/p7/8/4k3/8/8/P7/4K3 w - - 0 1", ENDING_NONE},
      {"n7/8/8/4k3/8/8/8/2B1K3 w - - 0 1", ENDING_NONE},
      {"b7/8/8/4k3/8/8/8/1Q2K3 w - - 0 1", ENDING_NONE},
      {"r7/p7/8/4k3/8/8/P7/R3K3 w - - 0 1", ENDING_NONE},
      {START_FEN, ENDING_NONE},
  };
  for (const ending_case& c : cases) {
    const board b = from_fen(c.fen);
    EXPECT_EQ(material_compute(b).ending, c.ending) << c.fen;
    // Exchanging colours swaps the ids of a pair (KK and the symmetric ones map to themselves).
    const board f = from_fen(flip_fen(c.fen));
    const int flipped = material_compute(f).ending;
    if (c.ending == ENDING_NONE) {
      EXPECT_EQ(flipped, ENDING_NONE) << c.fen;
    } else {
      EXPECT_EQ(material_compute(f).ending == c.ending,
                c.ending == ENDING_KK || c.ending == ENDING_KQKQ)
          << c.fen;
      EXPECT_NE(flipped, ENDING_NONE) << c.fen;
    }
  }
}

struct scale_case {
  const char* fen;
  int white_scale;
  int black_scale;
};

TEST_F(MaterialTest, ScalesOfDrawishMaterial) {
  const scale_case cases[] = {
      {START_FEN, 16, 16},
      {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", 0, 2},    // KNNK
      {"8/p7/8/4k3/8/8/8/1NN1K3 w - - 0 1", 1, 8},   // KNNKP: Black's lone pawn
      {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", 0, 2},     // KBK
      {"8/8/8/4k3/8/8/8/1N2K3 w - - 0 1", 0, 2},     // KNK
      {"r7/8/8/4k3/8/8/8/R3K3 w - - 0 1", 0, 0},     // KRKR
      {"q7/8/8/4k3/8/8/8/1Q2K3 w - - 0 1", 0, 0},    // KQKQ
      {"n7/8/8/4k3/8/8/8/2BBK3 w - - 0 1", 8, 0},    // KBBKN
      {"8/8/8/4k3/8/8/8/2BBK3 w - - 0 1", 16, 2},    // KBBK: winning pair
      {"n7/8/8/4k3/8/8/P7/2B1K3 w - - 0 1", 4, 0},   // KBPKN: minor given for the pawn
      {"r7/8/8/4k3/8/8/P7/R3K3 w - - 0 1", 16, 2},   // KRPKR
      {"r7/8/8/4k3/8/8/P7/1Q2K3 w - - 0 1", 16, 2},  // KQPKR
      {"8/8/8/4k3/8/8/P7/R3K3 w - - 0 1", 16, 2},    // KRPK
  };
  for (const scale_case& c : cases) {
    const material_entry e = material_compute(from_fen(c.fen));
    EXPECT_EQ(e.scale[WHITE], c.white_scale) << c.fen;
    EXPECT_EQ(e.scale[BLACK], c.black_scale) << c.fen;
    const material_entry f = material_compute(from_fen(flip_fen(c.fen)));
    EXPECT_EQ(f.scale[BLACK], c.white_scale) << "flipped " << c.fen;
    EXPECT_EQ(f.scale[WHITE], c.black_scale) << "flipped " << c.fen;
  }
}

struct flag_case {
  const char* fen;
  int draw_flags;
  int white_side;
  int black_side;
};

TEST_F(MaterialTest, DrawAndSideFlags) {
  const flag_case cases[] = {
      {START_FEN, 0, SIDE_FACES_QUEEN | SIDE_FACES_ROOKS, SIDE_FACES_QUEEN | SIDE_FACES_ROOKS},
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", DRAW_RECOGNISE, 0, 0},
      {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", DRAW_RECOGNISE, 0, 0},
      {"n7/8/8/4k3/8/8/8/2B1K3 w - - 0 1", 0, 0, 0},  // KBKN: no id
      {"b7/8/8/4k3/8/8/8/2B1K3 w - - 0 1", DRAW_RECOGNISE | OPPOSITE_BISHOPS, 0, 0},
      {"n7/8/8/4k3/8/8/8/1N2K3 w - - 0 1", DRAW_RECOGNISE, 0, 0},                   // KNKN
      {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", 0, 0, 0},                                // two minors
      {"8/8/8/4k3/8/8/P7/4K3 w - - 0 1", DRAW_RECOGNISE, SIDE_PAWNS_BISHOPS, 0},    // KPK
      {"8/8/8/4k3/8/8/P7/2B1K3 w - - 0 1", DRAW_RECOGNISE, SIDE_PAWNS_BISHOPS, 0},  // KBPK
      {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 0, 0, 0},
      // Opposite bishops: pawn counts differing by two at most.
      {"4k3/1pb5/8/8/8/8/PPP5/2B1K3 w - - 0 1", OPPOSITE_BISHOPS,
       SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP},
      {"4k3/2b5/8/8/8/8/PPP5/2B1K3 w - - 0 1", 0, SIDE_PAWNS_BISHOPS | SIDE_PAWNS_ONE_BISHOP, 0},
      // Knight and pawn against a piece; two bishops and a pawn against a piece.
      {"4k3/2r5/8/8/8/8/P7/1N2K3 w - - 0 1", 0, SIDE_KNIGHT_PAWN, 0},
      {"4k3/2r5/8/8/8/8/P7/1BB1K3 w - - 0 1", 0, SIDE_PAWNS_BISHOPS, 0},
      // Queen plus one piece; two rooks plus one minor.
      {"4k3/8/8/8/8/8/8/Q3K1N1 w - - 0 1", 0, 0, SIDE_FACES_QUEEN},
      {"4k3/8/8/8/8/8/8/R3K1NR w - - 0 1", 0, 0, SIDE_FACES_ROOKS},
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 0, 0, 0},
  };
  for (const flag_case& c : cases) {
    const material_entry e = material_compute(from_fen(c.fen));
    EXPECT_EQ(e.draw_flags, c.draw_flags) << c.fen;
    EXPECT_EQ(e.side_flags[WHITE], c.white_side) << c.fen;
    EXPECT_EQ(e.side_flags[BLACK], c.black_side) << c.fen;
    const material_entry f = material_compute(from_fen(flip_fen(c.fen)));
    EXPECT_EQ(f.draw_flags, c.draw_flags) << "flipped " << c.fen;
    EXPECT_EQ(f.side_flags[BLACK], c.white_side) << "flipped " << c.fen;
    EXPECT_EQ(f.side_flags[WHITE], c.black_side) << "flipped " << c.fen;
  }
}

struct balance_case {
  const char* fen;
  int phase;
  int opening;
  int endgame;
};

TEST_F(MaterialTest, PhaseAndBalance) {
  const balance_case cases[] = {
      {START_FEN, 0, 0, 0},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 256, 0, 0},
      // Seven pawns against six: one pawn (80/90) and the majority bonus 30.
      {"4k3/pppppp2/8/8/8/8/PPPPPPP1/4K3 w - - 0 1", 256, 80 + 30, 90 + 30},
      // Two rooks against none, five pawns each: 1040 - 20/10 redundancy, piece lead 36 + 8 * 5;
      // phase (20 * 256 + 12) / 24.
      {"4k3/ppppp3/8/8/8/8/PPPPP3/R3K2R w - - 0 1", 213, 1040 - 20 + 76, 1040 - 10 + 76},
      // A rook each, White with three pawns, Black with seven: rook pawn-count terms
      // 5 * (1 * (7 - 5) - 1 * (3 - 5)) = 20 in the opening; four pawns down.
      {"r3k3/ppppppp1/8/8/8/8/PPP5/R3K3 w - - 0 1", 213, -4 * 80 + 20, -4 * 90},
      // Knight each, White six pawns, Black four: endgame 5 * (1 * 1 - 1 * (-1)) = 10.
      {"1n2k3/pppp4/8/8/8/8/PPPPPP2/1N2K3 w - - 0 1", 235, 2 * 80, 2 * 90 + 10},
      // Queen and knight against queen and bishop, no rooks: +12 both, knight 5 less than bishop.
      {"2bqk3/8/8/8/8/8/8/1N1QK3 w - - 0 1", 149, -5 + 12, -5 + 12 + 5 * (1 * (0 - 5))},
      // Rook and bishop against rook and knight, no queens: +8 / +10, bishop 5 more.
      {"rn2k3/8/8/8/8/8/8/R1B1K3 w - - 0 1", 192, 5 + 8 + 0, 5 + 10 + 5 * (0 - 1 * (0 - 5))},
      // Bishop pair against a knight and a pawn; Black's knight gains 5 * 4 in the endgame.
      {"1n2k3/p7/8/8/8/8/8/2BBK3 w - - 0 1", 224, 660 + 50 - 325 - 80, 660 + 50 - 325 - 90 + 20},
  };
  for (const balance_case& c : cases) {
    const material_entry e = material_compute(from_fen(c.fen));
    EXPECT_EQ(e.phase, c.phase) << c.fen;
    EXPECT_EQ(e.opening, c.opening) << c.fen;
    EXPECT_EQ(e.endgame, c.endgame) << c.fen;
    const material_entry f = material_compute(from_fen(flip_fen(c.fen)));
    EXPECT_EQ(f.phase, c.phase) << "flipped " << c.fen;
    EXPECT_EQ(f.opening, -c.opening) << "flipped " << c.fen;
    EXPECT_EQ(f.endgame, -c.endgame) << "flipped " << c.fen;
  }
}

TEST_F(MaterialTest, WeightsScaleBaseValuesAndTheWholeBalance) {
  const char* fen = "4k3/pppp4/8/8/8/8/PPPPPP2/1N2K3 w - - 0 1";  // knight and two pawns up
  const material_entry before = material_compute(from_fen(fen));

  set_material_weight(0, MATERIAL_KIND_ALL);
  const material_entry none = material_compute(from_fen(fen));
  EXPECT_EQ(none.opening, 0);
  EXPECT_EQ(none.endgame, 0);
  EXPECT_EQ(none.phase, before.phase);
  EXPECT_EQ(none.scale[WHITE], before.scale[WHITE]);
  EXPECT_EQ(none.scale[BLACK], before.scale[BLACK]);
  EXPECT_EQ(none.draw_flags, before.draw_flags);
  EXPECT_EQ(none.side_flags[WHITE], before.side_flags[WHITE]);
  EXPECT_EQ(none.side_flags[BLACK], before.side_flags[BLACK]);

  // Half the whole balance, truncated toward zero; option 50 gives weight 128.
  set_material_weight(50, MATERIAL_KIND_ALL);
  const material_entry half = material_compute(from_fen(fen));
  EXPECT_EQ(half.opening, before.opening * 128 / 256);
  EXPECT_EQ(half.endgame, before.endgame * 128 / 256);
  set_material_weight(100, MATERIAL_KIND_ALL);

  // Knight at 0: exactly the knight's base value (325 both stages) disappears.
  set_material_weight(0, MATERIAL_KIND_KNIGHT);
  const material_entry no_knight = material_compute(from_fen(fen));
  EXPECT_EQ(before.opening - no_knight.opening, 325);
  EXPECT_EQ(before.endgame - no_knight.endgame, 325);

  // Pawn at 200 %: two extra pawns are worth twice 80 / 90 more.
  set_material_weight(200, MATERIAL_KIND_PAWN);
  const material_entry pawns = material_compute(from_fen(fen));
  EXPECT_EQ(pawns.opening - no_knight.opening, 2 * 80);
  EXPECT_EQ(pawns.endgame - no_knight.endgame, 2 * 90);
}

TEST_F(MaterialTest, ExtremeWeightsSaturateTheSixteenBitBalance) {
  // Seven queens at 400 % and the whole balance at 400 %: far beyond 16 bits.
  set_material_weight(400, MATERIAL_KIND_QUEEN);
  set_material_weight(400, MATERIAL_KIND_ALL);
  const char* fen = "4k3/8/8/8/8/8/PPPPPPRR/QQQQQQQK w - - 0 1";
  const material_entry e = material_compute(from_fen(fen));
  EXPECT_EQ(e.opening, INT16_MAX);
  EXPECT_EQ(e.endgame, INT16_MAX);
  const material_entry f = material_compute(from_fen(flip_fen(fen)));
  EXPECT_EQ(f.opening, INT16_MIN);
  EXPECT_EQ(f.endgame, INT16_MIN);
  eval_caches_clear();
  EXPECT_EQ(evaluate_full(from_fen(fen), 0), VALUE_EVAL_LIMIT);
  EXPECT_EQ(evaluate_full(from_fen(flip_fen(fen)), 0), -VALUE_EVAL_LIMIT);
}

TEST_F(MaterialTest, EachKindWeightAtZeroRemovesExactlyThatKindsValue) {
  struct kind_case {
    int option_kind;
    int material_kind;
  };
  const kind_case cases[] = {
      {MATERIAL_KIND_PAWN, MAT_PAWN},     {MATERIAL_KIND_KNIGHT, MAT_KNIGHT},
      {MATERIAL_KIND_BISHOP, MAT_BISHOP}, {MATERIAL_KIND_ROOK, MAT_ROOK},
      {MATERIAL_KIND_QUEEN, MAT_QUEEN},   {MATERIAL_KIND_BISHOP_PAIR, MAT_BISHOP_PAIR},
  };
  const char* fens[] = {
      "r1b1k1n1/pppp4/8/8/8/8/PPPPPP2/RNBQKB2 w - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "1r2k3/pp6/8/8/8/8/PPP5/1N1QK1NR w - - 0 1",
  };
  for (const char* fen : fens) {
    const board b = from_fen(fen);
    const material_entry before = material_compute(b);
    for (const kind_case& c : cases) {
      int diff;  // White's count minus Black's of this kind (pairs for the bishop pair)
      if (c.material_kind == MAT_BISHOP_PAIR) {
        diff = (b.kind_count[4] >= 2 ? 1 : 0) - (b.kind_count[5] >= 2 ? 1 : 0);
      } else {
        diff = b.kind_count[2 * c.material_kind] - b.kind_count[2 * c.material_kind + 1];
      }
      set_material_weight(0, c.option_kind);
      const material_entry after = material_compute(b);
      set_material_weight(100, c.option_kind);
      EXPECT_EQ(before.opening - after.opening, diff * MATERIAL_BASE[c.material_kind][0])
          << fen << " kind " << c.option_kind;
      EXPECT_EQ(before.endgame - after.endgame, diff * MATERIAL_BASE[c.material_kind][1])
          << fen << " kind " << c.option_kind;
    }
  }
}

struct weight_case {
  int value;
  int weight;
};

TEST_F(MaterialTest, OptionWeightConversion) {
  const weight_case cases[] = {{0, 0}, {1, 3}, {50, 128}, {99, 253}, {100, 256}, {400, 1024}};
  for (const weight_case& c : cases) EXPECT_EQ(option_weight(c.value), c.weight) << c.value;
}

}  // namespace
