/*
 * Tests the packed move format, its text in both castling notations and the parsing of that text.
 * A move holds the target in bits 0 to 5, the origin in bits 6 to 11 and its kind above them, with
 * squares numbered 0 to 63 from a1 to h8. The board numbers its squares differently, with a1 as
 * 68, so move_make, move_from and move_to convert between the two. The expected values are written
 * out as shifts to pin the layout itself.
 */
#include "board/move.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/board_test_util.h"

using namespace board_test;

// In 0xB000 | 52 << 6 | 60, square 52 is e7 (rank index 6 times 8, plus file 4) and 60 is e8. The
// top digits 8, 9, A and B stand for knight, bishop, rook and queen.
TEST(MoveText, WritesLongAlgebraicAndRefusesSmallBuffers) {
  struct {
    move m;
    const char* text;
  } cases[] = {
      {static_cast<move>(0xB000 | 52 << 6 | 60), "e7e8q"},
      {static_cast<move>(0x8000 | 8 << 6 | 0), "a2a1n"},
      {static_cast<move>(0x9000 | 49 << 6 | 56), "b7a8b"},
      {static_cast<move>(0xA000 | 14 << 6 | 7), "g2h1r"},
      {static_cast<move>(MOVE_CASTLE | 4 << 6 | 6), "e1g1"},
      {static_cast<move>(MOVE_EN_PASSANT | 36 << 6 | 43), "e5d6"},
      {static_cast<move>(12 << 6 | 28), "e2e4"},
      {MOVE_NULL, "0000"},
  };
  for (const auto& c : cases) {
    // The filler shows that a four-character move gets its own terminator; without one a stray z
    // would follow.
    char buffer[MOVE_TEXT_SIZE] = "zzzzz";
    EXPECT_TRUE(move_text(c.m, NOTATION_STANDARD, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, c.text);
    char small[5] = "abcd";
    // Five bytes would hold "e2e4" and its terminator, yet they are refused, so the size needed
    // does not depend on the move. A refused buffer is left untouched.
    EXPECT_FALSE(move_text(c.m, NOTATION_STANDARD, small, sizeof small));
    EXPECT_STREQ(small, "abcd");
  }
}

// Parsing looks at the form of the text and a few facts of the board, not at legality: e1c1
// becomes a castle with only the king-side right, and h8h1 parses from an empty square. The same
// e5d6 is en passant only when the board has d6 as its en-passant square.
TEST(MoveParse, ReadsSquaresPromotionsAndSpecialMoves) {
  struct {
    const char* fen;
    const char* text;
    int expected;  // -1: MOVE_NONE
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", MOVE_CASTLE | 4 << 6 | 6},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1c1", MOVE_CASTLE | 4 << 6 | 2},
      {"k7/8/8/8/8/8/8/4R2K w - - 0 1", "e1g1", 4 << 6 | 6},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1f1", 4 << 6 | 5},
      {"4k3/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", -1},
      {"4k3/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 0xB000 | 52 << 6 | 60},
      {"4k3/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", 0x8000 | 52 << 6 | 60},
      {"4k3/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8x", -1},
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "i1a1", -1},
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "a0a1", -1},
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "a1a", -1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", MOVE_EN_PASSANT | 36 << 6 | 43},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", 36 << 6 | 43},
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "h8h1", 63 << 6 | 7},  // nothing on h8: still parsed
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "a1b2junk", -1},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    // The cases use -1 for a refusal, since real encodings are never negative.
    const move expected = c.expected < 0 ? MOVE_NONE : static_cast<move>(c.expected);
    EXPECT_EQ(move_parse(c.text, *b), expected) << c.fen << " " << c.text;
  }
}

// Failure is 0, which cannot be confused with a square: e4 is 4 + 4 + (3 + 4) * 16 = 120 and even
// a1 is 68. Capital file letters and trailing characters are refused.
TEST(MoveParse, SquareParseNeedsExactlyTwoCharacters) {
  struct {
    const char* text;
    square expected;
  } cases[] = {{"a1", A1}, {"h8", H8}, {"e4", 4 + 4 + (3 + 4) * 16},
               {"i1", 0},  {"a9", 0},  {"a", 0},
               {"", 0},    {"a1x", 0}, {"A1", 0},
               {"e0", 0}};
  for (const auto& c : cases) EXPECT_EQ(square_parse(c.text), c.expected) << c.text;
}

