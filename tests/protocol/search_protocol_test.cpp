// Searching as an interface sees it: "go" and its keywords, "stop", "ponderhit", "isready" and
// "quit" during a search, and the info and bestmove lines, on build/vornak through pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/types.h"
#include "support/engine_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Group 1 is the line number, 2 the depth, 3 and 4 the kind and value of the score, 5 the bound
// and 6 the first move of the variation. The tests read these by index, so a new capturing group
// in front of one shifts them. The whole line has to match, so a field added at the end of the
// line makes it fail.
const std::regex PV_LINE(
    "info multipv (\\d+) depth (\\d+) seldepth \\d+ score (cp|mate) (-?\\d+)( lowerbound| "
    "upperbound)? time \\d+ nodes \\d+ tbhits \\d+ pv ([a-h][1-8][a-h][1-8][nbrq]?)( "
    "[a-h][1-8][a-h][1-8][nbrq]?)*");
// The "nps" field sets this closing line of an iteration apart from the "info multipv" lines, and
// the "seldepth" field from the bare "info depth N" that opens one.
const std::regex DEPTH_END(
    "info depth (\\d+) seldepth \\d+ time \\d+ nodes \\d+ nps \\d+ tbhits \\d+");
// Here "cpuload" follows "nps" directly. The periodic lines with "currline" have "tbhits" between
// the two, so they do not match and are not taken for the final statistics.
const std::regex FINAL_STATS("info time \\d+ nodes (\\d+) nps \\d+ cpuload \\d+");
const std::regex HASHFULL("info hashfull \\d+");
// Demands a ponder move after the best move, while BESTMOVE below leaves it optional and takes any
// token as the move, "0000" included.
const std::regex BESTMOVE_PONDER(
    "bestmove ([a-h][1-8][a-h][1-8][nbrq]?) ponder [a-h][1-8][a-h][1-8][nbrq]?");
const std::regex BESTMOVE("bestmove (\\S+)( ponder \\S+)?");

// Measured on a steady clock, so a change of the system time during a test cannot shorten or
// stretch the result.
double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// An engine with the usual set-up sent.
struct session {
  engine_process engine;
  // The options in `setup` go out before "isready", and the constructor returns after waiting for
  // "readyok", so a test's first "position" follows the whole set-up.
  session(const std::vector<std::string>& setup = {}) {
    EXPECT_TRUE(engine.started());
    engine.send("uci");
    engine.read_until("uciok");
    // A book could answer a known opening position without a search, and the info lines the tests
    // examine would be missing.
    engine.send("setoption name OwnBook value false");
    for (const std::string& line : setup) engine.send(line);
    engine.send("isready");
    engine.read_until("readyok");
  }
  // The wait can run out, so the last line need not be a bestmove; callers check that with
  // ends_with_bestmove() before they use back().
  std::vector<std::string> until_bestmove(double timeout = 30.0) {
    return engine.read_until("bestmove", timeout);
  }
};

bool ends_with_bestmove(const std::vector<std::string>& lines) {
  // rfind() with position 0 tests the prefix alone. An empty list gives false before back() is
  // reached, so an ASSERT on this function also guards later uses of back().
  return !lines.empty() && lines.back().rfind("bestmove", 0) == 0;
}

int last_depth(const std::vector<std::string>& lines) {
  // Stays -1 when no iteration was completed; otherwise each matching line overwrites it, which
  // leaves the depth of the last one completed.
  int depth = -1;
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_match(line, m, DEPTH_END)) depth = std::stoi(m[1]);
  return depth;
}

