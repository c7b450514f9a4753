// What the system cannot give never ends the engine: under an address-space limit a "Hash" too
// large for it and helper threads whose stacks cannot be mapped leave a smaller table and fewer
// threads, told by an info string, and the engine still answers and searches. On build/vornak
// through a script that puts the limit on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "referee.h"
#include "support/address_limit.h"
#include "support/engine_process.h"
#include "support/process_threads.h"
#include "support/scratch_dir.h"

namespace {

using test_support::MEGABYTE;

const std::regex HASH_REFUSED(
    "info string my_malloc\\(\\): malloc\\(\\): Cannot allocate memory: Hash 16384 MB asked, "
    "(\\d+) MB in use");
const std::regex THREADS_REFUSED(
    "info string thread_create\\(\\): can't create thread (\\d+): searching with (\\d+) "
    "thread\\(s\\)");
const std::regex CURRENT_LINE("info time .* currline (\\d+)( .*)?");
const std::regex SCORE_MATE("info multipv 1 depth \\d+ .*score mate 1 .*");

constexpr const char* MIDDLEGAME =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
constexpr const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";  // Rd8#
constexpr double ANSWER_SECONDS = 60.0;

bool is_legal(const std::string& move, const char* fen) {
  game_position game;
  game_start(game, fen);
  return game_play(game, move);
}

// The bytes an engine has mapped once it is prepared with the defaults.
std::size_t prepared_engine_bytes() {
  engine_process engine;
  EXPECT_TRUE(engine.started());
  engine.send("isready");
  engine.read_until("readyok");
  const std::size_t bytes = test_support::mapped_bytes(std::to_string(engine.pid()));
  engine.send("quit");
  engine.wait();
  return bytes;
}

// The engine of this build with at most `extra` bytes of address space beyond a prepared one's.
struct limited_engine {
  test_support::scratch_dir dir;
  engine_process engine;
  explicit limited_engine(std::size_t extra)
      : engine("", test_support::address_limited_engine(dir.path.string(),
                                                        prepared_engine_bytes() + extra)) {
    EXPECT_TRUE(engine.started());
    engine.send("setoption name OwnBook value false");
  }
  // Sends the commands, each "isready" waited for.
  void send(const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
      if (command == "isready") {
        until_ready();
      } else {
        engine.send(command);
      }
    }
  }
  // Every line up to "readyok" (which is not among them).
  std::vector<std::string> until_ready() {
    engine.send("isready");
    std::vector<std::string> lines = engine.read_until("readyok", ANSWER_SECONDS);
    EXPECT_TRUE(!lines.empty() && lines.back() == "readyok") << engine.error_text();
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
  // Searches the position; returns the lines up to the bestmove, which must be legal.
  std::vector<std::string> search(const char* fen, const std::string& go) {
    engine.send(std::string("position fen ") + fen);
    engine.send(go);
    std::vector<std::string> lines = engine.read_until("bestmove", ANSWER_SECONDS);
    EXPECT_TRUE(!lines.empty() && lines.back().rfind("bestmove ", 0) == 0)
        << go << ": no bestmove; stderr: " << engine.error_text();
    if (lines.empty()) return lines;
    const std::string rest = lines.back().substr(lines.back().find(' ') + 1);
    EXPECT_TRUE(is_legal(rest.substr(0, rest.find(' ')), fen)) << lines.back() << " in " << fen;
    return lines;
  }
  void quit() {
    engine.send("quit");
    EXPECT_EQ(engine.wait(ANSWER_SECONDS), 0);
    EXPECT_EQ(engine.error_text(), "");
  }
};

// The number the pattern's first group holds in the only line matching it; -1 when no line or
// more than one does.
int only_match(const std::vector<std::string>& lines, const std::regex& pattern) {
  int found = -1;
  int matches = 0;
  std::smatch m;
  for (const std::string& line : lines) {
    if (!std::regex_match(line, m, pattern)) continue;
    found = std::stoi(m[1]);
    ++matches;
  }
  return matches == 1 ? found : -1;
}

bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST(ResourceLimits, HashTheSystemRefusesLeavesATableThatSearches) {
  const std::string unusable = test_support::address_limit_unusable();
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  constexpr int ROOM_MEGABYTES = 768;  // beyond a prepared engine: no 16384 MB table fits
  const struct {
    const char* what;
    std::vector<std::string> before;  // commands before the "Hash" setting
    int in_use;                       // the table's megabytes after it, 0 when only bounded
  } cases[] = {
      {"at the first allocation the largest that fits", {}, 0},
      {"a refusal at setoption keeps the default table", {"isready"}, 16},
      {"a refusal at setoption keeps the table set before",
       {"setoption name Hash value 64", "isready"},
       64},
  };
  for (const auto& c : cases) {
    limited_engine e(ROOM_MEGABYTES * MEGABYTE);
    e.send(c.before);
    e.engine.send("setoption name Hash value 16384");
    const std::vector<std::string> lines = e.until_ready();
    const int in_use = only_match(lines, HASH_REFUSED);
    if (c.in_use != 0) {
      EXPECT_EQ(in_use, c.in_use) << c.what;
    } else {
      EXPECT_TRUE(is_power_of_two(in_use) && in_use >= 4 && in_use < ROOM_MEGABYTES)
          << c.what << ": " << in_use << " MB";
    }
    const std::vector<std::string> search = e.search(MIDDLEGAME, "go depth 8");
    EXPECT_TRUE(std::any_of(search.begin(), search.end(),
                            [](const std::string& l) {
                              return l.rfind("info hashfull ", 0) == 0 && l != "info hashfull 0";
                            }))
        << c.what << ": the table in use is written";
    e.quit();
  }
}

TEST(ResourceLimits, ThreadsTheSystemRefusesLeaveFewerThatSearch) {
  const std::string unusable = test_support::address_limit_unusable();
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  constexpr std::size_t ROOM = 256 * MEGABYTE;  // a few helper stacks of 64 MB, never fifteen
  const struct {
    const char* what;
    std::vector<std::string> commands;  // the message comes before the next "readyok"
    bool benchmark;                     // the commands run the benchmark, which ends in a bestmove
  } cases[] = {
      {"at preparation", {"setoption name Threads value 16"}, false},
      {"at setoption", {"isready", "setoption name Threads value 16"}, false},
      {"at debug speed", {"position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", "debug speed 16"}, true},
  };
  for (const auto& c : cases) {
    limited_engine e(ROOM);
    e.send(c.commands);
    std::vector<std::string> lines;
    if (c.benchmark) lines = e.engine.read_until("bestmove", ANSWER_SECONDS);
    const std::vector<std::string> before_ready = e.until_ready();
    lines.insert(lines.end(), before_ready.begin(), before_ready.end());
    std::smatch m;
    int running = -1;
    for (const std::string& line : lines)
      if (std::regex_match(line, m, THREADS_REFUSED)) running = std::stoi(m[2]);
    ASSERT_GE(running, 1) << c.what << ": no message";
    ASSERT_LT(running, 16) << c.what;
    EXPECT_EQ(process_thread_count(std::to_string(e.engine.pid())), running) << c.what;

    // The statistics name each searching thread's line: as many as run, no more.
    e.engine.send("setoption name UCI_ShowCurrLine value true");
    const std::vector<std::string> search = e.search(MIDDLEGAME, "go movetime 2500");
    std::vector<int> shown;
    for (const std::string& line : search)
      if (std::regex_match(line, m, CURRENT_LINE)) shown.push_back(std::stoi(m[1]));
    ASSERT_FALSE(shown.empty()) << c.what;
    EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), running) << c.what;
    e.engine.send("setoption name UCI_ShowCurrLine value false");
    const std::vector<std::string> mate = e.search(MATE_IN_ONE, "go depth 10");
    EXPECT_EQ(mate.back().substr(0, 13), "bestmove d1d8") << c.what;
    EXPECT_TRUE(std::any_of(mate.begin(), mate.end(), [](const std::string& l) {
      return std::regex_match(l, SCORE_MATE);
    })) << c.what;
    e.quit();
  }
}

}  // namespace
