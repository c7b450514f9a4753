/*
 * Checks the attack tables and the board queries on lines, shields and checks. The table tests
 * derive their expected values a second way, from file and rank distances or by walking the
 * mailbox, and compare them with the stored entries. The query tests set up a position from a FEN
 * and compare the answer with a hand-written row. The two approach that share no code with the
 * tables, so a changed table or step order shows up here first. Squares are mailbox codes: one
 * file is 1 and one rank is 16, so a delta names a direction.
 */
#include "board/attack.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "board/board_test_util.h"
#include "board/move.h"

using namespace board_test;

namespace {

// Which kinds attack from (f0, r0) to (f1, r1) on an empty board, by coordinates.
int empty_board_attackers(int f0, int r0, int f1, int r1) {
  // Works from file and rank distances instead of mailbox deltas, so it can't repeat an error of
  // the tables. Only the pawn tests use the sign of dr, as a white pawn attacks up the board and a
  // black one down. From e4 to d5, df is -1 and dr is 1, which gives the white pawn, bishop and
  // king flags.
  const int df = f1 - f0, dr = r1 - r0;
  const int adf = std::abs(df), adr = std::abs(dr);
  int flags = 0;
  if (dr == 1 && adf == 1) flags |= WHITE_PAWN_FLAG;
  if (dr == -1 && adf == 1) flags |= BLACK_PAWN_FLAG;
  if ((adf == 1 && adr == 2) || (adf == 2 && adr == 1)) flags |= KNIGHT_FLAG;
  if (adf == adr && adf != 0) flags |= BISHOP_FLAG;
  // True when exactly one distance is zero; for a square and itself both are zero, so no flag is
  // set.
  if ((adf == 0) != (adr == 0)) flags |= ROOK_FLAG;
  if (adf <= 1 && adr <= 1 && (adf | adr) != 0) flags |= KING_FLAG;
  return flags;
}

}  // namespace

TEST(AttackTables, DeltaTablesMatchEmptyBoardGeometry) {
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      // Destination minus origin, the same sign as in empty_board_attackers; the reverse would
      // swap the two pawn flags.
      const int delta = mailbox_of[b] - mailbox_of[a];
      const int expected = empty_board_attackers(a & 7, a >> 3, b & 7, b >> 3);
      ASSERT_EQ(attack_flags(delta), expected) << a << "->" << b;
      const int step = delta_step(delta);
      // Pawn and king flags need no mention, since a neighbouring square also lies on a bishop or
      // rook line. The else branch therefore gets the unaligned pairs and the pair of a square
      // with itself.
      if (expected & (KNIGHT_FLAG | BISHOP_FLAG | ROOK_FLAG)) {
        ASSERT_NE(step, 0);
        // The step must divide the delta so that a walk lands on the target: a1 to a8 is 112,
        // seven steps of 16.
        ASSERT_EQ(delta % step, 0);
        // delta_step also covers knight jumps, while line_step gives 0 for them because a jump has
        // no line to walk.
        ASSERT_EQ(line_step(delta), (expected & KNIGHT_FLAG) ? 0 : step);
      } else {
        ASSERT_EQ(step, 0) << delta;
        ASSERT_EQ(line_step(delta), 0) << delta;
      }
    }
  }
  EXPECT_EQ(attack_flags(17), WHITE_PAWN_FLAG | BISHOP_FLAG | KING_FLAG);
  EXPECT_EQ(attack_flags(16), ROOK_FLAG | KING_FLAG);
  EXPECT_EQ(attack_flags(32), ROOK_FLAG);
  EXPECT_EQ(attack_flags(33), KNIGHT_FLAG);
  EXPECT_EQ(attack_flags(18), KNIGHT_FLAG);
  // slider_flags accepts a single step only. 2 lies along a rank but is two steps, and 14 is a
  // knight's jump (16 - 2), so both give no flags.
  struct {
    int step;
    int flags;
  } steps[] = {{-17, BISHOP_FLAG},
               {-16, ROOK_FLAG},
               {-15, BISHOP_FLAG},
               {-1, ROOK_FLAG},
               {1, ROOK_FLAG},
               {15, BISHOP_FLAG},
               {16, ROOK_FLAG},
               {17, BISHOP_FLAG},
               {14, 0},
               {0, 0},
               {2, 0}};
  for (const auto& s : steps) EXPECT_EQ(slider_flags(s.step), s.flags) << s.step;
}

