/*
 * Plays whole games between scripted engines through play_game and checks the resulting report:
 * outcome, kind of ending, PGN reason and the problem message. Two tables, run through play and
 * check, cover endings by the rules and engine faults. The later tests build their own settings
 * for time limits, colour swaps, Chess960, engines that cannot start and the move limit. The
 * scripts fix the moves, so each game's course can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "fake_engine.h"
#include "match.h"

namespace {

using args = std::vector<std::string>;

// One game and its expected report. The reason and problem texts are matched as fragments, not as
// whole messages.
struct game_case {
  const char* name;
  const char* fen;
  args white, black;  // scripted engine arguments
  game_outcome outcome;
  termination end;
  const char* reason;   // part of the PGN reason
  const char* problem;  // part of the stderr message; "" for a normal end
};

// The move lists are just long enough to reach the ending, so a game that runs on past it would
// end with another result. The fifty-move row starts with the clock at 98: a2a3 makes it 99 and
// h8g8 100. In the threefold row the start position stands at the beginning, after ply 4 and again
// after ply 8.
const game_case RULE_ENDINGS[] = {
    {"mate",
     START_FEN,
     {"f2f3", "g2g4"},
     {"e7e5", "d8h4"},
     game_outcome::black_wins,
     termination::normal,
     "Black mates",
     ""},
    {"stalemate",
     "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1",
     {"f1f7"},
     {},
     game_outcome::draw,
     termination::normal,
     "stalemate",
     ""},
    {"insufficient material",
     "7k/8/8/8/8/8/1r6/K7 w - - 0 1",
     {"a1b2"},
     {},
     game_outcome::draw,
     termination::normal,
     "insufficient material",
     ""},
    {"fifty moves",
     "7k/8/8/8/8/8/R7/K7 w - - 98 60",
     {"a2a3"},
     {"h8g8"},
     game_outcome::draw,
     termination::normal,
     "fifty-move",
     ""},
    {"threefold",
     START_FEN,
     {"g1f3", "f3g1", "g1f3", "f3g1"},
     {"g8f6", "f6g8", "g8f6", "f6g8"},
     game_outcome::draw,
     termination::normal,
     "threefold",
     ""},
};

// A bad move ends as a rules infraction, while an engine that crashes, hangs or never starts ends
// as abandoned. These games are limited by depth and have no clock, so a hang is not a time
// forfeit here.
const game_case FAULTS[] = {
    {"illegal move",
     START_FEN,
     {"e2e5"},
     {},
     game_outcome::black_wins,
     termination::rules_infraction,
     "White makes an illegal move: e2e5",
     "illegal move e2e5"},
    {"wrong side's move",
     START_FEN,
     {"e2e4"},
     {"d2d4"},
     game_outcome::white_wins,
     termination::rules_infraction,
     "Black makes an illegal move: d2d4",
     "(black)"},
    {"no move named",
     START_FEN,
     {"--garbage"},
     {},
     game_outcome::black_wins,
     termination::rules_infraction,
     "illegal move: (none)",
     "(white)"},
    {"crash",
     START_FEN,
     {"--crash-at", "2", "e2e4", "d2d4"},
     {"e7e5"},
     game_outcome::black_wins,
     termination::abandoned,
     "White's engine crashed",
     "crashed"},
    {"hang",
     START_FEN,
     {"e2e4"},
     {"--hang-at", "1"},
     game_outcome::white_wins,
     termination::abandoned,
     "Black stopped answering",
     "hang"},
    {"no handshake",
     START_FEN,
     {"e2e4"},
     {"--no-uciok"},
     game_outcome::white_wins,
     termination::abandoned,
     "Black did not start",
     "uciok"},
};

// Game index 0 gives White to the first engine, so c.white must be passed first.
game_report play(const game_case& c) {
  match_settings s =
      fake::settings(fake::engine("white", c.white), fake::engine("black", c.black), c.fen);
  return play_game(s, 0);
}

void check(const game_case& c, const game_report& r) {
  SCOPED_TRACE(c.name);
  // Faulty games count as well: a fault costs its side the game.
  EXPECT_TRUE(r.counted);
  EXPECT_EQ(r.record.outcome, c.outcome) << r.record.reason;
  EXPECT_EQ(r.record.end, c.end) << r.record.reason;
  EXPECT_NE(r.record.reason.find(c.reason), std::string::npos) << r.record.reason;
  // An empty fragment would match any message, so a normal ending needs its own test that no
  // problem was reported.
  if (*c.problem == '\0') {
    EXPECT_TRUE(r.problem.empty()) << r.problem;
  } else {
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
  }
}

TEST(MatchGame, EndsByTheRulesWithScriptedEngines) {
  for (const game_case& c : RULE_ENDINGS) check(c, play(c));
}

TEST(MatchGame, ScoresFaultsAgainstTheOffender) {
  for (const game_case& c : FAULTS) check(c, play(c));
}

// Unlike the hang in FAULTS, an engine that never answers under a clock loses on time; only the
// problem message tells it from a slow one.
TEST(MatchGame, ScoresTimeLossesAgainstTheSlowSide) {
  // The delay of 0.6 exceeds both limits set below even with the margin of 0.1 added: 0.4 for the
  // clock and 0.3 for the move time.
  const args slow = {"--delay", "0.6", "e2e4", "d2d4"};
  const args hung = {"--hang-at", "1"};
  const struct {
    const char* name;
    limit_kind kind;
    args white, black;
    game_outcome outcome;
    const char* problem;
  } cases[] = {
      {"clock", limit_kind::clock, slow, {"e7e5"}, game_outcome::black_wins, "loses on time"},
      {"move time",
       limit_kind::move_time,
       {"e2e4"},
       slow,
       game_outcome::white_wins,
       "loses on time"},
      {"hang under a clock",
       limit_kind::clock,
       {"e2e4"},
       hung,
       game_outcome::white_wins,
       "did not answer 'stop' either (hang)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    match_settings s =
        fake::settings(fake::engine("a", c.white), fake::engine("b", c.black), START_FEN);
    // Clears the depth limit that fake::settings puts in, leaving only the time limit of the case.
    s.tc = time_control{};
    s.tc.kind = c.kind;
    s.tc.base = 0.3;
    s.tc.move_time = 0.2;
    s.time_margin = 0.1;
    game_report r = play_game(s, 0);
    EXPECT_EQ(r.record.outcome, c.outcome);
    EXPECT_EQ(r.record.end, termination::time_forfeit);
    EXPECT_NE(r.record.reason.find("loses on time"), std::string::npos) << r.record.reason;
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    // Only the slow rows get here: a late engine must not be reported as hung.
    if (std::string(c.problem).find("hang") == std::string::npos) {
      EXPECT_EQ(r.problem.find("hang"), std::string::npos) << r.problem;  // it answered "stop"
    }
  }
}

TEST(MatchGame, OddGamesSwapColoursAndPlayTheOpeningFirst) {
  // Each engine plays the same reply list; the opening's two moves come first.
  match_settings s =
      fake::settings(fake::engine("first", {"f2f3", "g2g4"}),
                     fake::engine("second", {"f2f3", "g2g4"}), START_FEN, {"e2e4", "e7e5"});
  // Both games end as White wins, yet the tally counts from the first engine's side: game 0 is its
  // win, game 1, where it plays Black, its loss.
  for (int index : {0, 1}) {
    game_report r = play_game(s, index);
    EXPECT_EQ(r.white_engine, index % 2);
    EXPECT_EQ(r.record.white, index == 0 ? "first" : "second");
    EXPECT_EQ(r.record.black, index == 0 ? "second" : "first");
    EXPECT_EQ(r.record.round, index + 1);
    // Stops the test before the indexing below could read past a short move list.
    ASSERT_GE(r.record.san.size(), 3u);
    EXPECT_EQ(r.record.san[0], "e4");
    EXPECT_EQ(r.record.san[1], "e5");
    EXPECT_EQ(r.record.san[2], "f3");
    // Black's scripted f2f3 is not its move: black loses whichever engine it is.
    EXPECT_EQ(r.record.outcome, game_outcome::white_wins);
    match_tally t;
    tally_add(t, r);
    EXPECT_EQ(t.wins, index == 0 ? 1 : 0);
    EXPECT_EQ(t.losses, index == 0 ? 0 : 1);
  }
}

// A Chess960 game (an opening with Shredder-FEN castling, or any with the setting) tells both
// engines and takes their castles as the king taking its rook; a standard game tells them nothing.
TEST(MatchGame, ChessNineSixtyGamesSetTheOptionAndCastleAsTheKingTakingItsRook) {
  // The scripted engine plays its moves only if it was sent this option; otherwise it answers
  // 0000, which the game reports as an illegal move.
  const std::vector<std::string> needs = {"--needs", "name UCI_Chess960 value true"};
  auto scripted = [&](const char* name, std::vector<std::string> moves) {
    std::vector<std::string> args = needs;
    args.insert(args.end(), moves.begin(), moves.end());
    return fake::engine(name, args);
  };
  // Row one turns Chess960 on through its HAha field alone; Black's list then runs out after
  // castling, hence 0000 on its second turn. In row two the setting does it, so e1h1 castles but
  // e8g8 is refused. In row three neither applies: White never gets the option and answers 0000,
  // though e1g1 would be legal.
  const struct {
    const char* fen;
    bool setting;
    bool chess960;  // the game is played as Chess960
    std::vector<std::string> white, black;
    std::vector<std::string> san;
    const char* reason;
  } cases[] = {
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1",
       false,
       true,
       {"b1a1", "h1h2"},
       {"b8a8"},
       {"O-O-O", "O-O-O", "Rh2"},
       "Black makes an illegal move: 0000"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
       true,
       true,
       {"e1h1"},
       {"e8g8"},
       {"O-O"},
       "Black makes an illegal move: e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
       false,
       false,
       {"e1g1"},
       {},
       {},
       "White makes an illegal move: 0000"},
  };
  for (const auto& c : cases) {
    match_settings s =
        fake::settings(scripted("white", c.white), scripted("black", c.black), c.fen);
    s.chess960 = c.setting;
    const game_report r = play_game(s, 0);
    EXPECT_EQ(r.record.san, c.san) << c.fen;
    EXPECT_EQ(r.record.reason, c.reason) << c.fen;
    EXPECT_EQ(r.record.variant, c.chess960 ? "Chess960" : "") << c.fen;
  }
}

// One engine that cannot start loses to the one that can, and the game counts. If neither starts
// there is no offender to score against, so the game is left out of the tally.
TEST(MatchGame, EnginesThatCannotStart) {
  engine_config ghost;
  ghost.name = "ghost";
  ghost.argv = {"/nonexistent/engine"};
  match_settings one = fake::settings(fake::engine("ok", {"e2e4"}), ghost, START_FEN);
  game_report r = play_game(one, 0);
  EXPECT_TRUE(r.counted);
  EXPECT_EQ(r.record.outcome, game_outcome::white_wins);
  EXPECT_NE(r.problem.find("ghost"), std::string::npos) << r.problem;
  std::string error;
  // The probe finds the same fault without playing a game, and its error must carry both the
  // engine's name and the system's own message.
  EXPECT_FALSE(probe_engines(one, error));
  EXPECT_NE(error.find("ghost"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  match_settings none = fake::settings(ghost, ghost, START_FEN);
  r = play_game(none, 0);
  EXPECT_FALSE(r.counted);
  match_tally t;
  tally_add(t, r);
  EXPECT_EQ(tally_games(t), 0);
}

TEST(MatchGame, MoveLimitAdjudicatesADraw) {
  match_settings s = fake::settings(fake::engine("a", {"g1f3", "f3g1"}),
                                    fake::engine("b", {"g8f6", "f6g8"}), START_FEN);
  // The scripts hold four plies, so the limit stops the game after g1f3, g8f6 and f3g1, before a
  // list runs out or a position could occur three times.
  s.max_plies = 3;
  game_report r = play_game(s, 0);
  EXPECT_EQ(r.record.outcome, game_outcome::draw);
  EXPECT_EQ(r.record.end, termination::adjudication);
  EXPECT_EQ(r.record.san.size(), 3u);
}

}  // namespace
