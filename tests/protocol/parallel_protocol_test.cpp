// Searching with helper threads as an interface sees it: the same lines at every thread count,
// the process's threads following "Threads", "stop" and "quit" during a multi-threaded search,
// and many short searches in a row, on build/vornak through pipes.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "support/engine_process.h"
#include "support/process_threads.h"

namespace {

// regex_match needs the whole line to match, so this accepts only the bare "info depth 5" that
// opens an iteration and not the longer "info depth 5 seldepth ..." that DEPTH_END covers.
const std::regex ITERATION("info depth (\\d+)");
// Group 1 is the depth, 3 the bound word and 4 the first move. Group 3 stays unmatched for an
// exact score, which is how the tests tell exact lines from bounds.
const std::regex PV_LINE(
    "info multipv 1 depth (\\d+) seldepth \\d+ score (cp|mate) -?\\d+( lowerbound| upperbound)? "
    "time \\d+ nodes \\d+ tbhits \\d+ pv ([a-h][1-8][a-h][1-8][nbrq]?)( "
    "[a-h][1-8][a-h][1-8][nbrq]?)*");
const std::regex DEPTH_END(
    "info depth \\d+ seldepth \\d+ time \\d+ nodes \\d+ nps \\d+ tbhits \\d+");
const std::regex PERIODIC("info time \\d+ nodes \\d+ nps \\d+ tbhits \\d+ cpuload (\\d+)");
const std::regex CURRMOVE("info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber \\d+");
const std::regex FINAL_STATS("info time \\d+ nodes (\\d+) nps \\d+ cpuload (\\d+)");
const std::regex HASHFULL("info hashfull \\d+");
const std::regex BESTMOVE_PONDER(
    "bestmove ([a-h][1-8][a-h][1-8][nbrq]?) ponder [a-h][1-8][a-h][1-8][nbrq]?");

constexpr const char* MIDDLEGAME_FEN =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
const std::string MIDDLEGAME = std::string("position fen ") + MIDDLEGAME_FEN;
constexpr int PERMILLE = 1000;

// One engine process per object. The constructor finishes the "uci" exchange first, then sends the
// options, and returns only after "readyok", so a test can count threads or start a search
// straight away.
struct session {
  engine_process engine;
  explicit session(int threads) {
    EXPECT_TRUE(engine.started());
    engine.send("uci");
    engine.read_until("uciok");
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Threads value " + std::to_string(threads));
    ready();
  }
  // Works as a barrier: the reply comes after the commands sent before it have been read, so a
  // thread count taken next reflects the last "Threads" value. Without it the count would race
  // with the engine.
  void ready() {
    engine.send("isready");
    const std::vector<std::string> lines = engine.read_until("readyok", 30.0);
    EXPECT_TRUE(!lines.empty() && lines.back() == "readyok");
  }
  std::vector<std::string> until_bestmove(double timeout = 60.0) {
    return engine.read_until("bestmove", timeout);
  }
  // Threads of the engine process, as the system lists them.
  int threads() const { return process_thread_count(std::to_string(engine.pid())); }
};

// The empty check has to come first because back() on an empty vector is undefined. rfind with
// position 0 can match only at the start of the line, which makes it a prefix test.
bool ends_with_bestmove(const std::vector<std::string>& lines) {
  return !lines.empty() && lines.back().rfind("bestmove", 0) == 0;
}

// Waits for the iteration of the given depth to start; false when the search ended first.
bool reach_depth(session& s, int depth) {
  std::smatch m;
  // The lines read here are consumed, so a later until_bestmove() returns only what the engine
  // printed after the line that ended this loop.
  for (std::string line; s.engine.read_line(line, 60.0);) {
    if (std::regex_match(line, m, ITERATION) && std::stoi(m[1]) >= depth) return true;
    if (line.rfind("bestmove", 0) == 0) return false;
  }
  // Reached when read_line delivers no further line, so a silent engine counts as a failure just
  // like an early "bestmove".
  return false;
}

TEST(ParallelProtocol, EveryThreadCountPrintsTheSameLines) {
  for (int threads : {1, 2, 4, 8}) {
    session s(threads);
    s.engine.send(MIDDLEGAME);
    s.engine.send("go depth 9");
    const std::vector<std::string> lines = s.until_bestmove();
    ASSERT_TRUE(ends_with_bestmove(lines)) << threads;
    ASSERT_GE(lines.size(), 3u);
    int iterations = 0;
    std::string last_pv_move;
    std::smatch m;
    // Leaves out the last three lines, which are checked by position after the loop: with 10
    // lines, i runs from 0 to 6. The addition stands on the left because size() is unsigned and
    // size() - 3 would wrap for a shorter list.
    for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (std::regex_match(line, m, ITERATION)) {
        // The counter is raised before the comparison, so the n-th opening line must name depth n.
        // A repeated or skipped depth fails here, and the total is compared with 9 below.
        EXPECT_EQ(std::stoi(m[1]), ++iterations) << threads;
      } else if (std::regex_match(line, m, PV_LINE)) {
        // Bounds are passed over, so after the loop this holds the first move of the last exact
        // line, which "bestmove" has to repeat.
        if (!m[3].matched) last_pv_move = m[4];
      } else if (std::regex_match(line, m, PERIODIC)) {
        // The load is in thousandths summed over the threads: four threads may report up to 4000.
        EXPECT_LE(std::stoi(m[1]), threads * PERMILLE) << line;
      } else {
        // Whatever matched none of the patterns above must be one of these three kinds, so a stray
        // or garbled line at a higher thread count fails the test.
        EXPECT_TRUE(std::regex_match(line, DEPTH_END) || std::regex_match(line, CURRMOVE) ||
                    std::regex_match(line, HASHFULL))
            << threads << " threads: " << line;
      }
    }
    EXPECT_EQ(iterations, 9) << threads;
    const std::string& stats = lines[lines.size() - 3];
    // An ASSERT, because the groups of m are read in the next lines and are meaningful only after
    // a match.
    ASSERT_TRUE(std::regex_match(stats, m, FINAL_STATS)) << stats;
    EXPECT_GT(std::stoll(m[1]), 0) << threads;
    EXPECT_LE(std::stoi(m[2]), threads * PERMILLE) << "cpuload at " << threads << ": " << stats;
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], HASHFULL)) << lines[lines.size() - 2];
    ASSERT_TRUE(std::regex_match(lines.back(), m, BESTMOVE_PONDER)) << lines.back();
    EXPECT_EQ(std::string(m[1]), last_pv_move) << "bestmove is the last exact line's move";
    s.engine.send("quit");
    EXPECT_EQ(s.engine.wait(), 0) << threads;
    EXPECT_EQ(s.engine.error_text(), "") << threads;
  }
}

