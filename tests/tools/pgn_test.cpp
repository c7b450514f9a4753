/*
 * Checks the PGN text that pgn_text makes from a game_record: tag pairs, move numbering, notes in
 * braces, the closing reason and result, and line wrapping. The first test takes its record from
 * play_game with two scripted engines, so it also covers what a played game puts into the record;
 * the others fill in the fields by hand. Nearly all checks search for substrings, so the order of
 * tags matters only where one searched part spans several lines.
 */
#include "pgn.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "fake_engine.h"

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Pgn, GameFromTheStartWithTagsMovesAndReason) {
  // Each script holds only its own side's moves. Interleaved they give f2f3 e7e5 g2g4 d8h4, hence
  // four plies and a mate by Black.
  match_settings s = fake::settings(fake::engine("Alpha", {"f2f3", "g2g4"}),
                                    fake::engine("Beta", {"e7e5", "d8h4"}), START_FEN);
  s.event = "Test \"quoted\" event";
  const std::string pgn = pgn_text(play_game(s, 0).record);
  for (const char* part :
       {"[Event \"Test \\\"quoted\\\" event\"]\n", "[Round \"1\"]\n", "[White \"Alpha\"]\n",
        "[Black \"Beta\"]\n", "[Result \"0-1\"]\n", "[PlyCount \"4\"]\n",
        "[Termination \"normal\"]\n", "[TimeControl \"-\"]\n", "1. f3 {", "e5 {", "2. g4 {",
        " Qh4#", "{Black mates} 0-1\n"}) {
    EXPECT_TRUE(has(pgn, part)) << "missing " << part << " in\n" << pgn;
  }
  // The searched part stops before the closing bracket, so a FEN tag with any value fails the
  // check.
  EXPECT_FALSE(has(pgn, "[FEN")) << pgn;
  EXPECT_TRUE(has(pgn, "+0.10/3")) << pgn;  // the scripted engine's first score and depth
}

TEST(Pgn, SetUpPositionWithBlackToMove) {
  game_record g;
  g.white = "Wanda";
  g.black = "Boris";
  // Black moves first at move number 12, so the text must open with "12..." and White's reply must
  // carry 13.
  g.start_fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 12";
  g.san = {"Kd7", "e4", "Ke6"};
  // The notes run parallel to the moves; an empty one must leave no braces behind.
  g.notes = {"", "+1.00/5 0.10s", ""};
  g.outcome = game_outcome::white_wins;
  g.reason = "Black loses on time";
  g.end = termination::time_forfeit;
  g.time_control = "10+0.1";
  const std::string pgn = pgn_text(g);
  for (const char* part :
       {"[SetUp \"1\"]\n", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 12\"]\n",
        "[Termination \"time forfeit\"]\n", "[TimeControl \"10+0.1\"]\n", "[Result \"1-0\"]\n",
        "12... Kd7 13. e4 {+1.00/5 0.10s} Ke6 {Black loses on time} 1-0\n"}) {
    EXPECT_TRUE(has(pgn, part)) << "missing " << part << " in\n" << pgn;
  }
}

// A Chess960 game names its variant and its start, the standard array's included.
TEST(Pgn, ChessNineSixtyGameCarriesVariantAndFen) {
  for (const char* fen : {START_FEN, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"}) {
    game_record g;
    g.start_fen = fen;
    g.variant = "Chess960";
    g.san = {"e4"};
    g.notes = {""};
    const std::string pgn = pgn_text(g);
    // The outcome is left at its default, which prints as "*". One part across three lines also
    // fixes the order of these tags.
    EXPECT_TRUE(has(pgn, "[Result \"*\"]\n[Variant \"Chess960\"]\n[SetUp \"1\"]\n")) << pgn;
    EXPECT_TRUE(has(pgn, std::string("[FEN \"") + fen + "\"]\n")) << pgn;
  }
}

TEST(Pgn, LongMoveTextIsWrapped) {
  game_record g;
  g.start_fen = START_FEN;
  g.outcome = game_outcome::draw;
  // Forty plies make twenty numbered moves. The notes stay empty, so the writer must cope with
  // fewer notes than moves, and it takes the move text as given, legal or not.
  for (int i = 0; i < 40; ++i) g.san.push_back(i % 2 ? "Nf6" : "Nf3");
  const std::string pgn = pgn_text(g);
  // The blank line ends the tags; adding 2 skips both line feeds, so only the move text is
  // measured.
  std::size_t start = pgn.find("\n\n") + 2, longest = 0;
  while (start < pgn.size()) {
    std::size_t end = pgn.find('\n', start);
    if (end == std::string::npos) end = pgn.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  EXPECT_LE(longest, 80u);
  EXPECT_TRUE(has(pgn, "20. Nf3 Nf6")) << pgn;
  EXPECT_TRUE(has(pgn, "1. Nf3 Nf6 2. Nf3")) << pgn;
  // The result has seven characters and the two line feeds make nine.
  EXPECT_EQ(pgn.substr(pgn.size() - 9), "1/2-1/2\n\n") << pgn;
  EXPECT_STREQ(termination_text(termination::rules_infraction), "rules infraction");
  EXPECT_STREQ(termination_text(termination::abandoned), "abandoned");
  EXPECT_STREQ(termination_text(termination::adjudication), "adjudication");
}

}  // namespace