TEST(AttackTables, StepListsAndApproachKinds) {
  // The fixed indexes pin the order of the lists as well as their contents. King steps end with a
  // 0 after the eight directions, and loops over a list stop there; pawns and the border have no
  // list at all.
  EXPECT_EQ(piece_steps[WHITE_KNIGHT][0], -33);
  EXPECT_EQ(piece_steps[BLACK_BISHOP][3], 17);
  EXPECT_EQ(piece_steps[WHITE_ROOK][1], -1);
  EXPECT_EQ(piece_steps[BLACK_QUEEN][7], 17);
  EXPECT_EQ(piece_steps[WHITE_KING][8], 0);
  EXPECT_EQ(piece_steps[WHITE_PAWN], nullptr);
  EXPECT_EQ(piece_steps[EDGE], nullptr);
  const struct {
    piece p;
    int kind;
  } kinds[] = {{WHITE_KNIGHT, 0}, {BLACK_KNIGHT, 0}, {WHITE_BISHOP, 1},
               {BLACK_ROOK, 2},   {WHITE_QUEEN, 3},  {BLACK_QUEEN, 3},
               {WHITE_KING, -1},  {BLACK_PAWN, -1},  {EMPTY, -1}};
  // The kind is the first index of king_approach; -1 marks pieces that have no row there and must
  // not be used as an index.
  for (const auto& k : kinds) EXPECT_EQ(approach_kind[k.p], k.kind) << k.p;
}

TEST(AttackTables, KingApproachEntriesAreReachableNeighbours) {
  // Indexed by approach kind, so the order must match approach_kind. Kind 3 is the queen, which
  // moves along the eight king directions.
  const int* kind_steps[4] = {KNIGHT_STEPS, BISHOP_STEPS, ROOK_STEPS, KING_STEPS};
  // reach[kind][delta]: displacements v valid for some real pair with that delta.
  for (int kind = 0; kind < APPROACH_KINDS; ++kind) {
    for (int d = 0; d < DELTA_SLOTS; ++d) {
      const int* slots = king_approach[kind][d].data();
      // The third slot stays 0 as the end mark, so a reader can walk the entries without a count.
      ASSERT_EQ(slots[2], 0);
      if (slots[0] != 0 && slots[1] != 0) {
        EXPECT_NE(slots[0], slots[1]);
      }
      for (int e = 0; e < 2 && slots[e] != 0; ++e) {
        // An entry is indexed by delta alone, so it need not work for all pairs with that delta.
        // One real pair is enough here, and a user of the table still has to check that the square
        // is on the board.
        bool valid = false;
        for (int i = 0; i < 64 && !valid; ++i) {
          for (int j = 0; j < 64 && !valid; ++j) {
            const square king = mailbox_of[i], origin = mailbox_of[j];
            // Deltas run negative, so the table index is the delta plus DELTA_OFFSET; here the
            // pair is skipped unless it has the delta of this slot.
            if (king - origin + DELTA_OFFSET != d) continue;
            const square t = origin + slots[e];
            if (!square_is_real(t) || distance(t, king) != 1) continue;
            const int v = slots[e];
            for (const int* s = kind_steps[kind]; *s != 0; ++s) {
              // A knight's displacement must equal a step. A slider's must be a positive multiple
              // of at most seven steps: 80 is five steps of 16, while 16 is no multiple of 1
              // within that limit.
              valid |= kind == 0 ? v == *s : (v % *s == 0 && v / *s > 0 && v / *s <= 7);
            }
          }
        }
        EXPECT_TRUE(valid) << kind << " " << d - DELTA_OFFSET << " " << slots[e];
      }
    }
  }
  // A knight two ranks below a central king reaches the two squares beside the king's rank.
  const int* two_below = king_approach[0][32 + DELTA_OFFSET].data();
  // Either order passes here; the order of the slots is pinned by the walk over all pairs in the
  // next test.
  EXPECT_TRUE((two_below[0] == 31 && two_below[1] == 33) ||
              (two_below[0] == 33 && two_below[1] == 31));
  // A rook far away on the same file reaches the square in front of the king.
  EXPECT_EQ(king_approach[2][96 + DELTA_OFFSET][0], 80);
}