TEST(ParallelProtocol, ProcessThreadsFollowTheThreadsOption) {
  session s(1);
  EXPECT_EQ(s.threads(), 1) << "one thread: no helper exists";
  s.engine.send("setoption name Threads value 4");
  s.ready();
  // Serves as the baseline for the later counts, which are compared as differences from it: if it
  // is 5, eight threads must show 9, two must show 3 and one must show 2.
  const int with_four = s.threads();  // a sanitizer may add a thread of its own
  EXPECT_GE(with_four, 4);
  s.engine.send("setoption name Threads value 8");
  s.ready();
  EXPECT_EQ(s.threads(), with_four + 4);

  // A change during a search is dropped; the search goes on with the threads it has.
  s.engine.send(MIDDLEGAME);
  s.engine.send("go infinite");
  ASSERT_TRUE(reach_depth(s, 3));
  s.engine.send("setoption name Threads value 2");
  s.engine.send("isready");
  // The "readyok" shows that the "setoption" before it has been read, so the unchanged count below
  // is not merely a count taken too early.
  EXPECT_FALSE(s.engine.read_until("readyok").empty());
  EXPECT_EQ(s.threads(), with_four + 4);
  s.engine.send("stop");
  EXPECT_TRUE(ends_with_bestmove(s.until_bestmove()));

  // Between searches it takes effect, and the next search runs with the new count.
  s.engine.send("setoption name Threads value 2");
  s.ready();
  EXPECT_EQ(s.threads(), with_four - 2);
  // No new "position" is sent, so this searches the middlegame set before the infinite search.
  s.engine.send("go depth 8");
  EXPECT_TRUE(ends_with_bestmove(s.until_bestmove()));
  s.engine.send("setoption name Threads value 1");
  s.ready();
  EXPECT_EQ(s.threads(), with_four - 3);
  s.engine.send("quit");
  EXPECT_EQ(s.engine.wait(), 0);
  EXPECT_EQ(s.engine.error_text(), "");
}

