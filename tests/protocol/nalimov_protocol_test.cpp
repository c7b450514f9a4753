// The tablebase access library as the engine meets it at start-up and in its searches: fixture
// libraries on the library path, none at all, and the real one over the Gaviota tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/egtb_fixture.h"
#include "support/engine_process.h"

namespace {

constexpr const char* BANNER = "Vornak Ascend 3.2.1 x64 UCI by the Vornak Ascend developers";
constexpr const char* LOADED = "egtb library loaded";
constexpr const char* SOME_TABLES = "/usr/share/gaviotatb/gtb4";  // any directory list

const std::regex DEPTH_END(
    "info depth \\d+ seldepth \\d+ time \\d+ nodes \\d+ nps \\d+ tbhits (\\d+)");
const std::regex SCORE("info multipv 1 depth \\d+ seldepth \\d+ score (cp|mate) (-?\\d+) .*");

// What one search printed.
struct search_result {
  std::vector<std::string> lines;
  long long tbhits = -1;  // of the last iteration
  std::string score;      // "mate 3", "cp 0", ... of the last line printed
  std::string bestmove;
};

search_result read_search(engine_process& engine) {
  search_result r;
  r.lines = engine.read_until("bestmove", 60.0);
  std::smatch m;
  for (const std::string& line : r.lines) {
    if (std::regex_match(line, m, DEPTH_END)) r.tbhits = std::stoll(m[1]);
    if (std::regex_match(line, m, SCORE)) r.score = m[1].str() + " " + m[2].str();
  }
  if (!r.lines.empty() && r.lines.back().rfind("bestmove ", 0) == 0)
    r.bestmove = r.lines.back().substr(9, r.lines.back().find(' ', 9) - 9);
  return r;
}

// An engine whose library path holds only `library_dir`; `first_lines` are the lines it printed
// before any command.
struct tablebase_engine {
  engine_process engine;
  std::vector<std::string> first_lines;