// Every line in its format; nodes per second from the elapsed time whenever it is above 0, also
// in the first second.
TEST(SearchProtocol, DepthSearchPrintsEveryLineInItsFormat) {
  session s;
  s.engine.send("position startpos moves e2e4");
  s.engine.send("go depth 8");
  const std::vector<std::string> lines = s.until_bestmove();
  ASSERT_TRUE(ends_with_bestmove(lines));
  int started = 0, pv_lines = 0, ended = 0;
  for (const std::string& line : lines) {
    // Both the opening and the closing line of an iteration begin with "info depth "; the missing
    // "seldepth" picks out the opening one. The third such line must read exactly "info depth 3",
    // so a skipped or repeated depth fails.
    if (line.rfind("info depth ", 0) == 0 && line.find("seldepth") == std::string::npos) {
      ++started;
      EXPECT_EQ(line, "info depth " + std::to_string(started)) << "iterations count up from 1";
    }
    if (line.rfind("info multipv", 0) == 0) {
      ++pv_lines;
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, PV_LINE)) << line;
      if (m[5].matched) {
        // The left side is everything after " pv ", the right side the first move alone. They are
        // equal for "pv e7e5" and differ for "pv e7e5 g1f3".
        EXPECT_EQ(line.substr(line.find(" pv ") + 4), std::string(m[6]))
            << "a bound shows only its first move: " << line;
      }
    }
    if (std::regex_match(line, DEPTH_END)) ++ended;
  }
  EXPECT_EQ(started, 8);
  EXPECT_EQ(ended, 8);
  // A lower bound only, since one iteration may report its line more than once, for instance with
  // a bound first.
  EXPECT_GE(pv_lines, 8);
  // The depth part is a non-capturing group, so time, nodes and nps are groups 1 to 3 both in the
  // closing line of an iteration and in the final statistics.
  const std::regex figures(
      "info (?:depth \\d+ seldepth \\d+ )?time (\\d+) nodes (\\d+) nps (\\d+) .*");
  int timed = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, figures)) continue;
    const double ms = std::stod(m[1]), nodes = std::stod(m[2]), nps = std::stod(m[3]);
    if (ms < 2) continue;  // the printed time is rounded to the millisecond
    ++timed;
    // The true time lies within a millisecond of the printed one. With 100 ms, 50000 nodes and
    // 500000 nps the two checks give 49500 <= 50000 <= 50500.
    EXPECT_LE(nps * (ms - 1) / 1000, nodes) << line;
    EXPECT_GE(nps * (ms + 1) / 1000, nodes) << line;
  }
  EXPECT_GT(timed, 0) << "a depth-8 search takes some milliseconds";
  // size() is unsigned, so with fewer than three lines the index size() - 3 below would wrap
  // around.
  ASSERT_GE(lines.size(), 3u);
  // The end of a search has a fixed order: final statistics, hash usage, bestmove. They are
  // therefore addressed by their distance from the end.
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 3], FINAL_STATS)) << lines[lines.size() - 3];
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], HASHFULL)) << lines[lines.size() - 2];
  EXPECT_TRUE(std::regex_match(lines.back(), BESTMOVE_PONDER)) << lines.back();
  s.engine.send("quit");
  EXPECT_EQ(s.engine.wait(), 0);
}

// Limits are checked from both sides: the search must use what it was given and must also stop
// soon after it.
TEST(SearchProtocol, TimeAndNodeLimits) {
  {
    session s;
    s.engine.send("position startpos");
    // Taken before "go" is sent, so the time through the pipes counts as well and can only make
    // `elapsed` longer than the search itself.
    const auto start = clock_type::now();
    s.engine.send("go movetime 500");
    const std::vector<std::string> lines = s.until_bestmove(10.0);
    const double elapsed = seconds_since(start);
    ASSERT_TRUE(ends_with_bestmove(lines));
    EXPECT_GE(elapsed, 0.45) << "movetime 500 uses its half second";
    EXPECT_LT(elapsed, 3.0) << "movetime 500 answers in about half a second";
  }
  // The limit is raised to 1000. It ends the first iteration too once that has a move: among
  // promotions the quiescence search of depth 1 alone runs into millions of nodes.
  const struct {
    const char* position;
    long long most;
  } node_cases[] = {
      {"position startpos", 60000},
      {"position fen 7k/PPPPPP2/8/8/8/8/2pppppp/K7 w - - 0 1", 200000},
  };
  for (const auto& c : node_cases) {
    session s;
    s.engine.send(c.position);
    // Ten is far below the floor of 1000, so the checks below see the raised limit and not the one
    // asked for.
    s.engine.send("go nodes 10");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines)) << c.position;
    std::smatch m;
    // Remains -1 without a final statistics line, which then fails the lower bound as well.
    long long nodes = -1;
    for (const std::string& line : lines)
      if (std::regex_match(line, m, FINAL_STATS)) nodes = std::stoll(m[1]);
    EXPECT_GE(nodes, 1000) << c.position;
    EXPECT_LT(nodes, c.most) << c.position << ": the search stops soon after 1000 nodes";
    // Even when the limit falls within the first iteration, a real move has to be there to play.
    EXPECT_NE(lines.back(), "bestmove 0000") << c.position;
  }
}

