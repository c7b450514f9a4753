#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board_test_util.h"
#include "board/makemove.h"
#include "board/move.h"

using namespace board_test;

namespace {

using texts = std::vector<std::string>;

texts from_square(const move_list& list, const char* origin) {
  texts out;
  for (const std::string& t : texts_of(list)) {
    if (t.compare(0, 2, origin) == 0) out.push_back(t);
  }
  return out;
}

}  // namespace

TEST(MoveGeneration, StartPositionOrder) {
  auto b = from_fen(START_FEN);
  auto list = new_list();
  generate_moves(*list, *b);
  EXPECT_EQ(texts_of(*list), (texts{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3",
                                    "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                    "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"}));
}

TEST(MoveGeneration, PieceStepAndSliderOrder) {
  struct {
    const char* fen;
    const char* origin;
    texts expected;
  } cases[] = {
      // Knight steps -33, -31, -18, -14, +14, +18, +31, +33.
      {"4k3/8/8/8/3N4/8/8/4K3 w - - 0 1",
       "d4",
       {"d4c2", "d4e2", "d4b3", "d4f3", "d4b5", "d4f5", "d4c6", "d4e6"}},
      // Rook steps -16, -1, +1, +16: empty squares outward, then the capture.
      {"4k3/8/8/3p4/8/8/3R4/4K3 w - - 0 1",
       "d2",
       {"d2d1", "d2c2", "d2b2", "d2a2", "d2e2", "d2f2", "d2g2", "d2h2", "d2d3", "d2d4", "d2d5"}},
      // Pawn: capture towards the lower file first, then the push and double push.
      {"4k3/8/8/8/8/2n1n3/3P4/4K3 w - - 0 1", "d2", {"d2c3", "d2e3", "d2d3", "d2d4"}},
      {"4k3/3p4/2N1N3/8/8/8/8/4K3 b - - 0 1", "d7", {"d7c6", "d7e6", "d7d6", "d7d5"}},
      // Promotions: queen, knight, rook, bishop for each target in turn.
      {"r1r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
       "b7",
       {"b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7c8q", "b7c8n", "b7c8r", "b7c8b", "b7b8q", "b7b8n",
        "b7b8r", "b7b8b"}},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    auto list = new_list();
    generate_moves(*list, *b);
    EXPECT_EQ(from_square(*list, c.origin), c.expected) << c.fen;
  }
}

TEST(MoveGeneration, PieceOrderKingQueensRooksBishopsKnightsThenPawns) {
  auto b = from_fen("4k3/8/8/8/8/8/P7/NBRQK3 w - - 0 1");
  auto list = new_list();
  generate_moves(*list, *b);
  texts origins;
  for (const std::string& t : texts_of(*list)) {
    const std::string o = t.substr(0, 2);
    if (origins.empty() || origins.back() != o) origins.push_back(o);
  }
  EXPECT_EQ(origins, (texts{"e1", "d1", "c1", "b1", "a1", "a2"}));
}

TEST(MoveGeneration, CapturesEnPassantCastlesAndQuietStages) {
  auto b = from_fen("4k3/P7/8/8/3p4/4P3/8/4K3 w - - 0 1");
  auto list = new_list();
  generate_captures(*list, *b, false);
  EXPECT_EQ(texts_of(*list), (texts{"e3d4"}));
  list->size = 0;
  generate_captures(*list, *b, true);
  EXPECT_EQ(texts_of(*list), (texts{"e3d4", "a7a8q", "a7a8n", "a7a8r", "a7a8b"}));

  auto ep = from_fen("4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1");
  list->size = 0;
  generate_en_passant(*list, *ep);
  EXPECT_EQ(texts_of(*list), (texts{"e5d6", "c5d6"}));  // higher file first
  auto black_ep = from_fen("4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1");
  list->size = 0;
  generate_en_passant(*list, *black_ep);
  EXPECT_EQ(texts_of(*list), (texts{"f4e3", "d4e3"}));

  struct {
    const char* fen;
    texts castles;
    texts castle_checks;
  } castles[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}, {}},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}, {}},
      {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", {}, {}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", {}, {}},
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", {"e1c1"}, {}},          // f1 attacked
      {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", {"e1g1"}, {}},          // d1 attacked
      {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}, {}},  // b1 may be attacked
      {"5k2/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}, {"e1g1"}},
      {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}, {"e1c1"}},
      {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", {"e1c1"}, {"e1c1"}},  // along the first rank
      {"3k4/3p4/8/8/8/8/8/R3K3 w Q - 0 1", {"e1c1"}, {}},     // the d-file is closed
      {"8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", {"e1c1"}, {}},
  };
  for (const auto& c : castles) {
    auto cb = from_fen(c.fen);
    list->size = 0;
    generate_castles(*list, *cb);
    EXPECT_EQ(texts_of(*list), c.castles) << c.fen;
    const std::string before = fen_of(*cb);
    list->size = 0;
    generate_castle_checks(*list, *cb);
    EXPECT_EQ(texts_of(*list), c.castle_checks) << c.fen;
    EXPECT_EQ(fen_of(*cb), before);
  }

  // Quiet moves: no captures, no promotions, no castles; the pawn on its seventh stays silent.
  auto q = from_fen("4k3/1P6/8/8/8/8/3P4/R3K3 w Q - 0 1");
  list->size = 0;
  generate_quiet_moves(*list, *q);
  EXPECT_EQ(texts_of(*list),
            (texts{"e1d1", "e1f1", "e1e2", "e1f2", "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4",
                   "a1a5", "a1a6", "a1a7", "a1a8", "d2d3", "d2d4"}));
}

