// Pawn structure: rank-set tables, the classification of pawns and the pawn entry.
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <string>

#include "eval/evaluate.h"
#include "eval_fixture.h"
#include "term_support.h"

namespace {

class PawnsTest : public EvalFixture {};

constexpr int FILE_BIT_A = 0x01, FILE_BIT_B = 0x02, FILE_BIT_C = 0x04, FILE_BIT_D = 0x08,
              FILE_BIT_E = 0x10;

int ranks_in(int set) {
  int n = 0;
  for (int i = 0; i < 8; ++i) n += (set >> i) & 1;
  return n;
}

TEST_F(PawnsTest, RankTablesMatchTheirDefinitions) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  for (int r = 0; r < 16; ++r) {
    const bool real = r >= 4 && r <= 11;
    EXPECT_EQ(t.eq[r], real ? 1 << (r - 4) : 0) << r;
    int lt = 0, le = 0, gt = 0, ge = 0;
    for (int q = 4; q <= 11; ++q) {
      const int bit = 1 << (q - 4);
      if (!real) continue;
      if (q < r) lt |= bit;
      if (q <= r) le |= bit;
      if (q > r) gt |= bit;
      if (q >= r) ge |= bit;
    }
    EXPECT_EQ(t.lt[r], lt) << r;
    EXPECT_EQ(t.le[r], le) << r;
    EXPECT_EQ(t.gt[r], gt) << r;
    EXPECT_EQ(t.ge[r], ge) << r;
    auto eq = [](int q) { return q >= 4 && q <= 11 ? 1 << (q - 4) : 0; };
    const int zero_unless_real = real ? -1 : 0;
    EXPECT_EQ(t.next1[r], eq(r + 1) & zero_unless_real) << r;
    EXPECT_EQ(t.next2[r], (eq(r + 1) | eq(r + 2)) & zero_unless_real) << r;
    EXPECT_EQ(t.next3[r], (eq(r + 1) | eq(r + 2) | eq(r + 3)) & zero_unless_real) << r;
    EXPECT_EQ(t.prev1[r], eq(r - 1) & zero_unless_real) << r;
    EXPECT_EQ(t.prev2[r], (eq(r - 1) | eq(r - 2)) & zero_unless_real) << r;
    EXPECT_EQ(t.prev3[r], (eq(r - 1) | eq(r - 2) | eq(r - 3)) & zero_unless_real) << r;
  }
}

TEST_F(PawnsTest, SetTablesMatchTheirDefinitions) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  for (int set = 0; set < 256; ++set) {
    int first = 11, last = 4, rev = 0;
    for (int q = 11; q >= 4; --q)
      if (set & (1 << (q - 4))) first = q;
    for (int q = 4; q <= 11; ++q)
      if (set & (1 << (q - 4))) last = q;
    for (int q = 4; q <= 11; ++q)
      if (set & (1 << (q - 4))) rev |= 1 << ((15 - q) - 4);
    EXPECT_EQ(t.first[set], first) << set;
    EXPECT_EQ(t.last[set], last) << set;
    EXPECT_EQ(t.count[set], ranks_in(set)) << set;
    EXPECT_EQ(t.rev[set], rev) << set;
    EXPECT_EQ(t.rev[t.rev[set]], set) << set;
  }
}

struct structure_case {
  const char* name;
  const char* fen;
  int opening, endgame;
  int connected;  // the part of opening that the pawn structure weight does not scale
  int passed_white, passed_black;
  int flags_white, flags_black;
};