// "UCI_ShowWDL": every score carries " wdl W D L" (per mille, summing to 1000), certain for mates
// and a root without moves; off, no score carries one.
TEST(SearchProtocol, ShowWdlFollowsEveryScore) {
  // Group 4 is the whole " wdl W D L" part with its leading space, and 5 to 7 are its shares.
  // Shares in another format leave group 4 unmatched, because the open tail takes them, and the
  // check against `on` then fails while the option is set.
  const std::regex scored(
      "info .*score (cp|mate) (-?\\d+)( lowerbound| upperbound)?( wdl (\\d+) (\\d+) (\\d+))?( "
      ".*)?");
  const struct {
    const char* fen;
    const char* go;
    const char* certain;  // the shares of the mate lines and of a root without moves
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "go depth 7", ""},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 4", "1000 0 0"},  // mate in one
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "go depth 4", "0 0 1000"},  // mated
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 4", "0 1000 0"},     // stalemate
  };
  for (const bool on : {true, false}) {
    for (const auto& c : cases) {
      session s({std::string("setoption name UCI_ShowWDL value ") + (on ? "true" : "false")});
      s.engine.send(std::string("position fen ") + c.fen);
      s.engine.send(c.go);
      const std::vector<std::string> lines = s.until_bestmove();
      ASSERT_TRUE(ends_with_bestmove(lines)) << c.fen;
      int scores = 0, certain = 0;
      for (const std::string& line : lines) {
        // Lines without a score, such as the opening line of an iteration or the statistics, would
        // not match `scored` and would end the test at the ASSERT.
        if (line.find(" score ") == std::string::npos) continue;
        ++scores;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, scored)) << line;
        // Works in both directions: with the option on a score without shares fails, with it off a
        // score with shares does.
        EXPECT_EQ(m[4].matched, on) << line;
        if (!m[4].matched) continue;
        const int w = std::stoi(m[5]), d = std::stoi(m[6]), l = std::stoi(m[7]);
        EXPECT_EQ(w + d + l, 1000) << line;
        // The exact shares are demanded only of mate lines and of depth 0. The stalemate is
        // reported as "cp 0" at depth 0, so a test for "mate" alone would miss it.
        if (*c.certain != '\0' && (m[1] == "mate" || line.rfind("info depth 0 ", 0) == 0)) {
          ++certain;
          EXPECT_EQ(std::string(m[4]), std::string(" wdl ") + c.certain) << line;
        }
        // Mate scores are set to 0 here and skipped like a level score. For the rest the sign
        // decides: "cp 30" needs more wins than losses, "cp -30" must not have more.
        const int cp = m[1] == "cp" ? std::stoi(m[2]) : 0;
        if (cp != 0) {
          EXPECT_EQ(w > l, cp > 0) << line;
        }
      }
      EXPECT_GT(scores, 0) << c.fen;
      // Requires that exact shares were really compared where they are expected; otherwise a
      // search printing no mate line would pass unnoticed.
      EXPECT_EQ(certain > 0, on && *c.certain != '\0') << c.fen;
    }
  }
}

