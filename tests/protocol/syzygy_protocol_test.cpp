// Syzygy tables as an interface sees them: "SyzygyPath" and its found-tablebases line, searches
// of small endings that the tables decide right after a capture or a pawn move, and the root
// moves the tables rule out, with and without the distance-to-zeroing tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "common/options.h"
#include "common/output.h"
#include "knowledge/syzygy.h"
#include "support/egtb_fixture.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "support/shared_data.h"

namespace {

const std::regex FOUND_LINE("info string Found (\\d+) tablebases with up to (\\d+)-man\\.");
const std::regex PV_LINE(
    "info multipv 1 depth (\\d+) seldepth \\d+ score (cp|mate) (-?\\d+) time \\d+ nodes \\d+ "
    "tbhits (\\d+) pv .*");
const std::regex BESTMOVE("bestmove (\\S+).*");
const std::regex FIRST_PV_MOVE("info multipv .* pv (\\S+).*");

struct search_result {
  int depth = -1;
  std::string kind;
  int score = 0;
  long long tbhits = -1;
  std::string best;
};

// Starts the engine (with `environment` added to its own), sends the setup lines and searches
// the position to the depth.
search_result search(const std::vector<std::string>& setup, const std::string& fen,
                     const std::vector<std::string>& environment = {}, int depth = 8) {
  engine_process engine("", "", environment);
  EXPECT_TRUE(engine.started());
  engine.send("uci");
  engine.read_until("uciok");
  for (const std::string& line : setup) engine.send(line);
  engine.send("isready");
  engine.read_until("readyok");
  engine.send("position fen " + fen);
  engine.send("go depth " + std::to_string(depth));
  search_result r;
  std::smatch m;
  for (const std::string& line : engine.read_until("bestmove", 60.0)) {
    if (std::regex_match(line, m, PV_LINE)) {
      r.depth = std::stoi(m[1]);
      r.kind = m[2];
      r.score = std::stoi(m[3]);
      r.tbhits = std::stoll(m[4]);
    } else if (std::regex_match(line, m, BESTMOVE)) {
      r.best = m[1];
    }
  }
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
  return r;
}

// WDL value of the position after the move, for the side that played it, probed in this
// process.
int wdl_after(const std::string& dir, const std::string& fen, const std::string& move_name,
              bool& success) {
  if (!option_table_ready()) options_init();
  const bool was_quiet = quiet_output;
  quiet_output = true;
  syzygy_path(dir.c_str());
  quiet_output = was_quiet;
  board b;
  board_from_fen(b, fen.c_str());
  const move m = move_parse(move_name.c_str(), b);
  undo_info undo;
  make_move(b, m, undo);
  const int v = -syzygy_probe_wdl(b, success);
  syzygy_startup();
  return v;
}

// A directory holding copies of the WDL tables alone: no distance-to-zeroing table.
struct wdl_only_dir : test_support::scratch_dir {
  explicit wdl_only_dir(const std::string& shared) {
    for (const auto& entry : std::filesystem::directory_iterator(shared)) {
      if (entry.path().extension() == ".rtbw")
        std::filesystem::copy_file(entry.path(), path / entry.path().filename());
    }
  }
};

// The moves one engine reports and plays at each depth from 1 to `deepest`, each a new search.
struct depth_moves {
  std::vector<std::string> reported;  // the first move of every principal variation printed
  std::string best;
};

std::vector<depth_moves> moves_by_depth(const std::string& dir, const std::string& fen,
                                        int deepest) {
  engine_process engine;
  EXPECT_TRUE(engine.started());
  engine.send("uci");
  engine.read_until("uciok");
  engine.send("setoption name SyzygyPath value " + dir);
  engine.send("isready");
  engine.read_until("readyok");
  std::vector<depth_moves> result;
  std::smatch m;
  for (int depth = 1; depth <= deepest; ++depth) {
    engine.send("ucinewgame");
    engine.send("position fen " + fen);
    engine.send("go depth " + std::to_string(depth));
    depth_moves moves;
    for (const std::string& line : engine.read_until("bestmove", 60.0)) {
      if (std::regex_match(line, m, FIRST_PV_MOVE)) moves.reported.push_back(m[1]);
      if (std::regex_match(line, m, BESTMOVE)) moves.best = m[1];
    }
    result.push_back(moves);
  }
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
  return result;
}

TEST(SyzygyProtocol, SyzygyPathPrintsTheFoundLineOnceAndNoEmptyLine) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  engine_process engine;
  ASSERT_TRUE(engine.started());
  engine.send("uci");
  engine.read_until("uciok");
  engine.send("setoption name SyzygyPath value " + shared);
  const std::vector<std::string> lines = engine.read_until("info string Found");
  ASSERT_FALSE(lines.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines.back(), m, FOUND_LINE)) << lines.back();
  EXPECT_GT(std::stoi(m[1]), 0);
  // An empty line after it is taken for a fault by interfaces reading the output. The
  // preparation leaves the list in force alone: no second line.
  engine.send("isready");
  EXPECT_EQ(engine.read_until("readyok"), (std::vector<std::string>{"readyok"}));
  // The same list set again is scanned again, for tables copied in since.
  engine.send("setoption name SyzygyPath value " + shared);
  engine.send("isready");
  EXPECT_EQ(engine.read_until("readyok"), (std::vector<std::string>{lines.back(), "readyok"}));
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
}

