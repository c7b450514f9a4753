// Paths whose directory and file names hold letters beyond ASCII, as UTF-8 text on the UCI line:
// the tables are found and probed, the book plays, the log is kept and the learning file is read
// and written under exactly that name, with nothing left under any other. Run against every
// build; on Windows the names reach the system only when they are read as UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "knowledge/book_file_util.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "support/shared_data.h"

namespace {

namespace fs = std::filesystem;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KQK = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
const char* const KRK = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
// Game positions (half-move clock 1): in analysis mode each search stores its root's entry.
const char* const AFTER_NF3 = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1";
const char* const AFTER_NC3 = "rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR b KQkq - 1 1";
const char* const STORING_DEPTH = "7";
constexpr std::size_t LEARN_FILE_SIZE = 786432;
constexpr std::size_t ENTRY_SIZE = 24;
constexpr std::uint64_t LEARN_INDEX_MASK = 32767;

// The engine's working directory and the names inside the scratch directory.
const char* const WORKING_DIR = "werk_ö";
const char* const TABLE_DIR = "tablas_ñ";
const char* const BOOK_DIR = "Bücher";
const char* const BOOK_NAME = "eröffnung.bin";
const char* const LEARN_DIR = "données";
const char* const LEARN_NAME = "lärn.bin";

const std::regex SCORE_LINE(
    "info multipv 1 depth \\d+ seldepth \\d+ score cp (-?\\d+) .* tbhits (\\d+) pv .*");

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An engine after "uci" in the working directory, made inside `root`.
struct session {
  engine_process engine;
  explicit session(const fs::path& root)
      : engine((fs::create_directories(root / WORKING_DIR), (root / WORKING_DIR).string())) {
    EXPECT_TRUE(engine.started());
    engine.send("uci");
    engine.read_until("uciok");
  }
  std::vector<std::string> ready() {
    engine.send("isready");
    return engine.read_until("readyok");
  }
  std::vector<std::string> go(const std::string& fen, const std::string& depth) {
    engine.send("position fen " + fen);
    engine.send("go depth " + depth);
    return engine.read_until("bestmove", 30.0);
  }
  int quit() {
    engine.send("quit");
    engine.read_all();
    return engine.wait();
  }
};

// The tables decided the search: a win far beyond what the evaluation gives, from table hits.
bool table_win(const std::vector<std::string>& lines) {
  long long score = 0, hits = 0;
  std::smatch m;
  for (const std::string& line : lines) {
    if (!std::regex_match(line, m, SCORE_LINE)) continue;
    score = std::stoll(m[1]);
    hits = std::stoll(m[2]);
  }
  return score > 10000 && hits > 0;
}

// True when the learning file holds the entry of the position at its index.
bool holds_entry(const test_support::bytes& file, const char* fen) {
  const std::uint64_t key = test_support::fen_key(fen);
  const std::size_t at = static_cast<std::size_t>(key & LEARN_INDEX_MASK) * ENTRY_SIZE;
  if (file.size() != LEARN_FILE_SIZE) return false;
  std::uint64_t stored = 0;
  for (int i = 7; i >= 0; --i) stored = stored << 8 | file[at + i];
  return stored == key;
}

TEST(NonAsciiPaths, TablesBookAndLogAreFoundUnderTheirNames) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  test_support::scratch_dir dir;
  const fs::path tables = dir.path / TABLE_DIR;
  fs::create_directory(tables);
  for (const char* name : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"})
    fs::copy_file(fs::path(shared) / name, tables / name);
  fs::create_directory(dir.path / BOOK_DIR);
  // A move no search would choose: only the book plays it.
  test_support::write_book((dir.path / BOOK_DIR / BOOK_NAME).string(),
                           {test_support::book_move(START, "b1a3", 1)});

  session s(dir.path);
  s.engine.send("setoption name Log value true");
  s.engine.send("setoption name SyzygyPath value " + tables.string());
  EXPECT_EQ(s.ready(), (std::vector<std::string>{"info string Found 2 tablebases with up to 3-man.",
                                                 "readyok"}));
  const std::string book = std::string("../") + BOOK_DIR + "/" + BOOK_NAME;
  s.engine.send("setoption name BookFile value " + book);
  EXPECT_EQ(s.engine.read_until("info string").back(), "info string Book " + book + " loaded");
  EXPECT_EQ(s.go(START, "8").back(), "bestmove b1a3");
  EXPECT_TRUE(table_win(s.go(KQK, "6"))) << "the queen's tables";
  EXPECT_TRUE(table_win(s.go(KRK, "6"))) << "the rook's tables";
  EXPECT_EQ(s.quit(), 0);
  EXPECT_EQ(names_in(dir.path / WORKING_DIR), std::vector<std::string>{"vornak.log"});
  const test_support::bytes log =
      test_support::read_file((dir.path / WORKING_DIR / "vornak.log").string());
  const std::string logged(log.begin(), log.end());
  EXPECT_NE(logged.find("< setoption name BookFile value " + book), std::string::npos) << logged;
}

// The first session creates the file and saves its search; the second reads it back (the first
// entry survives its save) and adds its own. No temporary or misnamed file stays behind.
TEST(NonAsciiPaths, TheLearnFileIsReadAndWrittenUnderItsName) {
  test_support::scratch_dir dir;
  fs::create_directories(dir.path / WORKING_DIR / LEARN_DIR);
  const fs::path learn_file = dir.path / WORKING_DIR / LEARN_DIR / LEARN_NAME;
  const std::string option =
      std::string("setoption name LearnFile value ") + LEARN_DIR + "/" + LEARN_NAME;
  ASSERT_NE(test_support::fen_key(AFTER_NF3) & LEARN_INDEX_MASK,
            test_support::fen_key(AFTER_NC3) & LEARN_INDEX_MASK);
  for (const char* fen : {AFTER_NF3, AFTER_NC3}) {
    session s(dir.path);
    s.engine.send(option);
    s.engine.send("setoption name UCI_AnalyseMode value true");
    EXPECT_EQ(s.ready(), std::vector<std::string>{"readyok"}) << fen << ": nothing refused";
    EXPECT_EQ(s.go(fen, STORING_DEPTH).back().rfind("bestmove ", 0), 0u) << fen;
    EXPECT_EQ(s.quit(), 0) << fen;
    EXPECT_EQ(names_in(dir.path / WORKING_DIR / LEARN_DIR), std::vector<std::string>{LEARN_NAME})
        << fen;
    EXPECT_EQ(names_in(dir.path / WORKING_DIR), std::vector<std::string>{LEARN_DIR}) << fen;
    EXPECT_TRUE(holds_entry(test_support::read_file(learn_file.string()), fen)) << fen;
  }
  EXPECT_TRUE(holds_entry(test_support::read_file(learn_file.string()), AFTER_NF3))
      << "the second session read the first one's entry and saved it again";
}

}  // namespace
