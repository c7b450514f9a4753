// King safety: the approach paths, shelter and storm, the attack kinds and the attack term.
#include "eval/king_safety.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attack.h"
#include "board/move.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval_fixture.h"
#include "term_support.h"

namespace {

// Checks the king safety term by turning FEN strings into boards and comparing exact opening and
// endgame scores, seen from White. The safety_of helpers carry a board through pawn attacks,
// evaluation sets and material flags into score_king_safety. The first two tests bypass that path
// and check the zone path tables, and another calls king_attack_kind directly. Positions are
// mostly run a second time with colours exchanged, where each score must change sign. State that
// outlives a call is the pawn entry, which keeps a shelter, and the king term weight.
class KingSafetyTest : public EvalFixture {
 protected:
  struct pair {
    int opening, endgame;
  };
  // The caller owns the pawn entry, and passing it by reference lets a shelter kept by one call be
  // seen by the next.
  static pair safety_of(const board& b, const material_entry& mat, pawn_entry& pawns) {
    // The order matters: the pawn attacks feed the sets, and the sets feed the score.
    const term_support::pawn_attack_sets attacks = term_support::pawn_attacks_of(b);
    eval_sets sets;
    eval_sets_build(b, attacks.by, sets);
    pair p{0, 0};
    score_king_safety(b, mat, sets, pawns, p.opening, p.endgame);
    return p;
  }
  // With a fresh pawn entry, which holds no shelter yet.
  static pair safety_of(const board& b, const material_entry& mat) {
    pawn_entry pawns = pawn_compute(b);
    return safety_of(b, mat, pawns);
  }
  // Here the flags follow from the men on the board, so a position needs enough attacking material
  // to be scored at all.
  static pair safety_of(const board& b) { return safety_of(b, material_compute(b)); }
};

TEST_F(KingSafetyTest, ZonePathTargetsLieNextToTheKing) {
  // Every listed offset leads from the attacker to a square next to the king, in reach of its
  // kind on an empty board; checked for a king in the middle of the board.
  const square king = make_square(4, 4);
  for (int kind = 0; kind < APPROACH_KINDS; ++kind) {
    for (int d = 0; d < DELTA_SLOTS; ++d) {
      const square from = king - (d - DELTA_OFFSET);
      if (!square_is_real(from)) continue;
      for (const int* o = king_approach[kind][d].data(); *o != 0; ++o) {
        const square t = from + *o;
        ASSERT_TRUE(square_is_real(t));
        EXPECT_EQ(distance(t, king), 1) << kind << " " << d;
        const int flags = attack_flags(*o);
        const int needed = kind == 0   ? KNIGHT_FLAG
                           : kind == 1 ? BISHOP_FLAG
                           : kind == 2 ? ROOK_FLAG
                                       : QUEEN_FLAGS;
        EXPECT_NE(flags & needed, 0) << kind << " " << d;
      }
    }
  }
}

struct shelter_case {
  const char* name;
  const char* fen;
  int shelter;  // White's shelter; opening -shelter, endgame -(shelter * 32 / 256)
};

// Rows two and three hold the same men and differ only in the castling right, which moves the
// shelter from 13 to 14.
constexpr shelter_case SHELTERS[] = {
    {"g1 f2 g2 h2", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 13},
    {"e1 d2 e2 f2 castling", "4k3/8/8/8/8/8/3PPP2/4K2R w K - 0 1", 14},
    {"e1 d2 e2 f2", "4k3/8/8/8/8/8/3PPP2/4K2R w - - 0 1", 13},
    {"g1 f2 g3 h2", "4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", 22},
    {"g1 storm g3", "4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", 73},
    {"g1 storm g5 h4", "4k3/8/8/6p1/7p/8/5PPP/6K1 w - - 0 1", 53},
    {"h1 f3 g2 h2", "4k3/8/8/8/8/5P2/6PP/7K w - - 0 1", 5},
    {"a1 a2 b2 c3", "4k3/8/8/8/8/2P5/PP6/K7 w - - 0 1", 5},
    // at the king 2 * 36 + 36 + 0 = 108; either castled side 14: (108 + 14) / 2
    {"e1 both castlings", "4k3/8/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1", 61},
    // pawns behind the king do not shelter it
    {"g3 f2 g2 h2", "4k3/8/8/8/8/6K1/5PPP/8 w - - 0 1", 144},
};

// Builds an entry by hand so that a position with only kings and pawns can be scored as if heavy
// pieces were present; all other fields stay zero.
material_entry flags_only(std::uint8_t white, std::uint8_t black) {
  material_entry m{};
  m.side_flags[WHITE] = white;
  m.side_flags[BLACK] = black;
  return m;
}

TEST_F(KingSafetyTest, ShelterAndStormInBothColours) {
  for (const shelter_case& c : SHELTERS) {
    SCOPED_TRACE(c.name);
    // Only White's flag is set, so the bare black king adds nothing and the score is White's
    // shelter alone.
    const pair p = safety_of(from_fen(c.fen), flags_only(SIDE_FACES_QUEEN, 0));
    EXPECT_EQ(p.opening, -c.shelter);
    // The division truncates: 73 * 32 / 256 gives 9, and a shelter of 5 gives 0.
    EXPECT_EQ(p.endgame, -(c.shelter * 32 / 256));
    const pair q = safety_of(from_fen(flip_fen(c.fen)), flags_only(0, SIDE_FACES_QUEEN));
    EXPECT_EQ(q.opening, c.shelter) << "colours exchanged";
    EXPECT_EQ(q.endgame, c.shelter * 32 / 256) << "colours exchanged";
    // The shelter needs an enemy queen; the rooks flag alone only enables the attack term.
    const pair r = safety_of(from_fen(c.fen), flags_only(SIDE_FACES_ROOKS, 0));
    EXPECT_EQ(r.opening, 0);
    EXPECT_EQ(r.endgame, 0);
  }
}

// Two positions with the same pawns whose shelters differ: the shelter the pawn entry keeps for
// the first must not be taken for the second.
struct kept_shelter_case {
  const char* name;
  const char* first;
  const char* second;
};

constexpr kept_shelter_case KEPT_SHELTERS[] = {
    {"king to another file", "4k3/8/8/8/8/5P2/6PP/6K1 w - - 0 1",
     "4k3/8/8/8/8/5P2/6PP/7K w - - 0 1"},
    {"king up two ranks", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", "4k3/8/8/8/8/6K1/5PPP/8 w - - 0 1"},
    {"castling right lost", "4k3/8/8/8/8/8/3PPP2/4K2R w K - 0 1",
     "4k3/8/8/8/8/8/3PPP2/4K2R w - - 0 1"},
    {"other castling right", "4k3/8/8/8/8/8/PP3PPP/R3K2R w K - 0 1",
     "4k3/8/8/8/8/8/PP3PPP/R3K2R w Q - 0 1"},
};

// One entry serves four calls: the first fills it, the second may reuse it, the third brings
// another king square or castling right, and the fourth returns to the first position.
TEST_F(KingSafetyTest, KeptShelterOnlyForTheSameKingAndCastling) {
  const material_entry mat = flags_only(SIDE_FACES_QUEEN, SIDE_FACES_QUEEN);
  for (const kept_shelter_case& c : KEPT_SHELTERS) {
    SCOPED_TRACE(c.name);
    for (int flipped = 0; flipped < 2; ++flipped) {
      const board first = from_fen(flipped ? flip_fen(c.first) : std::string(c.first));
      const board second = from_fen(flipped ? flip_fen(c.second) : std::string(c.second));
      const pair fresh_first = safety_of(first, mat);
      const pair fresh_second = safety_of(second, mat);
      // Equal scores would let a wrongly reused shelter pass unnoticed. The opening is compared
      // because the endgame can hide the difference: shelters 14 and 13 both shrink to 1.
      ASSERT_NE(fresh_first.opening, fresh_second.opening) << "the case must tell them apart";
      // Computed from the first board only; it also fits the second because the pawns are the
      // same.
      pawn_entry kept = pawn_compute(first);
      const pair once = safety_of(first, mat, kept);
      const pair again = safety_of(first, mat, kept);
      EXPECT_EQ(once.opening, fresh_first.opening);
      EXPECT_EQ(again.opening, fresh_first.opening) << "the kept shelter reused";
      const pair moved = safety_of(second, mat, kept);
      EXPECT_EQ(moved.opening, fresh_second.opening) << (flipped ? "colours exchanged" : "");
      EXPECT_EQ(moved.endgame, fresh_second.endgame) << (flipped ? "colours exchanged" : "");
      // Catches a shelter of the second position left in the entry and taken for the first.
      const pair back = safety_of(first, mat, kept);
      EXPECT_EQ(back.opening, fresh_first.opening) << (flipped ? "colours exchanged" : "");
    }
  }
}

struct attack_case {
  const char* name;
  const char* fen;
  int opening, endgame;
};

// Material entries from the material table; White attacks the castled black king g8 (shelter
// 13).
constexpr attack_case ATTACKS[] = {
    // queen and rook reach f7: n = 2 + 0 + 2 + 0 = 4, weight 12: -(128 * 12 * 10 / 256) = -60
    // and, two heavy pieces, -30; plus the shelter -13 / -1
    {"queen and rook", "6k1/5ppp/8/8/8/8/Q7/5RK1 w - - 0 1", 73, 31},
    // a lone attacking queen: n = 1, no attack term; shelter only
    {"queen alone", "6k1/5ppp/8/8/8/8/Q7/N5K1 w - - 0 1", 13, 1},
    // two rooks, no queen: no shelter; n = 2 stays, weight 8: -(32 * 8 * 10 / 256), -5
    {"two rooks", "6k1/5ppp/8/8/8/8/8/KN3R1R w - - 0 1", 10, 5},
    // two rooks and a knight: n = 3, weight 10: -(64 * 10 * 10 / 256) = -25, -12
    {"two rooks and knight", "6k1/5ppp/8/4N3/8/8/8/K4R1R w - - 0 1", 25, 12},
};

// Flags come from the real material here. The knight on b1 in the two rooks row matters, since two
// rooks without a minor raise no flag against Black.
TEST_F(KingSafetyTest, AttackTermInBothColours) {
  for (const attack_case& c : ATTACKS) {
    SCOPED_TRACE(c.name);
    const pair p = safety_of(from_fen(c.fen));
    EXPECT_EQ(p.opening, c.opening);
    EXPECT_EQ(p.endgame, c.endgame);
    const pair q = safety_of(from_fen(flip_fen(c.fen)));
    EXPECT_EQ(q.opening, -c.opening) << "colours exchanged";
    EXPECT_EQ(q.endgame, -c.endgame) << "colours exchanged";
  }
}

TEST_F(KingSafetyTest, KingWeightScalesShelterAndAttack) {
  struct weight_case {
    int percent, weight;
  };
  constexpr weight_case WEIGHTS[] = {{0, 0}, {50, 128}, {200, 512}};
  for (const weight_case& w : WEIGHTS) {
    set_term_weight(w.percent, TERM_KING);
    for (const attack_case& c : ATTACKS) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w.percent));
      const pair p = safety_of(from_fen(c.fen));
      // Weight 256 is 100 percent and the result truncates: 73 at 50 percent is 73 * 128 / 256 =
      // 36, and at 200 percent 146.
      EXPECT_EQ(p.opening, c.opening * w.weight / 256);
      EXPECT_EQ(p.endgame, c.endgame * w.weight / 256);
    }
  }
}