struct decided_case {
  const char* fen;
  int wdl;  // for the side to move (with the clock where distance tables judge the root)
  const char* why;
};

// A table result as the engine reports it: a win or a loss far beyond any evaluation, no mate;
// the other results as they are.
void expect_table_score(const search_result& r, int wdl, const std::string& where) {
  EXPECT_EQ(r.kind, "cp") << where << ": a tablebase result is no mate";
  if (wdl == WDL_WIN) {
    EXPECT_GT(r.score, 20000) << where;
  } else if (wdl == WDL_LOSS) {
    EXPECT_LT(r.score, -20000) << where;
  } else {
    EXPECT_EQ(r.score, wdl) << where << ": a draw, or a result the fifty-move rule spoils";
  }
}

TEST(SyzygyProtocol, TablesDecideSmallEndingsAfterACaptureOrAPawnMove) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const decided_case cases[] = {
      {"8/8/8/4k2r/8/8/Q7/2K5 w - - 0 1", WDL_WIN, "a queen check skewers king and rook"},
      {"7k/8/P7/8/8/8/8/2K5 b - - 0 1", WDL_LOSS, "the king is outside the pawn's square"},
      {"7K/8/8/7Q/8/p7/1k6/8 b - - 0 1", WDL_DRAW,
       "a2: a rook's pawn on the seventh with its king draws when the queen's king is far"},
  };
  for (const decided_case& c : cases) {
    const search_result r = search({"setoption name SyzygyPath value " + shared}, c.fen);
    ASSERT_EQ(r.depth, 8) << c.fen;
    expect_table_score(r, c.wdl, c.fen);
    EXPECT_GT(r.tbhits, 0) << c.fen;
    bool success = false;
    EXPECT_EQ(wdl_after(shared, c.fen, r.best, success), c.wdl)
        << c.fen << " bestmove " << r.best << ": " << c.why;
    EXPECT_TRUE(success);
  }
}

TEST(SyzygyProtocol, NoProbesByDefaultOrAfterEmptyPath) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const char* fen = "8/8/8/4k2r/8/8/Q7/2K5 w - - 0 1";
  const search_result by_default = search({}, fen);
  EXPECT_EQ(by_default.depth, 8);
  EXPECT_EQ(by_default.tbhits, 0);
  const search_result switched_off = search(
      {"setoption name SyzygyPath value " + shared, "setoption name SyzygyPath value <empty>"},
      fen);
  EXPECT_EQ(switched_off.depth, 8);
  EXPECT_EQ(switched_off.tbhits, 0);
  EXPECT_LT(switched_off.score, 20000) << "without tables the search sees no decided win";
}