TEST(AttackTables, KingApproachIsWhatAWalkOverEveryPairOfSquaresFinds) {
  // The table as a man would find it: every king square, every origin, each step of the kind
  // walked on the board until the first square next to the king; the first two displacements
  // met for a delta, in that order, are its entries.
  const int* kind_steps[APPROACH_KINDS] = {KNIGHT_STEPS, BISHOP_STEPS, ROOK_STEPS, KING_STEPS};
  int walked[APPROACH_KINDS][DELTA_SLOTS][APPROACH_SLOTS] = {};
  auto note = [](int* slots, int v) {
    // Drops a displacement already held, and any new one once both slots are full, so the third
    // slot keeps its 0. Which two survive depends on the order of the calls.
    if (slots[0] == v || slots[1] == v || slots[1] != 0) return;
    slots[slots[0] == 0 ? 0 : 1] = v;
  };
  // The nesting is part of the expected result: kings, then origins, then steps in list order
  // decide which displacements are met first, and the table must agree slot by slot.
  for (const square king : mailbox_of) {
    for (const square origin : mailbox_of) {
      for (int kind = 0; kind < APPROACH_KINDS; ++kind) {
        int* slots = walked[kind][king - origin + DELTA_OFFSET];
        for (const int* s = kind_steps[kind]; *s != 0; ++s) {
          // The king's own square has distance 0 and doesn't end the walk. With the king on b1 and
          // a rook on a1, the step 1 passes over b1 and offers c1, a displacement of 2.
          for (square t = origin + *s; square_is_real(t); t += *s) {
            if (distance(t, king) == 1) {
              note(slots, t - origin);
              break;
            }
            if (kind == 0) break;  // a knight jumps once
          }
        }
      }
    }
  }
  int listed = 0;
  for (int kind = 0; kind < APPROACH_KINDS; ++kind) {
    for (int d = 0; d < DELTA_SLOTS; ++d) {
      for (int i = 0; i < APPROACH_SLOTS; ++i)
        EXPECT_EQ(king_approach[kind][d][i], walked[kind][d][i])
            << "kind " << kind << " delta " << d - DELTA_OFFSET << " slot " << i;
      if (walked[kind][d][0] != 0) ++listed;
    }
  }
  // Two empty tables would also compare equal, so this makes sure that the walk found entries.
  EXPECT_GT(listed, 200);
}

