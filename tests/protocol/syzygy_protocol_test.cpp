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
const std::regex BESTMOVE("bestmove (\\S+).*");
const std::regex FIRST_PV_MOVE("info multipv .* pv (\\S+).*");

struct search_result {
  int depth = -1;
  std::string kind;
  int score = 0;
  long long tbhits = -1;
  std::string best;
};

// Every principal-variation line of a search as an interface reads it, and its bestmove.
struct printed_line {
  int number = 0;
  int depth = 0;
  std::string kind;
  int score = 0;
  bool bound = false;  // a lower or an upper bound
  std::string wdl;     // "W D L", or empty
  long long tbhits = 0;
  std::string first_move;
};
struct printed_search {
  std::vector<printed_line> lines;
  std::string best;
};

const std::regex PV_LINE(
    "info multipv (\\d+) depth (\\d+) seldepth \\d+ score (cp|mate) (-?\\d+)( lowerbound| "
    "upperbound)?(?: wdl (\\d+ \\d+ \\d+))? time \\d+ nodes \\d+ tbhits (\\d+) pv (\\S+).*");

// Starts the engine (with `environment` added to its own), sends the setup lines, the position
// and the search command, and reads every line up to bestmove.
printed_search run_search(const std::vector<std::string>& setup, const std::string& position,
                          const std::string& go, const std::vector<std::string>& environment = {}) {
  engine_process engine("", "", environment);
  EXPECT_TRUE(engine.started());
  engine.send("uci");
  engine.read_until("uciok");
  for (const std::string& line : setup) engine.send(line);
  engine.send("isready");
  engine.read_until("readyok");
  engine.send(position);
  engine.send(go);
  printed_search r;
  std::smatch m;
  for (const std::string& line : engine.read_until("bestmove", 60.0)) {
    if (std::regex_match(line, m, PV_LINE)) {
      printed_line p;
      p.number = std::stoi(m[1]);
      p.depth = std::stoi(m[2]);
      p.kind = m[3];
      p.score = std::stoi(m[4]);
      p.bound = m[5].matched;
      p.wdl = m[6];
      p.tbhits = std::stoll(m[7]);
      p.first_move = m[8];
      r.lines.push_back(p);
    } else if (std::regex_match(line, m, BESTMOVE)) {
      r.best = m[1];
    }
  }
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
  return r;
}

