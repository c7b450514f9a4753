// Passed pawns: the bonus formula, the square rule, free passers, the weight and colour symmetry.
#include "eval/passers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/move.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval_fixture.h"
#include "term_support.h"

namespace {

class PassersTest : public EvalFixture {
 protected:
  struct pair {
    int opening, endgame;
  };
  static pair passers_of(const board& b) {
    pair p{0, 0};
    score_passed_pawns(b, pawn_compute(b), p.opening, p.endgame);
    return p;
  }
};

constexpr int OPENING_MIN[8] = {10, 9, 8, 8, 8, 8, 9, 10};
constexpr int OPENING_MAX[8] = {70, 66, 61, 61, 61, 61, 66, 70};
constexpr int RANK_FACTOR[8] = {0, 0, 0, 26, 77, 154, 256, 0};
constexpr int UNSTOPPABLE = 800, FREE = 60, NOT_FREE = 0;

int name_distance(const char* a, const char* b) {
  const int files = std::abs(a[0] - b[0]);
  const int ranks = std::abs(a[1] - b[1]);
  return files > ranks ? files : ranks;
}

struct passer_case {
  const char* name;
  const char* fen;
  const char* pawn;        // the one white passer scored
  const char* own_king;    // White's king
  const char* enemy_king;  // Black's king
  int bonus;               // 800, 60 or 0 on top of the endgame range of 120
  int extra;               // a tenth of a winning advance, added to both stages
};

constexpr passer_case PASSERS[] = {
    {"a7 unstoppable", "7k/P7/8/8/8/8/8/2K5 w - - 0 1", "a7", "c1", "h8", UNSTOPPABLE, 0},
    {"a7 unstoppable, Black to move", "7k/P7/8/8/8/8/8/2K5 b - - 0 1", "a7", "c1", "h8",
     UNSTOPPABLE, 0},
    {"a7 caught by the king", "8/Pk6/8/8/8/8/8/2K5 b - - 0 1", "a7", "c1", "b7", NOT_FREE, 0},
    {"a7 with a6 behind it", "7k/P7/P7/8/8/8/8/2K5 w - - 0 1", "a7", "c1", "h8", UNSTOPPABLE, 0},
    {"rook pawn with its king in front", "7k/K7/P7/8/8/8/8/8 w - - 0 1", "a6", "a7", "h8", NOT_FREE,
     0},
    {"d7 escorted by its king", "8/2KPk3/8/8/8/8/8/8 w - - 0 1", "d7", "c7", "e7", UNSTOPPABLE, 0},
    {"e5 free against a knight", "k7/8/8/4P3/8/8/8/K6n w - - 0 1", "e5", "a1", "a8", FREE, 0},
    {"e5 advance loses the pawn", "k3r3/8/8/4P3/8/8/8/K7 w - - 0 1", "e5", "a1", "a8", NOT_FREE, 0},
    // promotion onto an unguarded e8 gains 940: +60 and 94 in both stages
    {"e7 promotes freely", "k7/4P3/8/8/8/8/8/K6n w - - 0 1", "e7", "a1", "a8", FREE, 94},
    // the same promotion by a pawn that shields its king from the d8 bishop: +60 only
    {"e7 promotes, shielding its king", "k2b4/4P3/8/8/7K/8/8/8 w - - 0 1", "e7", "h4", "a8", FREE,
     0},
};

struct terms {
  int opening, endgame;
};

// The passer formula: opening by rank within the file's range; endgame 20 plus the rank share
// of 120 + bonus + 20 x enemy king distance - 5 x own king distance to the square in front.
terms expected_terms(const passer_case& c) {
  const int file = c.pawn[0] - 'a';
  const int factor = RANK_FACTOR[c.pawn[1] - '1'];
  const std::string front = {c.pawn[0], static_cast<char>(c.pawn[1] + 1)};
  terms t;
  t.opening = OPENING_MIN[file] + ((OPENING_MAX[file] - OPENING_MIN[file]) * factor + 128) / 256;
  const int v = 120 + c.bonus + 20 * name_distance(c.enemy_king, front.c_str()) -
                5 * name_distance(c.own_king, front.c_str());
  t.endgame = 20 + (v > 0 ? (factor * v + 128) / 256 : 0) + c.extra;
  t.opening += c.extra;
  return t;
}

TEST_F(PassersTest, PasserFormulaInBothColours) {
  for (const passer_case& c : PASSERS) {
    SCOPED_TRACE(c.name);
    const terms t = expected_terms(c);
    const pair p = passers_of(from_fen(c.fen));
    EXPECT_EQ(p.opening, t.opening);
    EXPECT_EQ(p.endgame, t.endgame);
    const pair q = passers_of(from_fen(flip_fen(c.fen)));
    EXPECT_EQ(q.opening, -t.opening) << "colours exchanged";
    EXPECT_EQ(q.endgame, -t.endgame) << "colours exchanged";
  }
}

TEST_F(PassersTest, UnstoppableA7MatchesTheWorkedFormula) {
  // 20 + (256 x (920 + 20 x 7 - 5 x 7) + 128) / 256 with both kings seven squares from a8.
  const pair p = passers_of(from_fen(PASSERS[0].fen));
  EXPECT_EQ(p.endgame, 20 + (256 * (920 + 20 * 7 - 5 * 7) + 128) / 256);
  EXPECT_EQ(p.opening, 70);
}

TEST_F(PassersTest, PassedPawnWeightScalesTheWholeTerm) {
  struct weight_case {
    int percent, weight;
  };
  constexpr weight_case WEIGHTS[] = {{0, 0}, {50, 128}, {200, 512}};
  for (const weight_case& w : WEIGHTS) {
    set_term_weight(w.percent, TERM_PASSER);
    for (const passer_case& c : PASSERS) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w.percent));
      const terms t = expected_terms(c);
      const pair p = passers_of(from_fen(c.fen));
      EXPECT_EQ(p.opening, t.opening * w.weight / 256);
      EXPECT_EQ(p.endgame, t.endgame * w.weight / 256);
    }
  }
}