TEST(Attacks, SquareAttackedByEachKindAndNeverThroughTheBorder) {
  struct {
    const char* fen;
    const char* target;
    colour by;
    bool expected;
  } cases[] = {
      {"4k3/8/8/8/8/3P4/8/4K3 w - - 0 1", "e4", WHITE, true},
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", "e4", WHITE, false},
      {"4k3/8/8/5p2/8/8/8/4K3 w - - 0 1", "e4", BLACK, true},
      {"4k3/8/8/8/5p2/8/8/4K3 w - - 0 1", "e5", BLACK, false},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "h2", WHITE, false},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a8", WHITE, true},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "d1", WHITE, true},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "a2", WHITE, false},
      {"4k3/8/8/8/8/8/8/R1N1K3 w - - 0 1", "d1", WHITE, true},  // the king, not the rook
      {"4k3/8/8/8/8/8/8/R1N4K w - - 0 1", "d1", WHITE, false},  // the knight blocks the rook
      {"4k3/8/8/8/8/8/8/R1N4K w - - 0 1", "e1", WHITE, false},
      {"4k3/8/8/8/8/8/8/N6K w - - 0 1", "b3", WHITE, true},
      {"4k3/8/8/8/8/8/8/N6K w - - 0 1", "c3", WHITE, false},
      {"4k3/8/8/8/8/8/8/B6K w - - 0 1", "h8", WHITE, true},
      {"4k3/8/8/8/8/8/1p6/B6K w - - 0 1", "h8", WHITE, false},
      {"4k3/8/8/8/8/8/8/Q6K w - - 0 1", "a8", WHITE, true},
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "b2", WHITE, true},
  };
  // The pawn rows fix the direction: a white pawn on d3 attacks e4, one on d5 does not. The row
  // with a rook on h1 and the target a2 guards the border: the two are neighbours in a 0 to 63
  // index (7 and 8), but not on the mailbox, where they are 9 apart.
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    EXPECT_EQ(square_attacked(*b, sq(c.target), c.by), c.expected) << c.fen << " " << c.target;
  }
}

