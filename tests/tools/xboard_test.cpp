/*
 * Plays whole games between scripted fake engines, one speaking xboard and the other UCI, and
 * checks the game report and the log of moves the xboard side received. The remaining checks call
 * xboard_supports and parse_thinking_line directly, with no engine running.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "board/board.h"
#include "fake_engine.h"
#include "xboard_engine.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing log fails the comparison
// instead of stopping the test.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Removes any file left under that name. Both cases below use the same log, so without this the
// second could read moves from the first; call it before the engine starts.
std::string log_path(const char* name) {
  const std::string path = std::string(VORNAK_BUILD_DIR) + "/xboard_" + name + ".log";
  std::remove(path.c_str());
  return path;
}

TEST(Xboard, PlaysAgainstAUciEngineAndHearsEveryOpponentMove) {
  const struct {
    const char* name;
    bool xboard_white;
    std::vector<std::string> opening;
    std::vector<std::string> white, black;
    // Covers the opening moves of both sides and then the opponent's replies, but not the xboard
    // side's own moves. In the second case that is e2e4 and e7e5, then b8c6 and g8f6.
    const char* heard;  // moves the xboard side was told, one a line
    game_outcome outcome;
  } cases[] = {
      {"xboard black",
       false,
       {},
       {"f2f3", "g2g4"},
       {"e7e5", "d8h4"},
       "f2f3\ng2g4\n",
       game_outcome::black_wins},
      {"xboard white after an opening",
       true,
       {"e2e4", "e7e5"},
       {"d1h5", "f1c4", "h5f7"},
       {"b8c6", "g8f6"},
       "e2e4\ne7e5\nb8c6\ng8f6\n",
       game_outcome::white_wins},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = log_path("heard");
    std::vector<std::string> xb_args = {"--log", log};
    for (const std::string& m : c.xboard_white ? c.white : c.black) xb_args.push_back(m);
    const engine_config xb = fake::xboard_engine("xb", xb_args);
    const engine_config uci = fake::engine("uci", c.xboard_white ? c.black : c.white);
    // The first engine given to settings plays White in game 0, so the order of the two depends on
    // the case.
    match_settings s = c.xboard_white ? fake::settings(xb, uci, START_FEN, c.opening)
                                      : fake::settings(uci, xb, START_FEN, c.opening);
    game_report r = play_game(s, 0);
    EXPECT_EQ(r.record.outcome, c.outcome) << r.record.reason << " " << r.problem;
    EXPECT_EQ(r.record.end, termination::normal);
    EXPECT_EQ(read_file(log), c.heard);
  }
}

TEST(Xboard, ResignsSetsUpFensAndRefusesWhatItCannotDo) {
  match_settings resign = fake::settings(
      fake::engine("uci", {"e2e4"}), fake::xboard_engine("xb", {"--resign-at", "1"}), START_FEN);
  game_report r = play_game(resign, 0);
  EXPECT_EQ(r.record.outcome, game_outcome::white_wins);
  EXPECT_EQ(r.record.reason, "Black resigns");

  // f1f7 stalemates at once, so the UCI side never has to move and its script is empty.
  match_settings fen = fake::settings(fake::xboard_engine("xb", {"f1f7"}), fake::engine("uci", {}),
                                      "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
  r = play_game(fen, 0);
  EXPECT_EQ(r.record.outcome, game_outcome::draw) << r.problem;
  EXPECT_NE(r.record.reason.find("stalemate"), std::string::npos);
  EXPECT_NE(r.record.notes[0].find("+0.15/1"), std::string::npos) << r.record.notes[0];

  // An engine that does not finish its feature list loses the game, and the problem text names
  // what was awaited.
  match_settings mute = fake::settings(fake::engine("uci", {"e2e4"}),
                                       fake::xboard_engine("mute", {"--no-done"}), START_FEN);
  r = play_game(mute, 0);
  EXPECT_EQ(r.record.outcome, game_outcome::white_wins);
  EXPECT_NE(r.problem.find("feature done=1"), std::string::npos) << r.problem;

  // Only whole seconds are accepted: 0.5 and 10.5 are refused, 2 and 10 pass. A node limit is
  // refused outright, a depth limit is not.
  const struct {
    limit_kind kind;
    double move_time;
    double base;
    bool ok;
  } limits[] = {{limit_kind::nodes, 0, 0, false},    {limit_kind::move_time, 0.5, 0, false},
                {limit_kind::move_time, 2, 0, true}, {limit_kind::clock, 0, 10.5, false},
                {limit_kind::clock, 0, 10, true},    {limit_kind::depth, 0, 0, true}};
  for (const auto& l : limits) {
    time_control tc;
    tc.kind = l.kind;
    tc.move_time = l.move_time;
    tc.base = l.base;
    std::string error;
    EXPECT_EQ(xboard_supports(tc, error), l.ok) << static_cast<int>(l.kind) << " " << error;
    EXPECT_EQ(error.empty(), l.ok);
  }
}

// The first number is the depth, the second the score and the fourth the nodes. Two numbers are
// enough for a score, so "3 20" gives depth 3, score 20 and no nodes. Other text leaves the report
// without a score.
TEST(Xboard, ReadsThinkingLines) {
  const struct {
    const char* line;
    bool has_score;
    int depth, score;
    long long nodes;
  } cases[] = {{"9 156 1084 48000 Nf3 Nc6 Bb5", true, 9, 156, 48000},
               {"12 -35 10 1234", true, 12, -35, 1234},
               {"3 20", true, 3, 20, 0},
               {"telluser hello", false, 0, 0, 0},
               {"", false, 0, 0, 0}};
  for (const auto& c : cases) {
    search_report report;
    parse_thinking_line(c.line, report);
    EXPECT_EQ(report.has_score, c.has_score) << c.line;
    EXPECT_EQ(report.depth, c.depth) << c.line;
    EXPECT_EQ(report.score, c.score) << c.line;
    EXPECT_EQ(report.nodes, c.nodes) << c.line;
  }
}

}  // namespace