TEST(SearchProtocol, InfiniteAndPonderWaitForTheInterface) {
  {
    session s;
    s.engine.send("position startpos");
    s.engine.send("go infinite");
    // Gives the search time to get under way, so that "isready" arrives while it is running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = clock_type::now();
    s.engine.send("isready");
    const std::vector<std::string> ready = s.engine.read_until("readyok", 5.0);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "readyok") << "isready is answered during the search";
    EXPECT_LT(seconds_since(start), 2.0);
    // The lines read up to "readyok" may include search output, but a bestmove among them would
    // mean that "isready" had ended the search.
    for (const std::string& line : ready) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos);
    s.engine.send("stop");
    const std::vector<std::string> lines = s.until_bestmove(5.0);
    ASSERT_TRUE(ends_with_bestmove(lines));
    EXPECT_TRUE(std::regex_match(lines.back(), BESTMOVE_PONDER)) << lines.back();
  }
  {
    // "stop" straight after "go" still plays a real move.
    session s;
    s.engine.send("position startpos moves d2d4");
    s.engine.send("go infinite");
    s.engine.send("stop");
    const std::vector<std::string> lines = s.until_bestmove(5.0);
    ASSERT_TRUE(ends_with_bestmove(lines));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, BESTMOVE)) << lines.back();
    EXPECT_NE(m[1], "0000");
  }
  {
    // A held search of a mated position ends at once but says nothing until "stop".
    session s;
    s.engine.send("position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    s.engine.send("go infinite");
    // This read is expected to run into its timeout. It may return info lines or nothing at all,
    // and the loop below accepts both as long as no bestmove is among them.
    const std::vector<std::string> early = s.engine.read_until("bestmove", 0.5);
    for (const std::string& line : early) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos);
    s.engine.send("stop");
    const std::vector<std::string> lines = s.until_bestmove(5.0);
    ASSERT_TRUE(ends_with_bestmove(lines));
    // "0000" is the null move of the UCI protocol, given here because the mated side has no move
    // to play.
    EXPECT_EQ(lines.back(), "bestmove 0000");
  }
  {
    session s;
    s.engine.send("position startpos moves e2e4");
    s.engine.send("go ponder wtime 3000 btime 3000");
    // A second of silence shows that the clock given with "go ponder" does not end the search
    // before "ponderhit".
    const std::vector<std::string> early = s.engine.read_until("bestmove", 1.0);
    for (const std::string& line : early) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos);
    // The time is counted from "ponderhit"; the second spent pondering above is not part of the
    // limit below.
    const auto start = clock_type::now();
    s.engine.send("ponderhit");
    const std::vector<std::string> lines = s.until_bestmove(10.0);
    ASSERT_TRUE(ends_with_bestmove(lines)) << "after ponderhit the clock ends the search";
    EXPECT_LT(seconds_since(start), 3.0);
  }
}

// The last principal-variation line of `lines`, or "" when there is none.
std::string last_pv_line(const std::vector<std::string>& lines) {
  // Searches from the end and looks at the prefix only, so a line with a wrong format is returned
  // too and the caller has to match it against PV_LINE.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("info multipv", 0) == 0) return *it;
  return "";
}

TEST(SearchProtocol, ScoreAndLineFollowEveryPonderhit) {
  // An interface that starts listening at "ponderhit" must see a score before "bestmove": when the
  // search printed its lines before the ponderhit, the best line comes once more.
  const struct {
    const char* what;
    const char* position;
    const char* go;
    // A std::string, not a const char* like the other members, because the last case builds its
    // text from MAX_DEPTH.
    std::string wait_for;  // the line after which "ponderhit" is sent
  } cases[] = {
      {"ponderhit right after the first iteration, the clock already spent",
       "position startpos moves e2e4", "go ponder wtime 50 btime 50", "info depth 1 seldepth"},
      {"ponderhit during the search, with time left", "position startpos moves d2d4 d7d5",
       "go ponder wtime 2000 btime 2000", "info depth 3 seldepth"},
      {"ponderhit after the held search has ended (mate in one, every depth searched)",
       "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go ponder",
       "info depth " + std::to_string(MAX_DEPTH) + " seldepth"},
  };
  for (const auto& c : cases) {
    session s;
    s.engine.send(c.position);
    s.engine.send(c.go);
    // Reading up to this line takes the earlier score lines out of the pipe, so they cannot stand
    // in for the one expected after "ponderhit".
    const std::vector<std::string> before = s.engine.read_until(c.wait_for, 30.0);
    ASSERT_FALSE(before.empty()) << c.what;
    // After a timeout the last line is some other one, and "ponderhit" would then be sent at a
    // moment the case does not describe.
    ASSERT_EQ(before.back().rfind(c.wait_for, 0), 0u) << c.what;
    s.engine.send("ponderhit");
    const std::vector<std::string> after = s.until_bestmove(10.0);
    ASSERT_TRUE(ends_with_bestmove(after)) << c.what;
    const std::string line = last_pv_line(after);
    ASSERT_NE(line, "") << c.what << ": no score after the ponderhit";
    std::smatch pv, best;
    ASSERT_TRUE(std::regex_match(line, pv, PV_LINE)) << line;
    EXPECT_EQ(pv[1], "1") << line;
    ASSERT_TRUE(std::regex_match(after.back(), best, BESTMOVE)) << after.back();
    EXPECT_EQ(pv[6], best[1]) << "the line shown last is the one played: " << c.what;
  }
  {
    // Only then: a search without a ponderhit ends with its statistics straight before
    // "bestmove", the line having been printed with its iteration.
    session s;
    s.engine.send("position startpos");
    s.engine.send("go depth 4");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    ASSERT_GE(lines.size(), 3u);
    // A score line repeated between the statistics and "bestmove" would move these two away from
    // their places, so the positions alone show that none was printed.
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], HASHFULL)) << lines[lines.size() - 2];
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 3], FINAL_STATS)) << lines[lines.size() - 3];
  }
}