// The last exact line of the best move of a search of the position to the depth.
search_result search(const std::vector<std::string>& setup, const std::string& fen,
                     const std::vector<std::string>& environment = {}, int depth = 8) {
  const printed_search printed =
      run_search(setup, "position fen " + fen, "go depth " + std::to_string(depth), environment);
  search_result r;
  for (const printed_line& line : printed.lines) {
    if (line.number != 1 || line.bound) continue;
    r.depth = line.depth;
    r.kind = line.kind;
    r.score = line.score;
    r.tbhits = line.tbhits;
  }
  r.best = printed.best;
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

// The move leads to the result for the side that plays it, by the tables.
void expect_result_after(const std::string& dir, const std::string& fen,
                         const std::string& move_name, int wdl, const std::string& where) {
  bool success = false;
  EXPECT_EQ(wdl_after(dir, fen, move_name, success), wdl) << where;
  EXPECT_TRUE(success) << where;
}

// A directory holding copies of some of the shared tables.
struct tables_copy_dir : test_support::scratch_dir {
  template <typename Keep>
  tables_copy_dir(const std::string& shared, Keep keep) {
    for (const auto& entry : std::filesystem::directory_iterator(shared)) {
      if (keep(entry.path()))
        std::filesystem::copy_file(entry.path(), path / entry.path().filename());
    }
  }
};

// The WDL tables alone: no distance-to-zeroing table.
struct wdl_only_dir : tables_copy_dir {
  explicit wdl_only_dir(const std::string& shared)
      : tables_copy_dir(shared,
                        [](const std::filesystem::path& p) { return p.extension() == ".rtbw"; }) {}
};

// The tables of three men ("KQvK"), WDL and distance to zeroing.
struct three_men_dir : tables_copy_dir {
  explicit three_men_dir(const std::string& shared)
      : tables_copy_dir(
            shared, [](const std::filesystem::path& p) { return p.stem().string().size() == 4; }) {}
};

// The moves one engine reports and plays at each depth from 1 to `deepest`, each a new search.
struct depth_moves {
  std::vector<std::string> reported;  // the first move of every principal variation printed
  std::string best;
};

std::vector<depth_moves> moves_by_depth(const std::string& dir, const std::string& fen, int deepest,
                                        int lines) {
  engine_process engine;
  EXPECT_TRUE(engine.started());
  engine.send("uci");
  engine.read_until("uciok");
  engine.send("setoption name SyzygyPath value " + dir);
  engine.send("setoption name MultiPV value " + std::to_string(lines));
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
    expect_result_after(shared, c.fen, r.best, c.wdl,
                        std::string(c.fen) + " bestmove " + r.best + ": " + c.why);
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
// the Syzygy tables answer and the searches are otherwise the same. The Syzygy tables of three
// men alone leave the four-man root to the search (a root the tables judge shows their score).
TEST(SyzygyProtocol, AWinTheNalimovTablesCoverScoresLower) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  REQUIRE_GAVIOTA_TABLES(gaviota);
  const char* fen = "8/8/8/4k2r/8/8/Q7/2K5 w - - 0 1";
  const three_men_dir three_men(shared);
  const std::string syzygy = "setoption name SyzygyPath value " + three_men.path.string();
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

// No line of a move the tables rule out may be reported or played, whatever the depth and the
// number of lines, whether the tables judge by distance to zeroing or by WDL alone.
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
  for (const int lines : {1, 3}) {
    for (const std::string& dir : {shared, wdl_only.path.string()}) {
      for (const ruled_out_case& c : cases) {
        const std::vector<depth_moves> searches = moves_by_depth(dir, c.fen, DEEPEST, lines);
        ASSERT_EQ(searches.size(), static_cast<std::size_t>(DEEPEST));
        for (int depth = 1; depth <= DEEPEST; ++depth) {
          const depth_moves& d = searches[static_cast<std::size_t>(depth - 1)];
          const std::string where = std::string(c.fen) + " MultiPV " + std::to_string(lines) +
                                    " depth " + std::to_string(depth) + " tables " + dir + ": " +
                                    c.why;
          EXPECT_FALSE(d.reported.empty()) << where;
          std::vector<std::string> judged = d.reported;
          judged.push_back(d.best);
          for (const std::string& move_name : judged) {
            EXPECT_NE(move_name, c.losing) << where;
            expect_result_after(shared, c.fen, move_name, WDL_DRAW, where + ": " + move_name);
          }
        }
      }
    }
  }
}

// Scores in the order of their worth: a mate above every centipawn score, the sooner the better;
// being mated below, the later the better.
int worth(const printed_line& line) {
  constexpr int MATE_WORTH = 100000;
  if (line.kind == "cp") return line.score;
  return line.score > 0 ? MATE_WORTH - line.score : -MATE_WORTH - line.score;
}

// The FEN after the moves, played from the FEN.
std::string fen_after(const std::string& fen, const std::vector<std::string>& moves) {
  board b;
  board_from_fen(b, fen.c_str());
  for (const std::string& text : moves) {
    undo_info undo;
    make_move(b, move_parse(text.c_str(), b), undo);
  }
  char out[FEN_BUFFER_SIZE];
  board_write_fen(b, out);
  return out;
}

struct several_lines_case {
  int lines;
  const char* fen;
  std::vector<std::string> moves;
  const char* go;
  int result;  // the best the side to move can get from the tables
  const char* why;
};

// With several lines every report prints the best first, and bestmove plays the first line of
// the last: a move that keeps the tables' result, though the search likes another better.
TEST(SyzygyProtocol, SeveralLinesArePrintedBestFirstAndTheFirstIsPlayed) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const several_lines_case cases[] = {
      {6,
       "8/8/8/k2P4/7K/8/8/8 w - - 1 130",
       {},
       "go wtime 1000 btime 1000",
       WDL_WIN,
       "the king goes to support the pawn, which alone the black king catches"},
      {2,
       "7k/7N/8/8/8/3p4/K7/8 b - - 0 161",
       {"h8h7", "a2a1", "h7h6", "a1b1", "h6h7", "b1a1", "h7h8", "a1a2", "h8h7", "a2a3", "h7h8"},
       "go depth 8",
       WDL_DRAW,
       "Ka2 lets the pawn promote with the knight far away, Kb3 catches it"},
  };
  for (const several_lines_case& c : cases) {
    std::string position = std::string("position fen ") + c.fen;
    if (!c.moves.empty()) position += " moves";
    for (const std::string& m : c.moves) position += " " + m;
    const printed_search r = run_search({"setoption name SyzygyPath value " + shared,
                                         "setoption name MultiPV value " + std::to_string(c.lines)},
                                        position, c.go);
    const std::string where = std::string(c.fen) + ": " + c.why;
    ASSERT_FALSE(r.lines.empty()) << where;
    std::size_t report_start = 0;
    for (std::size_t i = 1; i < r.lines.size(); ++i) {
      const printed_line& line = r.lines[i];
      if (line.number == 1) {
        report_start = i;
        continue;
      }
      EXPECT_EQ(line.number, r.lines[i - 1].number + 1) << where;
      EXPECT_LE(worth(line), worth(r.lines[i - 1]))
          << where << ": line " << line.number << " " << line.first_move << " above line "
          << r.lines[i - 1].number << " " << r.lines[i - 1].first_move;
    }
    EXPECT_EQ(r.best, r.lines[report_start].first_move) << where;
    expect_result_after(shared, fen_after(c.fen, c.moves), r.best, c.result,
                        where + ": bestmove " + r.best);
  }
}