// The Nalimov-style library over the Gaviota 3-man set knows the distance of the king and queen
// ending the skewer leads to: the Syzygy win there scores 5000 lower. "EGTB" is off, so only
// the Syzygy tables answer and the searches are otherwise the same.
TEST(SyzygyProtocol, AWinTheNalimovTablesCoverScoresLower) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  REQUIRE_GAVIOTA_TABLES(gaviota);
  const char* fen = "8/8/8/4k2r/8/8/Q7/2K5 w - - 0 1";
  const std::string syzygy = "setoption name SyzygyPath value " + shared;
  const search_result alone = search({syzygy}, fen);
  const search_result covered = search(
      {"setoption name NalimovPath value " + gaviota, "setoption name EGTB value false", syzygy},
      fen, {test_support::library_path_setting(VORNAK_BUILD_DIR)});
  ASSERT_EQ(covered.depth, 8);
  EXPECT_EQ(covered.kind, "cp");
  EXPECT_GT(covered.score, 20000);
  EXPECT_EQ(covered.score, alone.score - 5000);
  EXPECT_EQ(covered.best, alone.best);
}

struct ruled_out_case {
  const char* fen;
  const char* losing;  // the move a search without the tables likes
  const char* why;
};

// The first iteration searches every move and the later ones only those the tables keep: no
// line of a move ruled out may be reported or played, whatever the depth, whether the tables
// judge by distance to zeroing or by WDL alone.
TEST(SyzygyProtocol, AMoveTheTablesRuleOutIsNeverReportedNorPlayed) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const ruled_out_case cases[] = {
      {"3k4/p7/2K5/1P6/8/8/8/8 b - - 0 1", "d8e7", "Kc8 holds the b-pawn off, Ke7 lets it run"},
      {"3K4/5p2/8/6P1/8/8/4k3/8 b - - 0 1", "e2d3", "Ke3 reaches the g-pawn, Kd3 is a tempo short"},
      {"8/1p6/4k3/P7/2K5/8/8/8 b - - 0 1", "e6e5",
       "Kd6 stops the a-pawn, Ke5 is outside its square"},
  };
  const wdl_only_dir wdl_only(shared);
  constexpr int DEEPEST = 4;
  for (const std::string& dir : {shared, wdl_only.path.string()}) {
    for (const ruled_out_case& c : cases) {
      const std::vector<depth_moves> searches = moves_by_depth(dir, c.fen, DEEPEST);
      ASSERT_EQ(searches.size(), static_cast<std::size_t>(DEEPEST));
      for (int depth = 1; depth <= DEEPEST; ++depth) {
        const depth_moves& d = searches[static_cast<std::size_t>(depth - 1)];
        const std::string where = std::string(c.fen) + " depth " + std::to_string(depth) +
                                  " tables " + dir + ": " + c.why;
        EXPECT_FALSE(d.reported.empty()) << where;
        std::vector<std::string> judged = d.reported;
        judged.push_back(d.best);
        for (const std::string& move_name : judged) {
          EXPECT_NE(move_name, c.losing) << where;
          bool success = false;
          EXPECT_EQ(wdl_after(shared, c.fen, move_name, success), WDL_DRAW)
              << where << ": " << move_name;
          EXPECT_TRUE(success) << where;
        }
      }
    }
  }
}

// Where the distance-to-zeroing tables cover the root, the first iteration already reports the
// tables' result, clock included, though the search sees no capture or pawn move.
TEST(SyzygyProtocol, DistanceTablesScoreTheRootFromTheFirstIteration) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const decided_case cases[] = {
      {"8/8/6k1/8/8/8/1K2Q3/7r w - - 0 1", WDL_WIN, "Qe4+ and Qxh1"},
      {"8/8/6k1/8/8/8/1K2Q3/7r w - - 90 1", WDL_WIN, "Qe4+ and Qxh1 come well before the limit"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", WDL_WIN, "king and rook against king"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 90 1", WDL_CURSED_WIN, "no mate within the five moves left"},
      {"8/8/8/8/8/2k5/8/KR6 b - - 0 1", WDL_LOSS, "the lone king cannot take the rook"},
      {"8/8/8/8/3k4/8/3P4/3K4 b - - 0 1", WDL_DRAW, "the king in front of the pawn"},
  };
  for (const decided_case& c : cases) {
    const search_result r = search({"setoption name SyzygyPath value " + shared}, c.fen, {}, 1);
    ASSERT_EQ(r.depth, 1) << c.fen;
    expect_table_score(r, c.wdl, std::string(c.fen) + ": " + c.why);
  }
}

}  // namespace