TEST(SearchProtocol, PeriodicLinesAfterTheFirstSecond) {
  session s({"setoption name UCI_ShowCurrLine value true"});
  s.engine.send("position startpos");
  s.engine.send("go infinite");
  // The 1 after "currline" is fixed, as one thread searches here. The first move allows no
  // promotion letter, since no pawn can promote on the first move from the start position.
  const std::regex currline(
      "info time (\\d+) nodes \\d+ nps \\d+ tbhits \\d+ cpuload \\d+ currline 1 "
      "[a-h][1-8][a-h][1-8]( [a-h][1-8][a-h][1-8][nbrq]?)*");
  const std::regex currmove("info currmove [a-h][1-8][a-h][1-8] currmovenumber (\\d+)");
  // Read until both kinds have appeared: on a loaded machine one root move can take seconds.
  std::vector<std::string> lines;
  bool seen_currline = false, seen_currmove = false;
  const clock_type::time_point start = clock_type::now();
  std::string line;
  // Ends when both kinds were seen, when 20 seconds have passed, or when no line comes. The
  // elapsed time is checked only between reads, so a read begun shortly before the limit can
  // extend the wait.
  while (!(seen_currline && seen_currmove) && seconds_since(start) < 20.0 &&
         s.engine.read_line(line, 20.0)) {
    lines.push_back(line);
    seen_currline = seen_currline || std::regex_match(line, currline);
    seen_currmove = seen_currmove || std::regex_match(line, currmove);
  }
  s.engine.send("stop");
  // The loop above may stop right at a statistics line whose "hashfull" is still unread. Appending
  // the rest keeps the output in one sequence, so the check of the following line finds it.
  for (const std::string& rest : s.until_bestmove(10.0)) lines.push_back(rest);
  ASSERT_TRUE(ends_with_bestmove(lines));
  int currlines = 0, currmoves = 0;
  std::smatch m;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::regex_match(lines[i], m, currline)) {
      ++currlines;
      EXPECT_GE(std::stoi(m[1]), 1000) << "statistics only after the first second";
      // Keeps the access to the next line within the list when the statistics are the last line.
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(std::regex_match(lines[i + 1], HASHFULL)) << "hashfull follows the statistics";
    }
    if (std::regex_match(lines[i], m, currmove)) {
      ++currmoves;
      // The start position has sixteen pawn moves and four knight moves, so the move number runs
      // from 1 to 20.
      EXPECT_GE(std::stoi(m[1]), 1);
      EXPECT_LE(std::stoi(m[1]), 20) << "twenty root moves";
    }
  }
  EXPECT_GE(currlines, 1);
  EXPECT_GE(currmoves, 1);
}

// "quit" is sent without a "stop" before it, so the engine itself must end the running search and
// still exit with code 0 within five seconds.
TEST(SearchProtocol, QuitDuringASearchExitsCleanly) {
  session s;
  s.engine.send("position startpos");
  s.engine.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  s.engine.send("quit");
  EXPECT_EQ(s.engine.wait(5.0), 0);
}