TEST(Attacks, PathsShieldsAndImmobilePins) {
  // shields means the square is the only thing between its king and an enemy slider that moves
  // along that line. immobile adds that the man there can't move along the line either: on the
  // e-file a knight or bishop is stuck, while a rook or queen may still slide.
  struct {
    const char* fen;
    const char* square;
    colour c;
    bool shields;
    bool immobile;
  } cases[] = {
      {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", WHITE, true, true},
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2", WHITE, true, false},
      {"4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2", WHITE, true, true},
      {"4r2k/8/8/8/8/8/4Q3/4K3 w - - 0 1", "e2", WHITE, true, false},
      {"7k/8/8/b7/8/8/3R4/4K3 w - - 0 1", "d2", WHITE, true, true},
      {"7k/8/8/b7/8/8/3B4/4K3 w - - 0 1", "d2", WHITE, true, false},
      {"4r2k/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2", WHITE, false, false},  // blocked slider
      {"4b2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", WHITE, false, false},    // wrong slider kind
      {"4R3/8/8/8/8/8/4n3/4K2k w - - 0 1", "e2", WHITE, false, false},    // own slider
      {"4r2k/8/8/8/8/8/8/4K3 w - - 0 1", "e4", WHITE, true, false},       // empty square
      {"4k3/8/4n3/8/8/8/8/4RK2 b - - 0 1", "e6", BLACK, true, true},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    EXPECT_EQ(shields_king(*b, sq(c.square), c.c), c.shields) << c.fen;
    // The row with the empty e4 shows that shields_king answers for a square, whatever stands on
    // it. The pin question needs a man, so it is skipped there.
    if (b->squares[sq(c.square)] != EMPTY) {
      EXPECT_EQ(pinned_immobile(*b, sq(c.square), c.c), c.immobile) << c.fen;
    }
  }
  auto b = from_fen("4k3/8/8/8/8/8/8/R2NK3 w - - 0 1");
  EXPECT_TRUE(path_is_clear(*b, sq("a1"), sq("c1")));
  // Only the squares between the ends count: d1 blocks this path, whereas the king on e1 is an end
  // and would not.
  EXPECT_FALSE(path_is_clear(*b, sq("a1"), sq("e1")));
  EXPECT_TRUE(path_is_clear(*b, sq("a1"), sq("a8")));
  EXPECT_TRUE(path_is_clear(*b, sq("d1"), sq("e3")));  // knight delta: nothing between
}

TEST(Attacks, ShieldSetHoldsExactlyTheShieldingMen) {
  const char* fens[] = {
      "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1",
      "7k/8/8/b7/8/8/3R4/4K3 w - - 0 1",
      "4r2k/8/8/4p3/8/8/4N3/4K3 w - - 0 1",         // two men between: neither shields
      "4b2k/8/8/8/8/8/4N3/4K3 w - - 0 1",           // a bishop does not move along a file
      "q3r2k/1n2n3/2B5/8/4K2r/8/6P1/7b w - - 0 1",  // four lines, friend and foe between
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",  // pawn on the king's rank
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "3k4/2pr4/8/Q2B4/8/8/3K4/8 b - - 0 1",
  };
  int shielding = 0;
  for (const char* fen : fens) {
    auto b = from_fen(fen);
    for (colour c : {WHITE, BLACK}) {
      // The set computed in one go must agree with shields_king asked man by man. Bits follow the
      // 0 to 63 index, a1 being bit 0, so each index goes through mailbox_of to reach its square.
      const square_set shields = king_shields(*b, c);
      for (int i = 0; i < 64; ++i) {
        const square s = mailbox_of[i];
        const piece p = b->squares[s];
        // Empty squares are left out because shields_king can be true for them. Men of both
        // colours stay in, as an enemy man can stand between too.
        if (p == EMPTY || (p & KING_FLAG) != 0) continue;
        const bool expected = shields_king(*b, s, c);
        shielding += expected ? 1 : 0;
        EXPECT_EQ(((shields >> i) & 1) != 0, expected) << fen << " colour " << c << " index " << i;
      }
      EXPECT_EQ(shields & b->kind_bits[KING_KIND + c], 0u) << fen;
    }
  }
  // Keeps the comparison from passing on positions where nothing shields.
  EXPECT_GE(shielding, 6);
}

TEST(Attacks, ComputeChecksReportsCheckersAndSteps) {
  // A step leads from the king towards the checker: the rook on e8 gives 16 to a king on e1, a
  // rook on a1 gives -1. Pawn and knight checks have step 0, as nothing can be put between. The
  // order matters too: the rows list the rook before the knight.
  struct {
    const char* fen;
    std::vector<std::string> squares;
    std::vector<int> steps;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, {}},
      {"4r2k/8/8/8/8/8/8/4K3 w - - 0 1", {"e8"}, {16}},
      {"4k3/8/8/8/8/3n4/8/r3K3 w - - 0 1", {"a1", "d3"}, {-1, 0}},
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", {"d2"}, {0}},
      {"4k3/5P2/8/8/8/8/8/4K3 b - - 0 1", {"f7"}, {0}},
      {"4k3/8/8/8/8/8/2b3P1/4K3 w - - 0 1", {}, {}},
      {"4k3/8/8/8/1b6/8/8/4K3 w - - 0 1", {"b4"}, {15}},
      {"4k3/8/8/8/1b6/2P5/8/4K3 w - - 0 1", {}, {}},
      // Two pawns and a queen (a set-up position): two are kept, the lists stay in bounds.
      {"7k/8/8/4p1p1/5K2/8/7q/8 w - - 0 1", {"g5", "e5"}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    check_info info;
    compute_checks(*b, info);
    ASSERT_EQ(info.count, static_cast<int>(c.squares.size())) << c.fen;
    for (int i = 0; i < info.count; ++i) {
      EXPECT_EQ(info.squares[i], sq(c.squares[i].c_str())) << c.fen;
      EXPECT_EQ(info.steps[i], c.steps[i]) << c.fen;
    }
    // Both lists end with a 0 after the last checker, so with two checkers they need a third slot.
    EXPECT_EQ(info.squares[info.count], 0);
    EXPECT_EQ(info.steps[info.count], 0);
    EXPECT_EQ(in_check(*b), info.count > 0);
  }
}

TEST(Attacks, MoveGivesCheckDirectDiscoveredAndSpecial) {
  // The rows cover checks that don't come from the moved man on its target square: a bishop
  // leaving the queen's file, the rook after castling, and an en-passant capture, where the pawn
  // taken from c5 opens the line from a3 to f8.
  struct {
    const char* fen;
    const char* move;
    bool expected;
  } cases[] = {
      {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8n", true},
      {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", "e7e8q", false},
      {"4k3/8/8/8/8/8/4B3/4Q1K1 w - - 0 1", "e2d3", true},
      {"4k3/8/4p3/8/8/8/4R3/4Q1K1 w - - 0 1", "e2d2", false},
      {"4k3/8/4p3/8/8/8/4R3/4Q1K1 w - - 0 1", "e2e5", false},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", false},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
      {"4k3/8/8/2pP4/8/8/8/B3K3 w - c6 0 1", "d5c6", false},
      {"5k2/8/8/2pP4/8/B7/8/4K3 w - c6 0 1", "d5c6", true},  // the bishop's diagonal opens
      {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "d2d4", false},
      {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", "d4d5", false},
      {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", "d6d7", true},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1d2", false},
      {"4k3/8/8/5N2/8/8/8/4K3 w - - 0 1", "f5d6", true},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    const move m = find_move(*b, c.move);
    // The question is asked before the move is played, so the position must read the same
    // afterwards.
    const std::string before = fen_of(*b);
    EXPECT_EQ(move_gives_check(m, *b), c.expected) << c.fen << " " << c.move;
    EXPECT_EQ(fen_of(*b), before);
  }
}

TEST(Attacks, VacatedSquaresAndSlidePasses) {
  auto b = from_fen("4k3/8/8/8/8/8/8/R2NK3 w - - 0 1");
  // The rook sees e1 only if d1 is taken away.
  EXPECT_TRUE(attacks_if_vacated(*b, sq("d1"), sq("e1"), WHITE_ROOK, sq("a1"), WHITE));
  // c1 is already empty, so taking it away leaves the knight on d1 in the rook's path.
  EXPECT_FALSE(attacks_if_vacated(*b, sq("c1"), sq("e1"), WHITE_ROOK, sq("a1"), WHITE));
  EXPECT_FALSE(attacks_if_vacated(*b, sq("d1"), sq("e2"), WHITE_ROOK, sq("a1"), WHITE));
  // 0 is a border square and stands for nothing vacated. The attacker comes from the arguments,
  // not from the board: the pawns below are asked about on d2, which is empty.
  EXPECT_TRUE(attacks_if_vacated(*b, 0, sq("e3"), WHITE_KNIGHT, sq("d1"), WHITE));
  EXPECT_TRUE(attacks_if_vacated(*b, 0, sq("e3"), WHITE_PAWN, sq("d2"), WHITE));
  EXPECT_FALSE(attacks_if_vacated(*b, 0, sq("e3"), BLACK_PAWN, sq("d2"), BLACK));
  EXPECT_TRUE(attacks_if_vacated(*b, 0, sq("c1"), BLACK_PAWN, sq("d2"), BLACK));
  // A rook from a1 towards h1 passes b1 and c1, not d1 (occupied) nor anything beyond it.
  EXPECT_TRUE(slide_passes(*b, sq("a1"), sq("h1"), WHITE_ROOK, sq("b1")));
  // The asked square may itself be occupied: the rook gets as far as d1 because b1 and c1 are
  // empty. f1 fails since d1 stands before it, and c1 fails as the end of its own slide.
  EXPECT_TRUE(slide_passes(*b, sq("a1"), sq("h1"), WHITE_ROOK, sq("d1")));
  EXPECT_FALSE(slide_passes(*b, sq("a1"), sq("h1"), WHITE_ROOK, sq("f1")));
  EXPECT_FALSE(slide_passes(*b, sq("a1"), sq("c1"), WHITE_ROOK, sq("c1")));
  EXPECT_FALSE(slide_passes(*b, sq("a1"), sq("h8"), WHITE_ROOK, sq("b2")));  // rook, diagonal
  EXPECT_TRUE(slide_passes(*b, sq("a1"), sq("h8"), WHITE_BISHOP, sq("d4")));
  EXPECT_EQ(popcount64(0), 0);
  EXPECT_EQ(popcount64(0xFF00FF00FF00FF00ULL), 32);
  EXPECT_EQ(popcount64(~0ULL), 64);
}