struct kind_case {
  const char* name;
  const char* fen;
  const char* attacker;  // square name
  colour defender;
  // In these rows 0 means no reach, 1 an empty square or an unguarded pawn, 2 a guarded piece, 3 a
  // rook behind a rook, and 4 a guarded pawn or a line blocked near the king.
  int kind;
};

constexpr kind_case KINDS[] = {
    {"knight to an empty square", "6k1/8/4N3/8/8/8/8/K7 w - - 0 1", "e6", BLACK, 1},
    {"knight to a guarded piece", "k7/8/8/7n/8/6B1/5PKP/8 w - - 0 1", "h5", WHITE, 2},
    {"knight to a guarded pawn", "k7/8/8/7n/8/6P1/5PKP/8 w - - 0 1", "h5", WHITE, 4},
    {"rook to an unguarded pawn", "k4r2/5r2/8/8/8/8/5PPP/6K1 w - - 0 1", "f7", WHITE, 1},
    {"rook behind rook", "k4r2/5r2/8/8/8/8/5PPP/6K1 w - - 0 1", "f8", WHITE, 3},
    {"rook blocked near the king", "k4r2/8/8/8/8/5N2/5PPP/6K1 w - - 0 1", "f8", WHITE, 4},
    {"bishop to a guarded piece", "1b5k/8/8/8/8/6N1/5PKP/8 w - - 0 1", "b8", WHITE, 2},
    {"bishop to a guarded pawn", "1b5k/8/8/8/8/6P1/5PKP/8 w - - 0 1", "b8", WHITE, 4},
    {"rook out of reach", "r5k1/8/8/8/8/8/8/6K1 w - - 0 1", "a8", WHITE, 0},
};