TEST(SearchProtocol, RootRestrictionsAndSeveralLines) {
  {
    session s;
    s.engine.send("position startpos");
    s.engine.send("go depth 1 searchmoves a2a3 h2h3");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    // A set, so that one unlisted move reported several times counts once; a second, different one
    // fails the check below.
    std::set<std::string> outside;
    std::smatch m;
    for (const std::string& line : lines) {
      if (!std::regex_match(line, m, PV_LINE)) continue;
      const std::string first = m[6];
      if (first != "a2a3" && first != "h2h3") outside.insert(first);
    }
    EXPECT_LE(outside.size(), 1u) << "only the last root move joins the listed ones";
  }
  {
    session s({"setoption name MultiPV value 3"});
    s.engine.send("position startpos");
    s.engine.send("go depth 5");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    // The last report of the last iteration: lines 1, 2 and 3 in a row at depth 5.
    std::vector<int> numbers;
    std::smatch m;
    // Only the last iteration counts. If it reports twice, the numbers may be 1, 2, 3, 1, 2, 3,
    // and the last three are compared.
    for (const std::string& line : lines)
      if (std::regex_match(line, m, PV_LINE) && m[2] == "5") numbers.push_back(std::stoi(m[1]));
    // Without three entries, end() - 3 below would point before the beginning of the vector.
    ASSERT_GE(numbers.size(), 3u);
    const std::vector<int> tail(numbers.end() - 3, numbers.end());
    EXPECT_EQ(tail, (std::vector<int>{1, 2, 3}));
  }
  {
    session s({"setoption name MultiPV value 3"});
    // White can play Ka2, Kb1, b3 and b4, one move more than the lines asked for, so the setting
    // and not the number of moves must limit the output.
    s.engine.send("position fen k7/8/8/8/8/8/1P6/K7 w - - 0 1");
    s.engine.send("go depth 3");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    int highest = 0;
    std::smatch m;
    for (const std::string& line : lines)
      if (std::regex_match(line, m, PV_LINE)) highest = std::max(highest, std::stoi(m[1]));
    EXPECT_EQ(highest, 3) << "four legal moves, three lines";
  }
}

TEST(SearchProtocol, RootsWithoutChoice) {
  struct root_case {
    const char* fen;
    const char* info;
    const char* bestmove;
  };
  const root_case cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "info depth 0 score mate 0", "bestmove 0000"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0", "bestmove 0000"},
  };
  for (const root_case& c : cases) {
    session s;
    s.engine.send(std::string("position fen ") + c.fen);
    const auto start = clock_type::now();
    // A minute for each side makes a search that uses its clock distinguishable from an answer
    // given at once.
    s.engine.send("go wtime 60000 btime 60000");
    const std::vector<std::string> lines = s.until_bestmove(5.0);
    ASSERT_TRUE(ends_with_bestmove(lines)) << c.fen;
    EXPECT_LT(seconds_since(start), 2.0) << c.fen;
    EXPECT_EQ(lines.back(), c.bestmove) << c.fen;
    // The complete line is compared, so an additional field in the info line of such a root fails
    // here.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.info), lines.end()) << c.fen;
  }
  {
    // One legal move: searched to depth 4 whatever the clock.
    session s;
    // The king on a1 can only take the unprotected queen on b2; a2 and b1 are both attacked by
    // her.
    s.engine.send("position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1");
    s.engine.send("go wtime 600000 btime 600000");
    const std::vector<std::string> lines = s.until_bestmove(10.0);
    ASSERT_TRUE(ends_with_bestmove(lines));
    EXPECT_EQ(last_depth(lines), 4);
    // Thirteen characters are "bestmove " and a move of four, so a ponder move behind it does not
    // matter.
    EXPECT_EQ(lines.back().substr(0, 13), "bestmove a1b2");
  }
}

TEST(SearchProtocol, StrengthLimitAndContempt) {
  // The bestmove is the move of the line reported last: the best at 2600, the chosen one of
  // nine at 1000.
  for (const char* elo : {"2600", "1000"}) {
    session s({"setoption name UCI_LimitStrength value true",
               std::string("setoption name UCI_Elo value ") + elo});
    s.engine.send("position startpos");
    s.engine.send("go depth 4");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines)) << elo;
    std::string last_first_move;
    std::smatch m;
    for (const std::string& line : lines) {
      if (!std::regex_match(line, m, PV_LINE)) continue;
      last_first_move = m[6];
      if (std::string(m[2]) != "1") {
        EXPECT_EQ(std::string(m[1]), "1") << elo << ": one reported line per pass: " << line;
      }
    }
    std::smatch b;
    ASSERT_TRUE(std::regex_match(lines.back(), b, BESTMOVE)) << elo;
    EXPECT_EQ(b[1], last_first_move) << elo;
  }
  {
    // A bare king against a queen at the 99th half-move: every move draws by the fifty-move rule.
    session s({"setoption name Contempt Factor value 20"});
    // The half-move clock stands at 99, so a king move without a capture brings it to 100, and the
    // score comes from the draw and not from the queen's advantage.
    s.engine.send("position fen 7k/8/8/8/8/8/q7/7K w - - 99 120");
    s.engine.send("go depth 3");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    std::smatch m;
    std::string score;
    // Kind and value are joined, so a mate score fails the comparison as clearly as a wrong
    // number. The last reported line decides.
    for (const std::string& line : lines)
      if (std::regex_match(line, m, PV_LINE)) score = std::string(m[3]) + " " + std::string(m[4]);
    EXPECT_EQ(score, "cp 20") << "the root side scores the draw +20";
  }
}