TEST(MoveGeneration, QuietChecksDiscoveredBeforeDirect) {
  // The knight on e2 masks the rook on e1; the queen checks directly from several squares.
  auto b = from_fen("4k3/8/8/8/8/8/4N3/Q3R1K1 w - - 0 1");
  auto list = new_list();
  generate_quiet_checks(*list, *b);
  // Knight moves off the file (g1 is taken), then the queen's direct checks in step order.
  EXPECT_EQ(texts_of(*list),
            (texts{"e2c1", "e2c3", "e2g3", "e2d4", "e2f4", "a1a4", "a1a8", "a1e5", "a1h8"}));
  // Pawn checks: a single push, else a double push past an empty square.
  auto pawns = from_fen("8/8/8/8/3k4/8/2P1P3/4K3 w - - 0 1");
  list->size = 0;
  generate_quiet_checks(*list, *pawns);
  EXPECT_EQ(texts_of(*list), (texts{"e2e3", "c2c3"}));
  auto doubles = from_fen("8/8/8/3k4/8/8/2P1P3/4K3 w - - 0 1");
  list->size = 0;
  generate_quiet_checks(*list, *doubles);
  EXPECT_EQ(texts_of(*list), (texts{"e2e4", "c2c4"}));
}

TEST(MoveGeneration, EvasionsKingStepsCapturesAndBlocks) {
  struct {
    const char* fen;
    bool legal;
    texts expected;
  } cases[] = {
      // The step straight away from the rook (e1) is never emitted.
      {"4r2k/8/8/8/8/8/4K3/8 w - - 0 1", true, {"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2f3"}},
      {"4r2k/8/8/8/8/8/4K3/8 w - - 0 1",
       false,
       {"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2e3", "e2f3"}},
      // Double check: king moves only.
      {"4k3/8/8/8/8/3n4/8/r3K2R w K - 0 1", true, {"e1d2", "e1e2"}},
      // Capture by a pawn (with promotions), then by pieces, then blocks nearest the king first.
      {"1r5k/P7/8/8/8/8/8/1K6 w - - 0 1",
       true,
       {"b1a1", "b1c1", "b1a2", "b1c2", "a7b8q", "a7b8n", "a7b8r", "a7b8b"}},
      {"4k3/3R4/8/8/8/8/2N1P3/r3K3 w - - 0 1", true, {"e1d2", "e1f2", "c2a1", "d7d1"}},
      // En passant removes the checking pawn.
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
       true,
       {"c5b4", "c5c4", "c5d4", "c5b5", "c5d5", "c5b6", "c5c6", "c5d6", "e4d3"}},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    check_info info;
    compute_checks(*b, info);
    ASSERT_GT(info.count, 0) << c.fen;
    auto list = new_list();
    list->size = 77;
    generate_evasions(*list, *b, info, c.legal, false);
    EXPECT_EQ(texts_of(*list), c.expected) << c.fen;
  }
}