  explicit tablebase_engine(const std::string& library_dir)
      : engine("", "", {test_support::library_path_setting(library_dir)}) {
    EXPECT_TRUE(engine.started());
  }
  // Reads up to "uciok" after sending "uci"; the lines before "id name" are the start-up lines.
  void handshake() {
    engine.send("uci");
    for (const std::string& line : engine.read_until("uciok")) {
      if (line.rfind("id name", 0) == 0) break;
      first_lines.push_back(line);
    }
  }
  void ready(const std::vector<std::string>& options) {
    engine.send("setoption name OwnBook value false");
    for (const std::string& option : options) engine.send("setoption name " + option);
    engine.send("isready");
    engine.read_until("readyok");
  }
  search_result search(const std::string& fen, int depth, const std::string& moves = "") {
    engine.send("position fen " + fen + (moves.empty() ? "" : " moves " + moves));
    engine.send("go depth " + std::to_string(depth));
    return read_search(engine);
  }
  int quit() {
    engine.send("quit");
    return engine.wait();
  }
};

constexpr const char* KQK = "8/k7/8/2K5/8/8/8/7Q w - - 0 1";

TEST(NalimovStartUp, LibraryOnThePathIsBoundAndAnnounced) {
  tablebase_engine e(test_support::egtb_fixture_dir("recording"));
  e.handshake();
  EXPECT_EQ(e.first_lines, (std::vector<std::string>{BANNER, LOADED}));
  e.ready({"NalimovPath value fixture tables", "NalimovCache value 2"});
  EXPECT_FALSE(e.search(KQK, 3).bestmove.empty());  // the fixture knows no position
  EXPECT_EQ(e.quit(), 0);
  EXPECT_EQ(e.engine.error_text(), "");
}

TEST(NalimovStartUp, LibraryMissingAnEntryPointEndsTheStartUp) {
  tablebase_engine e(test_support::egtb_fixture_dir("incomplete"));
  // Both FRegisteredFun and L_TbtProbeTable are missing: the first in the binding order is named.
  EXPECT_EQ(e.engine.read_all(), (std::vector<std::string>{BANNER, LOADED}));
  EXPECT_EQ(e.engine.wait(), 1);
  EXPECT_EQ(e.engine.error_text(), "tb_init(): FRegisteredFun() not found\n\n");
}

TEST(NalimovStartUp, EveryEntryPointIsLookedUpInTheBindingOrder) {
  // Each fixture lacks the named entry point and all that the engine binds after it, so only
  // checks made in this order, each under its own name, name the one that was left out.
  const char* const entry_points[] = {
      "IDescFindFromCounters", "VTbCloseFiles",   "FTbSetCacheSize",
      "FRegisteredFun",        "PfnIndCalcFun",   "FReadTableToMemory",
      "FMapTableToMemory",     "L_TbtProbeTable", "IInitializeTb",
  };
  for (const std::string name : entry_points) {
    tablebase_engine e(test_support::egtb_fixture_dir(("without_" + name).c_str()));
    EXPECT_EQ(e.engine.read_all(), (std::vector<std::string>{BANNER, LOADED})) << name;
    EXPECT_EQ(e.engine.wait(), 1) << name;
    EXPECT_EQ(e.engine.error_text(), "tb_init(): " + name + "() not found\n\n");
  }
}

TEST(NalimovStartUp, WithoutLibraryEveryNalimovOptionIsAcceptedWithNoEffect) {
  tablebase_engine e(test_support::egtb_fixture_dir("none"));
  e.handshake();
  EXPECT_EQ(e.first_lines, (std::vector<std::string>{BANNER}));
  e.ready({std::string("NalimovPath value ") + SOME_TABLES, "NalimovCache value 64",
           "EGTB Depth value 0", "NalimovPath value <empty>",
           std::string("NalimovPath value ") + SOME_TABLES});
  const search_result r = e.search(KQK, 4);
  EXPECT_EQ(r.tbhits, 0);
  EXPECT_FALSE(r.bestmove.empty());
  EXPECT_EQ(e.quit(), 0);
  EXPECT_EQ(e.engine.error_text(), "");
}

// The engine with the real library and the Gaviota 3-man tables.
class GaviotaTables : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GAVIOTA_TABLES(dir);
    tables = dir;
    library_dir = std::filesystem::path(VORNAK_EGTB_LIBRARY).parent_path().string();
  }
  // A prepared engine with the tables and these further options.
  std::unique_ptr<tablebase_engine> engine_with(const std::vector<std::string>& options) {
    auto e = std::make_unique<tablebase_engine>(library_dir);
    e->handshake();
    EXPECT_EQ(e->first_lines, (std::vector<std::string>{BANNER, LOADED}));
    std::vector<std::string> all = {"NalimovPath value " + tables};
    all.insert(all.end(), options.begin(), options.end());
    e->ready(all);
    return e;
  }
  std::string tables;
  std::string library_dir;
};

TEST_F(GaviotaTables, ShortMatesScoreAsTheFullSearchFindsThem) {
  const char* const fens[] = {
      KQK,                              // king and queen
      "8/k7/8/1K6/8/8/8/7R w - - 0 1",  // king and rook
      "7q/8/8/8/2k5/8/K7/8 b - - 0 1",  // Black has the queen: the colours exchanged
      "7r/8/8/8/1k6/8/K7/8 b - - 0 1",  // ... and the rook
  };
  auto tables = engine_with({"EGTB Depth value 0"});
  tablebase_engine plain(test_support::egtb_fixture_dir("none"));
  plain.handshake();
  plain.ready({});
  for (const char* fen : fens) {
    const search_result probed = tables->search(fen, 3);
    const search_result searched = plain.search(fen, 12);
    EXPECT_EQ(searched.score.rfind("mate ", 0), 0u) << fen;
    EXPECT_EQ(probed.score, searched.score) << fen;
    EXPECT_GT(probed.tbhits, 0) << fen;
    EXPECT_EQ(searched.tbhits, 0) << fen;
  }
}