TEST(MoveAccessors, FieldsPromotionPieceAndValidity) {
  // Black promotes to a knight on a1 from a2.
  const move knight = static_cast<move>(MOVE_PROMOTE_KNIGHT | 8 << 6 | 0);
  EXPECT_EQ(move_from(knight), sq("a2"));
  EXPECT_EQ(move_to(knight), sq("a1"));
  EXPECT_EQ(knight >> 12, 8);
  // The move does not store the colour; it follows from the target rank. Square 0 lies on the
  // first rank, so the piece is black, while targets from 56 up give a white one.
  EXPECT_EQ(move_promote_piece(knight), BLACK_KNIGHT);
  struct {
    int flags;
    int to;
    piece expected;
  } promotions[] = {{MOVE_PROMOTE_QUEEN, 60, WHITE_QUEEN},
                    {MOVE_PROMOTE_ROOK, 63, WHITE_ROOK},
                    {MOVE_PROMOTE_BISHOP, 3, BLACK_BISHOP},
                    {MOVE_PROMOTE_KNIGHT, 56, WHITE_KNIGHT},
                    {MOVE_PROMOTE_QUEEN, 7, BLACK_QUEEN}};
  for (const auto& p : promotions) {
    EXPECT_EQ(move_promote_piece(static_cast<move>(p.flags | p.to)), p.expected) << p.to;
  }
  // Takes board squares and packs them as 0 to 63: e2 is 12 and e4 is 28.
  EXPECT_EQ(move_make(sq("e2"), sq("e4")), 12 << 6 | 28);
  EXPECT_FALSE(move_is_ok(MOVE_NONE));
  EXPECT_FALSE(move_is_ok(MOVE_NULL));
  // One bit above the sixteen that a move can use.
  EXPECT_FALSE(move_is_ok(0x10000));
  EXPECT_TRUE(move_is_ok(12 << 6 | 28));
  EXPECT_TRUE(move_is_castle(MOVE_CASTLE | 4 << 6 | 6));
  EXPECT_TRUE(move_is_en_passant(MOVE_EN_PASSANT | 36 << 6 | 43));
  EXPECT_TRUE(move_is_promotion(MOVE_PROMOTE_BISHOP | 52 << 6 | 60));
  // En passant also sets bits above the squares, so a non-zero kind alone does not mean promotion.
  EXPECT_FALSE(move_is_promotion(MOVE_EN_PASSANT | 36 << 6 | 43));
}

// The king ends on the c-file or g-file wherever the rook started, and the move stores that
// square. The chess960 text names the rook's square instead, so the writer needs the board or a
// notation taken from it: with the rook on b8, e8c8 becomes e8b8.
TEST(MoveText, CastlingAsTheKingsMoveOrAsTheKingTakingItsRook) {
  struct {
    const char* fen;
    const char* king_from;
    const char* king_to;
    const char* standard;
    const char* chess960;
    bool reads_back;  // the standard text reads as castling (two files, or onto the rook)
  } cases[] = {
      {START_FEN, "e1", "g1", "e1g1", "e1h1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", "e8c8", "e8a8", true},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1", "g1", "g1g1", "g1h1", false},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1", "g1", "f1g1", "f1g1", true},
      {"rk5r/8/8/8/8/8/8/4K3 b ha - 0 1", "b8", "c8", "b8c8", "b8a8", false},
      {"rk5r/8/8/8/8/8/8/4K3 b ha - 0 1", "b8", "g8", "b8g8", "b8h8", false},
      {"1r2k3/8/8/8/8/8/8/4K3 b b - 0 1", "e8", "c8", "e8c8", "e8b8", true},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    // Built directly rather than looked up, so the cases do not depend on the castle being legal
    // or generated.
    const move m = move_make(sq(c.king_from), sq(c.king_to), MOVE_CASTLE);
    char text[MOVE_TEXT_SIZE];
    ASSERT_TRUE(move_text_on(m, *b, false, text, sizeof text));
    EXPECT_STREQ(text, c.standard) << c.fen;
    ASSERT_TRUE(move_text_on(m, *b, true, text, sizeof text));
    EXPECT_STREQ(text, c.chess960) << c.fen;
    // A notation taken from the game writes as its mode says.
    EXPECT_EQ(text_of(m, notation_of(true, *b)), c.chess960) << c.fen;
    EXPECT_EQ(text_of(m, notation_of(false, *b)), c.standard) << c.fen;
    // The king taking its rook reads back as the castle in every position, the king's move only
    // when it crosses two files (f1g1 is also the king's step).
    EXPECT_EQ(move_parse(c.chess960, *b), m) << c.fen << " " << c.chess960;
    EXPECT_EQ(move_parse(c.standard, *b) == m, c.reads_back) << c.fen << " " << c.standard;
  }
  // Moves other than castling are written alike in both notations.
  auto b = from_fen(START_FEN);
  char text[MOVE_TEXT_SIZE];
  ASSERT_TRUE(move_text_on(move_make(sq("g1"), sq("f3")), *b, true, text, sizeof text));
  EXPECT_STREQ(text, "g1f3");
  char small[5];
  // The writer that uses the board keeps the same minimum size as move_text.
  EXPECT_FALSE(move_text_on(move_make(sq("e1"), sq("g1"), MOVE_CASTLE), *b, true, small, 5));
}

// Castling needs the king's own rook on the target square and on the same rank. The stored target
// is still the king's final square: e1d1 onto a rook gives 2, which is c1, and e1h1 gives 6, which
// is g1. An own knight on f1 leaves e1f1 a plain move to 5.
TEST(MoveParse, OnlyTheKingOnItsOwnRookAlongTheRankIsCastling) {
  struct {
    const char* fen;
    const char* text;
    int expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", MOVE_CASTLE | 4 << 6 | 6},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1a1", MOVE_CASTLE | 4 << 6 | 2},
      {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", MOVE_CASTLE | 4 << 6 | 2},
      {"k7/8/8/8/8/8/4R3/4K3 w - - 0 1", "e1e2", 4 << 6 | 12},  // up the file: no castle
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1h1", 4 << 6 | 7},   // an enemy rook: a capture
      {"4k3/8/8/8/8/8/8/4KN1R w K - 0 1", "e1f1", 4 << 6 | 5},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    EXPECT_EQ(move_parse(c.text, *b), static_cast<move>(c.expected)) << c.fen << " " << c.text;
  }
}