struct square_rule_case {
  const char* name;
  const char* fen;
  const char* pawn;
  colour c;
  bool unstoppable;
};

constexpr square_rule_case SQUARE_RULE[] = {
    // e2 counts as e3: five steps against a king six away
    {"second rank, White to move", "8/8/8/8/8/8/k3P3/4K3 w - - 0 1", "e2", WHITE, true},
    {"second rank, Black to move", "8/8/8/8/8/8/k3P3/4K3 b - - 0 1", "e2", WHITE, false},
    {"third rank, White to move", "8/8/8/8/8/4P3/k7/4K3 w - - 0 1", "e3", WHITE, true},
    {"king far enough", "8/8/8/8/1k6/8/4P3/4K3 w - - 0 1", "e2", WHITE, false},
    {"own king in the way", "4K3/8/8/8/8/8/4P3/k7 w - - 0 1", "e2", WHITE, false},
    {"black pawn on its second rank", "4k3/K3p3/8/8/8/8/8/8 b - - 0 1", "e7", BLACK, true},
    {"black pawn, White to move", "4k3/K3p3/8/8/8/8/8/8 w - - 0 1", "e7", BLACK, false},
};

TEST_F(PassersTest, SquareRule) {
  for (const square_rule_case& c : SQUARE_RULE) {
    const board b = from_fen(c.fen);
    EXPECT_EQ(passer_unstoppable(b, square_parse(c.pawn), c.c), c.unstoppable) << c.name;
  }
}

struct free_case {
  const char* name;
  const char* fen;
  const char* pawn;
  bool free;
  int added;  // to both accumulators
};

constexpr free_case FREE_PASSERS[] = {
    {"nothing bears on e6", "k7/8/8/4P3/8/8/8/K6n w - - 0 1", "e5", true, 0},
    {"rook takes on e6", "k3r3/8/8/4P3/8/8/8/K7 w - - 0 1", "e5", false, 0},
    {"front square taken", "k3r3/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", false, 0},
    // promotion onto an unguarded square: the exchange gains 940, a tenth of it is added
    {"free promotion", "k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", true, 94},
    // the same pawn shields its king from the d8 bishop: free, nothing added
    {"promotion of a pinned pawn", "k2b4/4P3/8/8/7K/8/8/8 w - - 0 1", "e7", true, 0},
};

TEST_F(PassersTest, FreePassers) {
  for (const free_case& c : FREE_PASSERS) {
    SCOPED_TRACE(c.name);
    for (int flipped = 0; flipped < 2; ++flipped) {
      const board b = from_fen(flipped ? flip_fen(c.fen) : std::string(c.fen));
      const std::string name = {c.pawn[0],
                                flipped ? static_cast<char>('1' + '8' - c.pawn[1]) : c.pawn[1]};
      int opening = 7, endgame = -7;
      EXPECT_EQ(
          passer_is_free(b, square_parse(name.c_str()), flipped ? BLACK : WHITE, opening, endgame),
          c.free);
      EXPECT_EQ(opening, 7 + c.added);
      EXPECT_EQ(endgame, -7 + c.added);
    }
  }
}

TEST_F(PassersTest, ColourFlipNegatesTheTerm) {
  const auto& fens = term_support::walk_positions();
  ASSERT_GT(fens.size(), 200u);
  int scored = 0;
  for (const std::string& fen : fens) {
    const pair a = passers_of(from_fen(fen));
    const pair b = passers_of(from_fen(flip_fen(fen)));
    EXPECT_EQ(a.opening, -b.opening) << fen;
    EXPECT_EQ(a.endgame, -b.endgame) << fen;
    if (a.endgame != 0) ++scored;
  }
  EXPECT_GT(scored, 20);
}

}  // namespace