TEST(ParallelProtocol, StopAndQuitEndAMultiThreadedSearch) {
  for (int threads : {2, 4, 8}) {
    session s(threads);
    s.engine.send(MIDDLEGAME);
    s.engine.send("go infinite");
    // Waiting for iteration 6 puts the "stop" in the middle of a running search instead of at its
    // start.
    ASSERT_TRUE(reach_depth(s, 6)) << threads;
    s.engine.send("stop");
    const std::vector<std::string> lines = s.until_bestmove(20.0);
    ASSERT_TRUE(ends_with_bestmove(lines)) << threads;
    EXPECT_TRUE(std::regex_match(lines.back(), BESTMOVE_PONDER)) << lines.back();

    // The second search starts in the same process and gets "quit" without a "stop" before it, so
    // the engine has to end the search by itself before it can exit with status 0.
    s.engine.send("go infinite");
    ASSERT_TRUE(reach_depth(s, 6)) << threads;
    s.engine.send("quit");
    EXPECT_EQ(s.engine.wait(20.0), 0) << "quit during the search at " << threads;
    EXPECT_EQ(s.engine.error_text(), "") << threads;
  }
}

// The moves of a "currline" report that are legal in turn from the position: all of them when
// the report is a line an interface can play.
std::size_t playable_moves(const char* fen, const std::string& moves) {
  board b;
  board_from_fen(b, fen);
  std::istringstream words(moves);
  std::size_t played = 0;
  for (std::string text; words >> text; ++played) {
    const move m = move_parse(text.c_str(), b);
    move_list legal;
    generate_legal_moves(legal, b);
    if (m == MOVE_NONE || !move_in_list(legal, m)) return played;
    undo_info undo;
    make_move(b, m, undo);
  }
  return played;
}

// "UCI_ShowCurrLine": each thread's line is the path of the node it searches, from the root: moves
// an interface can play in turn, without a null move or a move of a line searched earlier, the
// main thread's never empty. Helper threads move on while their lines are read.
TEST(ParallelProtocol, EveryCurrentLineIsPlayableFromTheRoot) {
  const std::regex currline(
      "info time \\d+ nodes \\d+ nps \\d+ tbhits \\d+ cpuload \\d+ currline (\\d+)((?: \\S+)*)");
  constexpr int ROUNDS = 4;
  for (int threads : {1, 4}) {
    session s(threads);
    s.engine.send("setoption name UCI_ShowCurrLine value true");
    s.engine.send(MIDDLEGAME);
    s.engine.send("go infinite");
    std::vector<std::string> reports;
    std::smatch m;
    for (std::string line; reports.size() < static_cast<std::size_t>(ROUNDS * threads) &&
                           s.engine.read_line(line, 30.0);) {
      if (std::regex_match(line, m, currline)) reports.push_back(line);
    }
    s.engine.send("stop");
    ASSERT_TRUE(ends_with_bestmove(s.until_bestmove())) << threads;
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(ROUNDS * threads)) << threads;
    for (const std::string& report : reports) {
      ASSERT_TRUE(std::regex_match(report, m, currline));
      const int thread = std::stoi(m[1]);
      EXPECT_GE(thread, 1) << report;
      EXPECT_LE(thread, threads) << report;
      const std::string moves = m[2];
      EXPECT_EQ(moves.find("0000"), std::string::npos) << report;
      std::istringstream words(moves);
      std::size_t count = 0;
      for (std::string word; words >> word;) ++count;
      EXPECT_EQ(playable_moves(MIDDLEGAME_FEN, moves), count) << threads << " threads: " << report;
      if (thread == 1) {
        EXPECT_GT(count, 0u) << "the main thread always searches a line: " << report;
      }
    }
    s.engine.send("quit");
    EXPECT_EQ(s.engine.wait(), 0) << threads;
  }
}

// A soak: each search must answer in time, whether it ends by its limit or by "stop".
TEST(ParallelProtocol, TwoHundredShortSearchesWithEightThreads) {
  constexpr int SEARCHES = 200;
  session s(8);
  s.engine.send(MIDDLEGAME);
  // The index i % 4 gives each command 50 of the 200 searches. Both the 4 and the 2 tested below
  // depend on the order and number of these entries.
  const char* const commands[] = {"go movetime 10", "go depth 6", "go infinite", "go nodes 20000"};
  for (int i = 0; i < SEARCHES; ++i) {
    const char* command = commands[i % 4];
    s.engine.send(command);
    // Entry 2 is "go infinite", which has no limit of its own and would never answer without this
    // "stop".
    if (i % 4 == 2) s.engine.send("stop");
    const std::vector<std::string> lines = s.until_bestmove(20.0);
    ASSERT_TRUE(ends_with_bestmove(lines)) << "search " << i << ": " << command;
  }
  s.engine.send("quit");
  EXPECT_EQ(s.engine.wait(20.0), 0);
  EXPECT_EQ(s.engine.error_text(), "");
}

}  // namespace
