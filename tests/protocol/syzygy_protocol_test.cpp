// Syzygy tables as an interface sees them: "SyzygyPath" and its found-tablebases line, and
// searches of small endings that the tables decide right after a capture or a pawn move.
#include <gtest/gtest.h>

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
#include "support/shared_data.h"

namespace {

const std::regex FOUND_LINE("info string Found (\\d+) tablebases with up to (\\d+)-man\\.");
const std::regex PV_LINE(
    "info multipv 1 depth (\\d+) seldepth \\d+ score (cp|mate) (-?\\d+) time \\d+ nodes \\d+ "
    "tbhits (\\d+) pv .*");
const std::regex BESTMOVE("bestmove (\\S+).*");

struct search_result {
  int depth = -1;
  std::string kind;
  int score = 0;
  long long tbhits = -1;
  std::string best;
};

// Starts the engine (with `environment` added to its own), sends the setup lines and searches
// the position to depth 8.
search_result search(const std::vector<std::string>& setup, const std::string& fen,
                     const std::vector<std::string>& environment = {}) {
  engine_process engine("", "", environment);
  EXPECT_TRUE(engine.started());
  engine.send("uci");
  engine.read_until("uciok");
  for (const std::string& line : setup) engine.send(line);
  engine.send("isready");
  engine.read_until("readyok");
  engine.send("position fen " + fen);
  engine.send("go depth 8");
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
  board_static_init();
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

TEST(SyzygyProtocol, SyzygyPathPrintsTheFoundLineAndNoEmptyLine) {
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
  // preparation sets the path again: the same line once more.
  engine.send("isready");
  EXPECT_EQ(engine.read_until("readyok"), (std::vector<std::string>{lines.back(), "readyok"}));
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
}

struct decided_case {
  const char* fen;
  int wdl;  // for the side to move
  const char* why;
};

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
    EXPECT_EQ(r.kind, "cp") << c.fen << ": a tablebase result is no mate";
    if (c.wdl == WDL_WIN) {
      EXPECT_GT(r.score, 20000) << c.fen;
    } else if (c.wdl == WDL_LOSS) {
      EXPECT_LT(r.score, -20000) << c.fen;
    } else {
      EXPECT_EQ(r.score, 0) << c.fen;
    }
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

}  // namespace