TEST_F(GaviotaTables, LongMatesShortenByOneMoveAlongTheirLine) {
  const char* const fens[] = {
      "8/8/8/4k3/8/8/8/KR6 w - - 0 1",  // king and rook, beyond the full search's reach
      "8/8/8/3k4/8/8/8/KQ6 w - - 0 1",  // king and queen
  };
  auto e = engine_with({"EGTB Depth value 0"});
  for (const char* fen : fens) {
    const search_result root = e->search(fen, 3);
    ASSERT_EQ(root.score.rfind("mate ", 0), 0u) << fen;
    const int n = std::stoi(root.score.substr(5));
    EXPECT_GT(n, 3) << fen;
    const search_result reply = e->search(fen, 3, root.bestmove);
    EXPECT_EQ(reply.score, "mate " + std::to_string(-(n - 1))) << fen;
    const search_result next = e->search(fen, 3, root.bestmove + " " + reply.bestmove);
    EXPECT_EQ(next.score, "mate " + std::to_string(n - 1)) << fen;
  }
}

TEST_F(GaviotaTables, DrawsAndPawnEndingsAsTheTablesTellThem) {
  enum class outcome { draw, win, loss };
  struct ending_case {
    const char* fen;
    outcome expected;
    bool probed;  // false: the node's own drawn-ending test answers before any probe
  };
  const ending_case cases[] = {
      {"8/8/8/3k4/8/8/8/KB6 w - - 0 1", outcome::draw, false},   // a lone bishop
      {"8/8/8/3k4/8/8/8/KN6 b - - 0 1", outcome::draw, false},   // a lone knight
      {"8/8/8/4k3/8/4K3/4P3/8 w - - 0 1", outcome::draw, true},  // Black holds the opposition
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", outcome::win, true},   // the pawn queens
      {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", outcome::loss, true},
  };
  auto e = engine_with({"EGTB Depth value 0"});
  for (const ending_case& c : cases) {
    const search_result r = e->search(c.fen, 4);
    if (c.expected == outcome::draw) {
      EXPECT_EQ(r.score, "cp 0") << c.fen;
    } else {
      ASSERT_EQ(r.score.rfind("mate ", 0), 0u) << c.fen << ": " << r.score;
      EXPECT_EQ(std::stoi(r.score.substr(5)) > 0, c.expected == outcome::win) << c.fen;
    }
    EXPECT_EQ(r.tbhits > 0, c.probed) << c.fen;
  }
}

TEST_F(GaviotaTables, EgtbDepthDecidesWhichZeroWindowNodesProbe) {
  constexpr const char* KRK = "8/8/8/4k3/8/8/8/KR6 w - - 0 1";
  auto everywhere = engine_with({"EGTB Depth value 0"});
  auto open_windows = engine_with({"EGTB Depth value 20"});
  auto off = engine_with({"EGTB value false"});
  const long long all_hits = everywhere->search(KRK, 3).tbhits;
  const long long pv_hits = open_windows->search(KRK, 3).tbhits;
  EXPECT_GT(pv_hits, 0);
  EXPECT_GT(all_hits, pv_hits);
  const search_result unprobed = off->search(KRK, 3);
  EXPECT_EQ(unprobed.tbhits, 0);
  EXPECT_EQ(unprobed.score.rfind("cp ", 0), 0u);
}

TEST_F(GaviotaTables, EmptyPathSwitchesProbingOffAndAPathBackOn) {
  constexpr const char* KRK = "8/8/8/4k3/8/8/8/KR6 w - - 0 1";
  auto e = engine_with({"EGTB Depth value 0"});
  const search_result probed = e->search(KRK, 3);
  EXPECT_GT(probed.tbhits, 0);
  e->engine.send("setoption name NalimovPath value <empty>");
  const search_result unprobed = e->search(KRK, 3);
  EXPECT_EQ(unprobed.tbhits, 0);
  EXPECT_EQ(unprobed.score.rfind("cp ", 0), 0u);
  e->engine.send("setoption name NalimovPath value " + tables);
  EXPECT_EQ(e->search(KRK, 3).score, probed.score);
}

}  // namespace
