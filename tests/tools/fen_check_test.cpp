/*
 * Checks the FEN validator from both sides: positions it must accept, and positions it must refuse
 * with a message that names the cause. The refusal tables pair a FEN with a fragment of the
 * expected message, so the wording may change as long as the fragment stays. Further tests cover
 * castling fields in standard and Chess960 reading, and the filling in of missing move counters.
 */
#include "fen_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FenCheck, AcceptsLegalPositions) {
  // The third position has no move counters at all, so four fields are enough to be valid.
  for (const char* fen : {
           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
           "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
           "4k3/8/8/8/8/8/8/4K2R w K - 12 40",
           "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1",  // the side to move may be in check
       }) {
    std::string reason;
    EXPECT_TRUE(fen_is_valid(fen, reason)) << fen << ": " << reason;
  }
}

TEST(FenCheck, RefusesBrokenPositionsWithAReason) {
  // Each row should break one rule, so that its fragment shows which check refused it. In
  // "4k3/pppppppp/p7/..." the ninth black pawn gives "too many men"; with a knight on d3 and Black
  // to move, White's king on e1 could be taken.
  const struct {
    const char* fen;
    const char* reason;  // part of the message
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "8 ranks"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad character '9'"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 8 squares"},
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad character 'x'"},
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "White has 2 kings"},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", "Black has 0 kings"},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "first or last rank"},
      {"4k3/8/8/8/8/8/pppppppp/p3K3 w - - 0 1", "first or last rank"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "too many men"},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "side to move"},
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "castling right 'K'"},
      {"4k3/8/8/8/8/8/8/4K2R w Z - 0 1", "unknown castling letter"},
      {"4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "en-passant"},
      {"4k3/8/8/8/8/8/8/4K3 w - - x 1", "move counter"},
      {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "not to move is in check"},
      {"4k3/8/8/8/8/3n4/8/4K3 b - - 0 1", "not to move is in check"},
      {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", "not to move is in check"},
      {"4k3/8/8/8/8/8/8/4K3", "fields"},
      {"", "fields"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "8 ranks of 8 squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "more than 8 ranks"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(fen_is_valid(c.fen, reason)) << c.fen;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.fen << " gave: " << reason;
  }
}

// Rook file letters (Shredder-FEN) are read in every mode; KQkq need the king on the e-file and
// the corner rook, unless Chess960 reads them as the outermost rook (X-FEN).
TEST(FenCheck, ChessNineSixtyCastlingFields) {
  // In BBQNNRKR the king stands on g1 between rooks on f1 and h1. HF names both rooks; FH has them
  // in the wrong order, E is a knight's file and G the king's own. In R2RK3 the letter D picks the
  // inner rook, which K or Q could not name.
  const struct {
    const char* fen;
    bool chess960;
    bool valid;
    const char* reason;
  } cases[] = {
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", false, true, ""},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", true, true, ""},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", false, false, "'K'"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w FHfh - 0 1", false, false, "order"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HE - 0 1", false, false, "'E'"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HG - 0 1", false, false, "'G'"},
      {"4k3/8/8/8/8/8/8/R2RK3 w D - 0 1", false, true, ""},
      {"4k3/8/8/8/8/8/4K3/R6R w A - 0 1", false, false, "'A'"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(fen_is_valid(c.fen, reason, c.chess960), c.valid) << c.fen;
    // An empty fragment is found in any string, so for valid rows this line checks nothing.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.fen << " gave: " << reason;
  }
  EXPECT_TRUE(fen_is_chess960("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"));
  EXPECT_FALSE(fen_is_chess960("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_FALSE(fen_is_chess960("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
}

TEST(FenCheck, CompletesMissingCounters) {
  // The two defaults differ: a missing halfmove clock becomes 0 and a missing move number 1. A
  // counter already present is kept, so "7" becomes "7 1".
  EXPECT_EQ(fen_complete("4k3/8/8/8/8/8/8/4K3 w - -"), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(fen_complete("4k3/8/8/8/8/8/8/4K3 b - - 7"), "4k3/8/8/8/8/8/8/4K3 b - - 7 1");
  EXPECT_EQ(fen_complete("4k3/8/8/8/8/8/8/4K3 b - - 7 30"), "4k3/8/8/8/8/8/8/4K3 b - - 7 30");
}

}  // namespace