struct root_case {
  const char* fen;
  int wdl;         // for the side to move (with the clock where distance tables judge the root)
  bool wdl_alone;  // the WDL tables alone give the same result (the clock plays no part)
  const char* why;
};

// A root the tables decide scores their result in every line from the first iteration on, a root
// with one legal move included, whether distance tables (clock included, though the search sees
// no capture or pawn move) or WDL tables alone judge it.
TEST(SyzygyProtocol, ARootTheTablesDecideShowsTheirScoreInEveryLineFromTheFirstIteration) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const root_case cases[] = {
      {"8/8/6k1/8/8/8/1K2Q3/7r w - - 0 1", WDL_WIN, true, "Qe4+ and Qxh1"},
      {"8/8/6k1/8/8/8/1K2Q3/7r w - - 90 1", WDL_WIN, true,
       "Qe4+ and Qxh1 come well before the limit"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", WDL_WIN, true, "king and rook against king"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 90 1", WDL_CURSED_WIN, false,
       "no mate within the five moves left"},
      {"8/8/8/8/8/2k5/8/KR6 b - - 0 1", WDL_LOSS, true, "the lone king cannot take the rook"},
      {"8/8/8/8/3k4/8/3P4/3K4 b - - 0 1", WDL_DRAW, true, "the king in front of the pawn"},
      {"8/8/k1K5/2R5/8/8/8/8 b - - 0 1", WDL_LOSS, true, "one legal move, into a lost ending"},
      {"8/8/8/8/8/8/5qk1/2Q1K3 w - - 27 1", WDL_DRAW, true, "one legal move, the queens stay"},
  };
  const wdl_only_dir wdl_only(shared);
  for (const root_case& c : cases) {
    for (const std::string& dir : {shared, wdl_only.path.string()}) {
      if (dir != shared && !c.wdl_alone) continue;
      const printed_search r = run_search({"setoption name SyzygyPath value " + dir},
                                          std::string("position fen ") + c.fen, "go depth 6");
      const std::string where = std::string(c.fen) + " tables " + dir + ": " + c.why;
      ASSERT_FALSE(r.lines.empty()) << where;
      EXPECT_EQ(r.lines.front().depth, 1) << where;
      for (const printed_line& line : r.lines) {
        EXPECT_GT(line.tbhits, 0) << where;
        search_result shown;
        shown.kind = line.kind;
        shown.score = line.score;
        expect_table_score(shown, c.wdl, where + " depth " + std::to_string(line.depth));
      }
    }
  }
}

struct certainty_case {
  const char* fen;
  bool fifty_move_rule;
  const char* wdl;
  const char* why;
};

// "UCI_ShowWDL" gives a result of the tables as certain: no model of the engine's games. The
// fifty-move rule, while it holds, turns a cursed win and a blessed loss into draws.
TEST(SyzygyProtocol, ShowWdlGivesTheTablesResultsAsCertain) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const certainty_case cases[] = {
      {"8/8/8/8/3k4/8/3P4/3K4 b - - 0 1", true, "0 1000 0", "the king in front of the pawn"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", true, "1000 0 0", "king and rook against king"},
      {"8/8/8/8/8/2k5/8/KR6 b - - 0 1", true, "0 0 1000", "the lone king"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 90 1", true, "0 1000 0", "no mate within the clock"},
      {"8/8/8/8/8/2k5/8/KR6 w - - 90 1", false, "1000 0 0", "a win without the rule"},
      {"1k6/8/1K6/8/8/8/8/7R b - - 97 1", true, "0 1000 0", "Kc8 lasts beyond the limit"},
      {"1k6/8/1K6/8/8/8/8/7R b - - 97 1", false, "0 0 1000", "lost without the rule"},
  };
  for (const certainty_case& c : cases) {
    const printed_search r = run_search(
        {"setoption name SyzygyPath value " + shared, "setoption name UCI_ShowWDL value true",
         std::string("setoption name Syzygy50MoveRule value ") +
             (c.fifty_move_rule ? "true" : "false")},
        std::string("position fen ") + c.fen, "go depth 5");
    const std::string where =
        std::string(c.fen) + (c.fifty_move_rule ? "" : " without the rule") + ": " + c.why;
    ASSERT_FALSE(r.lines.empty()) << where;
    for (const printed_line& line : r.lines) {
      EXPECT_EQ(line.wdl, c.wdl) << where << " depth " << line.depth;
    }
  }
}

}  // namespace
