/*
 * Checks the rules of play as the referee applies them: which moves game_play accepts, the
 * notation it returns, and when game_verdict ends a game. Each game is set up with game_start and
 * advanced by game_play, which updates the board, the move list and the position keys together;
 * the verdict is then read from that state. Most tests are tables of FEN and moves, so a new case
 * is usually one more row. The last test replays the built-in openings through the same calls.
 */
#include "referee.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "openings.h"

namespace {

// Splits at whitespace. An empty string gives no words, so a case without moves judges its
// starting position.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// One row of the table below: the moves are played from the FEN, and only the position after the
// last one is judged.
struct verdict_case {
  const char* name;
  const char* fen;
  const char* moves;
  game_outcome outcome;
  const char* reason;  // part of the verdict's reason; "" when the game goes on
};

// Several rows sit on either side of a limit. The hundredth-ply mate starts at a clock of 99, so
// the mate must win over the fifty-move draw. From 98, two quiet plies reach 100 and draw, one ply
// reaches 99 and does not, and a pawn move restarts the count. The knight shuffle shows the start
// position at plies 0, 4 and 8, which makes three; without its last ply no position occurs more
// than twice. After e2e3 e7e6 the counting begins anew, giving only plies 6 and 10.
const verdict_case VERDICTS[] = {
    {"fool's mate", START_FEN, "f2f3 e7e5 g2g4 d8h4", game_outcome::black_wins, "Black mates"},
    {"back-rank mate on the hundredth ply", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8",
     game_outcome::white_wins, "White mates"},
    {"stalemate", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1f7", game_outcome::draw, "stalemate"},
    {"bare kings after a capture", "7k/8/8/8/8/8/1r6/K7 w - - 0 1", "a1b2", game_outcome::draw,
     "insufficient material"},
    {"bishops on one colour", "8/8/8/4k3/2b5/8/4B3/4K3 w - - 0 1", "", game_outcome::draw,
     "insufficient material"},
    {"bishops on both colours", "8/8/1b6/4k3/8/8/4B3/4K3 w - - 0 1", "", game_outcome::ongoing, ""},
    {"two knights can still mate", "8/8/8/4k3/8/8/3NN3/4K3 w - - 0 1", "", game_outcome::ongoing,
     ""},
    {"a pawn is enough", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "", game_outcome::ongoing, ""},
    {"fifty moves", "7k/8/8/8/8/8/R7/K7 w - - 98 60", "a2a3 h8g8", game_outcome::draw,
     "fifty-move"},
    {"ninety-nine plies", "7k/8/8/8/8/8/R7/K7 w - - 98 60", "a2a3", game_outcome::ongoing, ""},
    {"pawn move resets the count", "7k/8/8/8/8/8/P7/KR6 w - - 98 60", "a2a3 h8g8",
     game_outcome::ongoing, ""},
    {"threefold repetition", START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8",
     game_outcome::draw, "threefold repetition"},
    {"twofold only", START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", game_outcome::ongoing, ""},
    {"repetition broken by a pawn move", START_FEN,
     "g1f3 g8f6 f3g1 f6g8 e2e3 e7e6 g1f3 g8f6 f3g1 f6g8", game_outcome::ongoing, ""},
};

TEST(Referee, EndsGamesByTheRules) {
  for (const verdict_case& c : VERDICTS) {
    SCOPED_TRACE(c.name);
    game_position game;
    game_start(game, c.fen);
    for (const std::string& m : words(c.moves)) ASSERT_TRUE(game_play(game, m)) << m;
    const verdict v = game_verdict(game);
    EXPECT_EQ(v.outcome, c.outcome) << v.reason;
    // An ongoing game is checked apart because searching for an empty reason succeeds in any text,
    // so a stray reason would go unnoticed.
    if (c.outcome == game_outcome::ongoing) {
      EXPECT_TRUE(v.reason.empty()) << v.reason;
    } else {
      EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
    }
  }
}

TEST(Referee, RefusesIllegalAndMalformedMoves) {
  game_position game;
  game_start(game, START_FEN);
  // In order: a pawn jump too far, a move of the other side, three texts of the wrong length, a
  // null move, castling through its own pieces, a move to its own square, and a move onto its own
  // pawn.
  for (const char* text : {"e2e5", "e7e5", "", "e2", "e2e4x", "0000", "e1g1", "a1a1", "b1d2"}) {
    EXPECT_FALSE(game_play(game, text)) << "'" << text << "'";
  }
  // A refused move must leave the game untouched: no move recorded, one key for the starting
  // position, and the same side to move.
  EXPECT_TRUE(game.moves.empty());
  EXPECT_EQ(game.keys.size(), 1u);
  EXPECT_EQ(game.b.side_to_move, WHITE);
  ASSERT_TRUE(game_play(game, "E2E4"));  // any case
  // The move is stored in lower case whatever was typed, and the position command below repeats
  // the stored form.
  EXPECT_EQ(game.moves.back(), "e2e4");
  EXPECT_EQ(game.b.side_to_move, BLACK);
  EXPECT_EQ(game_uci_position(game), std::string("position fen ") + START_FEN + " moves e2e4");
}

TEST(Referee, WritesStandardAlgebraicNotation) {
  // The queen rows cover disambiguation. To b2, the queen on a1 shares its file with a3 and its
  // rank with c1, so the full square is needed. To a2 only a1 and a3 compete, on one file, so the
  // rank is enough. Only the a3 queen reaches b4, so nothing is added.
  const struct {
    const char* fen;
    const char* move;
    const char* san;
  } cases[] = {
      {START_FEN, "g1f3", "Nf3"},
      {START_FEN, "e2e4", "e4"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "O-O"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8=N"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8Q", "a8=Q+"},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3a2", "Q3a2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a3b4", "Qb4"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4", "Qh4#"},
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", "Kxd2"},
  };
  for (const auto& c : cases) {
    game_position game;
    game_start(game, c.fen);
    const hash_key before = game.b.key;
    std::string san;
    ASSERT_TRUE(game_play(game, c.move, &san)) << c.fen << " " << c.move;
    EXPECT_EQ(san, c.san) << c.fen << " " << c.move;
    // A changed key shows that the move was really made on the board and not only written out.
    EXPECT_NE(game.b.key, before);
  }
}

// A Chess960 game takes castling as the king taking its own rook, as the engines send it, and
// refuses the king's two-file move that a standard game takes.
TEST(Referee, ChessNineSixtyCastlesAsTheKingTakingItsRook) {
  // The castling letters name the rook's file. In the last two rows the king already stands on its
  // castling square, so a move to its own square must not pass for castling.
  const struct {
    const char* fen;
    const char* refused;
    const char* move;
    const char* san;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1h1", "O-O"},
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1g1", "b1a1", "O-O-O"},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8g8", "b8h8", "O-O"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1g1", "g1h1", "O-O"},
      {"4k3/8/8/8/8/8/8/1RK5 w B - 0 1", "c1c1", "c1b1", "O-O-O"},
  };
  for (const auto& c : cases) {
    game_position game;
    game_start(game, c.fen, true);
    EXPECT_FALSE(game_play(game, c.refused)) << c.fen;
    std::string san;
    ASSERT_TRUE(game_play(game, c.move, &san)) << c.fen;
    EXPECT_EQ(san, c.san) << c.fen;
    // The move stays in its king-takes-rook form in the list and in the position command; only the
    // notation turns it into O-O or O-O-O.
    EXPECT_EQ(game.moves.back(), c.move);
    EXPECT_EQ(game_uci_position(game), std::string("position fen ") + c.fen + " moves " + c.move);
  }
  // KQkq of a Chess960 start array are the outermost rooks.
  game_position game;
  // The king stands on g1 between rooks on f1 and h1, so Q means the f-file rook here. The value
  // 15 has four bits set, for the four castling rights.
  game_start(game, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", true);
  EXPECT_EQ(game.b.castle_flags, 15);
}

TEST(Referee, OutcomeTextsAndLosers) {
  EXPECT_STREQ(outcome_text(game_outcome::white_wins), "1-0");
  EXPECT_STREQ(outcome_text(game_outcome::black_wins), "0-1");
  EXPECT_STREQ(outcome_text(game_outcome::draw), "1/2-1/2");
  EXPECT_STREQ(outcome_text(game_outcome::ongoing), "*");
  // The argument is the side that loses, so the result names the other one.
  EXPECT_EQ(loss_for(WHITE), game_outcome::black_wins);
  EXPECT_EQ(loss_for(BLACK), game_outcome::white_wins);
}

TEST(BuiltinOpenings, FiftyOrMoreLegalDistinctLines) {
  const std::vector<opening> openings = builtin_openings();
  EXPECT_GE(openings.size(), 50u);
  // Holds the key of each line's final position. Two lines that reach the same position by
  // different move orders therefore count as a repeat, as the insertion then reports false.
  std::set<hash_key> finals;
  for (const opening& o : openings) {
    game_position game;
    game_start(game, o.fen);
    EXPECT_GE(o.moves.size(), 4u);
    EXPECT_LE(o.moves.size(), 10u);
    for (const std::string& m : o.moves) ASSERT_TRUE(game_play(game, m)) << m;
    EXPECT_EQ(game_verdict(game).outcome, game_outcome::ongoing);
    EXPECT_TRUE(finals.insert(game.b.key).second)
        << "repeated opening ending in move " << o.moves.back();
  }
}

}  // namespace