// The final statistics line's node count; -1 when there is none.
long long final_nodes(const std::vector<std::string>& lines) {
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_match(line, m, FINAL_STATS)) return std::stoll(m[1]);
  return -1;
}

// The node budget of a limited search holds with several threads and while pondering, and the
// bestmove is the move of the one line shown last, whatever "MultiPV" says.
TEST(SearchProtocol, StrengthLimitHoldsWithThreadsPonderingAndMultiPV) {
  const std::string position = "position startpos moves d2d4 g8f6 c2c4 e7e6 b1c3 f8b4";
  const std::vector<std::string> limited = {"setoption name UCI_LimitStrength value true",
                                            "setoption name UCI_Elo value 1800"};
  // The node count of one thread without pondering. The first block sets it and the next two
  // measure against it, so that block has to stay first.
  long long alone = 0;
  {
    session s(limited);
    s.engine.send(position);
    s.engine.send("go wtime 600000 btime 600000");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    alone = final_nodes(lines);
    // With -1 or 0 here the upper bounds below would say nothing about the budget.
    ASSERT_GT(alone, 0);
  }
  {
    std::vector<std::string> setup = limited;
    setup.push_back("setoption name Threads value 3");
    session s(setup);
    s.engine.send(position);
    s.engine.send("go wtime 600000 btime 600000");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    // The allowance is a tenth plus 500 nodes: after 20000 nodes alone, up to 22500 pass. Three
    // threads with a budget each would come to about three times the count.
    EXPECT_LE(final_nodes(lines), alone + alone / 10 + 500) << "more threads share one budget";
  }
  {
    session s(limited);
    s.engine.send(position);
    s.engine.send("go ponder wtime 600000 btime 600000");
    const std::vector<std::string> early = s.engine.read_until("bestmove", 1.0);
    for (const std::string& line : early) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos);
    const auto start = clock_type::now();
    s.engine.send("ponderhit");
    const std::vector<std::string> lines = s.until_bestmove(10.0);
    ASSERT_TRUE(ends_with_bestmove(lines));
    // The clock still holds ten minutes, so a quick answer shows that the node budget, not the
    // time, ended the search.
    EXPECT_LT(seconds_since(start), 2.0) << "the budget was spent while pondering";
    EXPECT_LE(final_nodes(lines), alone + alone / 10 + 500) << "pondering searched no further";
  }
  for (const char* multipv : {"1", "4"}) {
    std::vector<std::string> setup = limited;
    setup.push_back(std::string("setoption name MultiPV value ") + multipv);
    session s(setup);
    s.engine.send(position);
    s.engine.send("go wtime 600000 btime 600000");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines));
    std::smatch m;
    std::string shown;
    for (const std::string& line : lines) {
      if (!std::regex_match(line, m, PV_LINE)) continue;
      // Holds at every depth here, unlike in the test of the strength limit above, and also when
      // four lines are asked for.
      EXPECT_EQ(std::string(m[1]), "1") << "MultiPV " << multipv << ": " << line;
      shown = m[6];
    }
    std::smatch b;
    ASSERT_TRUE(std::regex_match(lines.back(), b, BESTMOVE));
    // `shown` was overwritten by each variation line, so it now holds the first move of the last
    // one.
    EXPECT_EQ(b[1], shown) << "MultiPV " << multipv << ": the line shown last is played";
  }
}

}  // namespace