TEST(MoveGeneration, LegalListsDropPinnedAndSelfCheckingMoves) {
  struct {
    const char* fen;
    const char* absent;
    const char* present;
  } cases[] = {
      {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", "e1d1"},    // pinned knight
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", "e2e8"},    // pinned rook along the pin
      {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1", "e1e2"},     // no castling out of check
      {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "e1f1", "e1d1"},    // king into check
      {"4k3/8/8/r1pP3K/8/8/8/8 w - c6 0 1", "d5c6", "d5d6"},   // en passant exposing the king
      {"5rk1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "e1e2"},     // castling through f1
      {"8/8/2b5/3pP3/4K3/8/8/7k w - d6 0 1", "e5d6", "e4e3"},  // the taken pawn shields
      {"8/8/2b5/3pP3/4K3/8/8/7k w - d6 0 1", "e4d5", "e4f4"},
      // Three checkers (only a set-up position can have them): no step away from any of them.
      {"3r4/6b1/8/8/r2K4/8/8/7k w - - 0 1", "d4c3", "d4c5"},
      {"7k/8/8/4p1p1/5K2/8/7q/8 w - - 0 1", "f4e5", "f4f5"},  // two pawns and a queen
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    auto list = new_list();
    generate_legal_moves(*list, *b);
    const texts got = texts_of(*list);
    EXPECT_TRUE(std::find(got.begin(), got.end(), c.absent) == got.end()) << c.fen;
    EXPECT_TRUE(std::find(got.begin(), got.end(), c.present) != got.end()) << c.fen;
  }
}

TEST(MoveGeneration, PseudoLegalityOfStoredMoves) {
  auto b = from_fen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
  struct {
    int value;
    bool expected;
  } cases[] = {
      {49 << 6 | 57, false},                       // b7b8 without a promotion flag
      {MOVE_PROMOTE_QUEEN | 49 << 6 | 57, true},   // b7b8q
      {MOVE_PROMOTE_QUEEN | 49 << 6 | 56, true},   // b7xa8q
      {MOVE_PROMOTE_QUEEN | 49 << 6 | 58, false},  // nothing on c8
      {MOVE_CASTLE | 4 << 6 | 6, true},            // e1g1
      {4 << 6 | 6, false},                         // e1g1 without the flag
      {MOVE_CASTLE | 4 << 6 | 5, false},           // e1f1 flagged as castling
      {0 << 6 | 56, true},                         // a1xa8
      {0 << 6 | 57, false},                        // a1b8: not a rook line
      {4 << 6 | 12, true},                         // e1e2
      {60 << 6 | 52, false},                       // a black king move, white to move
      {MOVE_NONE, false},
      {MOVE_NULL, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(move_is_pseudo_legal(static_cast<move>(c.value), *b), c.expected) << c.value;
  }
  // Castling is pseudo-legal only when the generator would produce it.
  auto blocked = from_fen("r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1");
  EXPECT_FALSE(move_is_pseudo_legal(MOVE_CASTLE | 4 << 6 | 6, *blocked));
  EXPECT_TRUE(move_is_pseudo_legal(MOVE_CASTLE | 4 << 6 | 2, *blocked));
  EXPECT_TRUE(quiet_move_is_pseudo_legal(MOVE_CASTLE | 4 << 6 | 2, *blocked));
  EXPECT_FALSE(quiet_move_is_pseudo_legal(0 << 6 | 56, *b));  // a capture
  EXPECT_FALSE(quiet_move_is_pseudo_legal(MOVE_PROMOTE_QUEEN | 49 << 6 | 57, *b));
  EXPECT_TRUE(quiet_move_is_pseudo_legal(0 << 6 | 48, *b));  // a1a7
}

TEST(MoveGeneration, SpecialMovesArePseudoLegalExactlyWhenGenerated) {
  const char* fens[] = {
      "r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1",   // short castling blocked
      "r3k2r/8/8/8/8/5n2/8/R3K2R w KQkq - 0 1",  // castling through an attacked square
      "rn2k1nr/1P4P1/8/8/8/8/1p4p1/RN2K1NR b KQkq - 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",  // en passant
      "4k3/8/8/8/2pP4/8/8/4K3 b - d3 0 2",
      "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1",  // push blocked, capture possible
  };
  constexpr move FLAGS[] = {MOVE_CASTLE,          MOVE_PROMOTE_KNIGHT,     MOVE_PROMOTE_BISHOP,
                            MOVE_PROMOTE_ROOK,    MOVE_PROMOTE_QUEEN,      MOVE_EN_PASSANT,
                            MOVE_CASTLE | 0x1000, MOVE_EN_PASSANT | 0x1000};
  int generated = 0;
  for (const char* fen : fens) {
    auto b = from_fen(fen);
    auto list = new_list();
    generate_moves(*list, *b);
    for (move flags : FLAGS) {
      for (int from = 0; from < 64; ++from) {
        for (int to = 0; to < 64; ++to) {
          const move m = static_cast<move>(flags | from << 6 | to);
          const bool expected = move_in_list(*list, m);
          generated += expected ? 1 : 0;
          ASSERT_EQ(move_is_pseudo_legal(m, *b), expected) << fen << " " << m;
          if (move_is_castle(m)) {
            ASSERT_EQ(quiet_move_is_pseudo_legal(m, *b), expected) << fen << " " << m;
          }
        }
      }
    }
  }
  EXPECT_GE(generated, 20);
}

// Chess960 castling (written as the king taking its rook): every square between the king and its
// destination and between the rook and its destination empty but for those two, no square the
// king stands on or crosses attacked, with the castling rook lifted (it may hide one). The
// verdicts agree with another engine's move generator.
TEST(MoveGeneration, Chess960CastlingLegality) {
  struct {
    const char* fen;
    const char* castle;
    bool legal;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", "d1b1", false},
      {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1b1", false},
      {"4k3/8/8/8/8/8/8/1RK5 w B - 0 1", "c1b1", true},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true},
      {"4k3/8/8/8/7b/8/8/1KR5 w C - 0 1", "b1c1", false},
      {"4k3/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", true},
      {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", "b1a1", false},
      {"4k3/8/8/8/8/8/8/RKN5 w A - 0 1", "b1a1", false},
      {"1r2k3/8/8/8/8/8/8/R2K4 w A - 0 1", "d1a1", true},
      {"4k3/8/8/8/8/8/8/R2K3r w A - 0 1", "d1a1", false},
      {"k4r2/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true},
      {"k4r2/8/8/8/8/8/8/5K1R w H - 0 1", "f1h1", false},
      {"rk5r/8/8/8/8/8/8/4K3 b ha - 0 1", "b8a8", true},
      {"rk5r/8/8/8/8/8/8/4K3 b ha - 0 1", "b8h8", true},
      {"rk5r/8/8/1B6/8/8/8/4K3 b ha - 0 1", "b8h8", false},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    auto list = new_list();
    generate_legal_moves(*list, *b);
    bool found = false;
    for (int i = 0; i < list->size; ++i) {
      char text[MOVE_TEXT_SIZE];
      move_text_on(list->moves[i], *b, true, text, sizeof text);
      if (text == std::string(c.castle)) {
        found = true;
        EXPECT_TRUE(move_is_castle(list->moves[i])) << c.fen;
      }
    }
    EXPECT_EQ(found, c.legal) << c.fen << " " << c.castle;
    // The text reads as the castle, which a stored-move test accepts when it is legal.
    const move m = move_parse(c.castle, *b);
    ASSERT_TRUE(move_is_castle(m)) << c.fen;
    EXPECT_TRUE(!c.legal || move_is_pseudo_legal(m, *b)) << c.fen;
  }
}

TEST(MoveGeneration, CheckmateAndStalemate) {
  struct {
    const char* fen;
    bool mate;
  } cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true},   // back-rank mate
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},     // stalemate
      {"R5k1/5pp1/8/8/8/8/8/6K1 b - - 0 1", false},  // h7 is free
      {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1", false},  // no check
      {"4k3/8/8/8/8/3n4/8/r3K2R w K - 0 1", false},  // double check with a king move
      {"7k/8/8/8/8/8/5PPP/1r4K1 w - - 0 1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_checkmate(*from_fen(c.fen)), c.mate) << c.fen;
}

TEST(MoveGeneration, ListsHoldEveryAcceptedPosition) {
  // Fifteen queens and a king, the most men a side may have, spread for mobility.
  const char* fens[] = {"2QQ1Kbk/Q4Qpp/2Q4Q/4Q3/1Q4Q1/3Q4/Q4Q2/2QQ3Q w - - 0 1",
                        "Q4Qbk/3Q2pp/1Q4QQ/4Q3/2Q4Q/Q4Q1Q/3Q4/KQ4Q1 w - - 0 1"};
  // King steps and castles, then fifteen men of at most 27 moves each.
  static_assert(MAX_MOVES >= 8 + 2 + 15 * 27);
  for (const char* fen : fens) {
    auto b = from_fen(fen);
    auto list = new_list();
    generate_moves(*list, *b);
    EXPECT_LE(list->size, MAX_MOVES) << fen;
    EXPECT_GT(list->size, 230) << fen;
    auto legal = new_list();
    generate_legal_moves(*legal, *b);
    EXPECT_LE(legal->size, list->size) << fen;
  }
}

// One pin cache shared by every legality test of a position gives the answers of the uncached
// test, whichever order the moves come in: pinned men moving along and off their line, pins by
// bishops, rooks and queens, a man shielding from a non-slider, en passant off a pinned rank.
TEST(MoveGeneration, CachedLegalityMatchesTheUncachedTest) {
  const char* fens[] = {
      "4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1",          // knight pinned on a diagonal
      "4k3/4r3/8/8/8/4R3/8/4K3 w - - 0 1",          // rook pinned, may move along the file
      "4k3/8/8/q7/8/8/3B4/4K3 w - - 0 1",           // bishop pinned by a queen, may capture it
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",  // pawn pinned on a rank
      "4k3/8/8/KPp4r/8/8/8/8 w - c6 0 2",           // en passant exposes the king
      "4k3/8/8/8/8/5n2/4B3/4K3 w - - 0 1",          // a knight behind pins nothing
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  int illegal = 0;
  int legal = 0;
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    auto b = from_fen(fen);
    auto list = new_list();
    generate_moves(*list, *b);
    std::vector<bool> expected;
    for (int i = 0; i < list->size; ++i) {
      expected.push_back(move_is_legal(list->moves[i], *b));
      (expected.back() ? legal : illegal) += 1;
    }
    pin_cache forward;
    pin_cache_clear(forward);
    for (int i = 0; i < list->size; ++i) {
      EXPECT_EQ(move_is_legal_cached(list->moves[i], *b, forward), expected[i])
          << text_of(list->moves[i]);
    }
    pin_cache backward;
    pin_cache_clear(backward);
    for (int i = list->size - 1; i >= 0; --i) {
      EXPECT_EQ(move_is_legal_cached(list->moves[i], *b, backward), expected[i])
          << text_of(list->moves[i]);
    }
  }
  EXPECT_GT(illegal, 0);
  EXPECT_GT(legal, 0);
}