TEST_F(KingSafetyTest, AttackKindsOfSingleAttackers) {
  for (const kind_case& c : KINDS) {
    SCOPED_TRACE(c.name);
    for (int flipped = 0; flipped < 2; ++flipped) {
      const board b = from_fen(flipped ? flip_fen(c.fen) : std::string(c.fen));
      // Exchanging colours mirrors the rank and keeps the file, so e6 becomes e3. The cast is
      // needed because the sum is an int and braces forbid narrowing.
      const std::string name = {
          c.attacker[0], flipped ? static_cast<char>('1' + '8' - c.attacker[1]) : c.attacker[1]};
      const square from = square_parse(name.c_str());
      const colour defender = flipped ? c.defender ^ 1 : c.defender;
      // Guarding is judged by the defender's pawn attacks: f2 beside the king on g1 still counts
      // as unguarded when no pawn covers it.
      const term_support::pawn_attack_sets attacks = term_support::pawn_attacks_of(b);
      EXPECT_EQ(king_attack_kind(b, b.squares[from], from, b.piece_list[defender][0],
                                 attacks.by[defender]),
                c.kind)
          << (flipped ? "colours exchanged" : "");
    }
  }
}

TEST_F(KingSafetyTest, ColourFlipNegatesTheTerm) {
  const auto& fens = term_support::walk_positions();
  ASSERT_GT(fens.size(), 200u);
  int scored = 0;
  for (const std::string& fen : fens) {
    const pair a = safety_of(from_fen(fen));
    const pair b = safety_of(from_fen(flip_fen(fen)));
    EXPECT_EQ(a.opening, -b.opening) << fen;
    EXPECT_EQ(a.endgame, -b.endgame) << fen;
    // Zero equals minus zero, so positions without a score prove nothing; the count makes sure
    // that enough of them carry a real one.
    if (a.opening != 0) ++scored;
  }
  EXPECT_GT(scored, 50);
}

}  // namespace