// Values worked out by hand from the pawn rules at full weight.
constexpr structure_case STRUCTURES[] = {
    // isolated, open and passed: -(14 + 7), -(11 + 5)
    {"lone e4", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", -21, -16, 0, FILE_BIT_E, 0, 4, 0},
    // e2 isolated (-14/-11); e3 isolated and open (-21/-16), doubled directly behind (-14/-15)
    {"e2 e3", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -49, -42, 0, FILE_BIT_E, 0, 4, 0},
    // e2 isolated (-14/-11); e4 isolated and open (-21/-16), doubled with a gap (-9/-11)
    {"e2 e4", "4k3/8/8/8/4P3/8/4P3/4K3 w - - 0 1", -44, -38, 0, FILE_BIT_E, 0, 4, 0},
    // d4 confirmed duo: conn 12 -> 4, passed and linked +4/+4; e4 weak but passed: nothing
    {"d4 e4", "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 8, 4, 4, FILE_BIT_D | FILE_BIT_E, 0, 0, 0},
    // a2 isolated (-8/-10); a3 doubled (-8/-13), isolated and open (-12/-15); one file
    {"a2 a3", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", -28, -38, 0, FILE_BIT_A, 0, 4, 0},
    // as above, a3 no longer passed; black b4 isolated and open (-15/-15); no one-file flag
    {"a2 a3 against b4", "4k3/8/8/8/1p6/P7/P7/4K3 w - - 0 1", -13, -23, 0, 0, 0, 0, 0},
    // on the seventh: flag 2, and the one-file flag
    {"e7", "4k3/4P3/8/8/8/8/8/K7 w - - 0 1", -21, -16, 0, FILE_BIT_E, 0, 6, 0},
    // c3 supported (conn 6 -> 2, passed linked +2/+2); d2 backward, open, on its second rank
    // (-18/-15); black e4 isolated and open (-21/-16)
    {"backward d2", "4k3/8/8/8/4p3/2P5/3P4/4K3 w - - 0 1", 7, 3, 2, FILE_BIT_C, 0, 0, 0},
    // b4 confirmed duo (conn 8 -> 3, passed linked +4/+4); c4 weak (0/-4) and a candidate
    // (+10/+20); black d6 isolated and open (-21/-16)
    {"candidate c4", "4k3/8/3p4/8/1PP5/8/8/4K3 w - - 0 1", 38, 36, 3, FILE_BIT_B, 0, 0, 0},
    // d3 weak but covered from e4 (nothing); e4 supported and mobile (conn 12 -> 4), passed
    // and linked +4/+4
    {"d3 covered by e4", "4k3/8/8/8/4P3/3P4/8/4K3 w - - 0 1", 8, 4, 4, FILE_BIT_D | FILE_BIT_E, 0,
     0, 0},
    // c5 takes that cover away: d3 backward and open (-18/-10); e4 loses its support to the
    // mobility test but stays passed and linked +4/+4; black c5 isolated and open (-18/-16)
    {"d3 backward against c5", "4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", 4, 10, 0, FILE_BIT_E, 0, 0,
     0},
    // d2 may step to d4 beside e4, e4 is covered from d2: neither weak; e4 a candidate
    // (+10/+20); black d7 isolated (-14/-11)
    {"d2 and e4 cover each other", "4k3/3p4/8/8/4P3/8/3P4/4K3 w - - 0 1", 24, 31, 0, 0, 0, 0, 0},
    // d5 covered by the two-step of e2 (not weak); e2 backward, open, on its second rank
    // (-18/-15); black d7 isolated (-14/-11)
    {"e2 backward, d5 covered", "4k3/3p4/8/3P4/8/8/4P3/4K3 w - - 0 1", -4, -4, 0, 0, 0, 0, 0},
};

void expect_entry(const pawn_entry& e, const structure_case& c, bool flipped) {
  const int sign = flipped ? -1 : 1;
  EXPECT_EQ(e.opening, sign * c.opening);
  EXPECT_EQ(e.endgame, sign * c.endgame);
  EXPECT_EQ(e.passed_files[flipped ? BLACK : WHITE], c.passed_white);
  EXPECT_EQ(e.passed_files[flipped ? WHITE : BLACK], c.passed_black);
  EXPECT_EQ(e.pawn_flags[flipped ? BLACK : WHITE], c.flags_white);
  EXPECT_EQ(e.pawn_flags[flipped ? WHITE : BLACK], c.flags_black);
}

TEST_F(PawnsTest, WorkedStructuresInBothColours) {
  for (const structure_case& c : STRUCTURES) {
    SCOPED_TRACE(c.name);
    expect_entry(pawn_compute(from_fen(c.fen)), c, false);
    SCOPED_TRACE("colours exchanged");
    expect_entry(pawn_compute(from_fen(flip_fen(c.fen))), c, true);
  }
}

TEST_F(PawnsTest, PawnWeightScalesAllButTheConnectedTerm) {
  struct weight_case {
    int percent;
    int weight;  // in 1/256
  };
  constexpr weight_case WEIGHTS[] = {{0, 0}, {50, 128}, {200, 512}};
  for (const weight_case& w : WEIGHTS) {
    set_pawn_weight(w.percent);
    for (const structure_case& c : STRUCTURES) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w.percent));
      const pawn_entry e = pawn_compute(from_fen(c.fen));
      EXPECT_EQ(e.opening, (c.opening - c.connected) * w.weight / 256 + c.connected);
      EXPECT_EQ(e.endgame, c.endgame * w.weight / 256);
      EXPECT_EQ(e.passed_files[WHITE], c.passed_white);
      EXPECT_EQ(e.pawn_flags[WHITE], c.flags_white);
    }
  }
}

TEST_F(PawnsTest, SquareSafetyCountsGuardsAgainstAttackers) {
  struct safe_case {
    const char* fen;
    colour c;
    int file, rank;  // mailbox file, relative rank index
    bool safe;
  };
  constexpr int FILE_E = 8, RANK_4 = 7, RANK_5 = 8;
  const safe_case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, FILE_E, RANK_4, true},
      {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", WHITE, FILE_E, RANK_4, false},
      {"4k3/8/8/3p4/8/3P4/8/4K3 w - - 0 1", WHITE, FILE_E, RANK_4, true},
      {"4k3/8/8/3p1p2/8/3P4/8/4K3 w - - 0 1", WHITE, FILE_E, RANK_4, false},
      {"4k3/8/8/3p1p2/8/3P1P2/8/4K3 w - - 0 1", WHITE, FILE_E, RANK_4, true},
      // e4 is Black's fifth rank: guarded by d5, attacked by f3
      {"4k3/8/8/3p4/8/5P2/8/4K3 w - - 0 1", BLACK, FILE_E, RANK_5, true},
      {"4k3/8/8/8/8/5P2/8/4K3 w - - 0 1", BLACK, FILE_E, RANK_5, false},
  };
  for (const safe_case& c : cases)
    EXPECT_EQ(pawn_square_safe(from_fen(c.fen), c.c, c.file, c.rank), c.safe) << c.fen;
}

TEST_F(PawnsTest, ColourFlipNegatesTheEntry) {
  const auto& fens = term_support::walk_positions();
  ASSERT_GT(fens.size(), 200u);
  int scored = 0;
  for (const std::string& fen : fens) {
    const pawn_entry a = pawn_compute(from_fen(fen));
    const pawn_entry b = pawn_compute(from_fen(flip_fen(fen)));
    EXPECT_EQ(a.opening, -b.opening) << fen;
    EXPECT_EQ(a.endgame, -b.endgame) << fen;
    for (colour c = WHITE; c <= BLACK; ++c) {
      EXPECT_EQ(a.passed_files[c], b.passed_files[c ^ 1]) << fen;
      EXPECT_EQ(a.pawn_flags[c], b.pawn_flags[c ^ 1]) << fen;
    }
    if (a.opening != 0 || a.endgame != 0) ++scored;
  }
  EXPECT_GT(scored, 100);  // the walk reaches structures that score
}

}  // namespace
