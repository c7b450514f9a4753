// What a user's files and paths can do to a running engine: a book cut short after it was
// opened, FIFOs where tables or the log should be, a table the address space has no room for,
// blank and very long tablebase paths and a tablebase cache the system cannot give. Each is said
// in an "info string" line at most, and the engine goes on answering and searching.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "knowledge/book_file_util.h"
#include "support/address_limit.h"
#include "support/egtb_fixture.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KQK = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
const char* const KRK = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
const std::regex SCORE_LINE(
    "info multipv 1 depth \\d+ seldepth \\d+ score (cp|mate) (-?\\d+) time \\d+ nodes \\d+ "
    "tbhits (\\d+) pv .*");

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

struct search_result {
  std::vector<std::string> lines;
  std::string score;  // "cp 29743" of the last line printed
  long long tbhits = -1;
  bool ended = false;  // a bestmove came
};

// An engine for one test, in `dir` when given, after "uci".
struct session {
  engine_process engine;
  explicit session(const std::string& dir = "", const std::vector<std::string>& environment = {})
      : engine(dir, "", environment) {
    EXPECT_TRUE(engine.started());
    engine.send("uci");
    engine.read_until("uciok");
  }
  // The lines up to "readyok", which must come within the second.
  std::vector<std::string> ready() {
    engine.send("isready");
    std::vector<std::string> lines = engine.read_until("readyok", 1.0);
    EXPECT_FALSE(lines.empty() || lines.back() != "readyok") << "no readyok within a second";
    return lines;
  }
  // Sets the directory list as "SyzygyPath"; the lines up to "readyok".
  std::vector<std::string> use_tables(const std::string& list) {
    engine.send("setoption name SyzygyPath value " + list);
    return ready();
  }
  search_result search(const std::string& fen, int depth) {
    engine.send("position fen " + fen);
    engine.send("go depth " + std::to_string(depth));
    search_result r;
    r.lines = engine.read_until("bestmove", 20.0);
    r.ended = !r.lines.empty() && r.lines.back().rfind("bestmove ", 0) == 0;
    std::smatch m;
    for (const std::string& line : r.lines) {
      if (!std::regex_match(line, m, SCORE_LINE)) continue;
      r.score = m[1].str() + " " + m[2].str();
      r.tbhits = std::stoll(m[3]);
    }
    return r;
  }
  // The value "uci" lists for the option now.
  std::string listed(const std::string& name) {
    engine.send("uci");
    const std::string prefix = "option name " + name + " type string default ";
    for (const std::string& line : engine.read_until("uciok"))
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "(not listed)";
  }
  int quit() {
    engine.send("quit");
    return engine.wait();
  }
};

// Copies the named files of the shared tables into the directory.
void copy_tables(const std::string& shared, const test_support::scratch_dir& dir,
                 std::initializer_list<const char*> names) {
  for (const char* name : names) fs::copy_file(fs::path(shared) / name, dir.path / name);
}

// The tables answered and scored the win far beyond what the evaluation gives a queen or rook
// ending.
bool table_win(const search_result& r) {
  return r.score.rfind("cp ", 0) == 0 && std::stoi(r.score.substr(3)) > 10000 && r.tbhits > 0;
}

// A book file cut short between "setoption name BookFile" and "go": each search says so once
// and searches instead. The book is larger than the stream's buffer, so that the cut is seen.
TEST(UserFilesProtocol, ABookCutShortAfterItWasOpenedIsSaidAndTheEngineSearches) {
  test_support::scratch_dir dir;
  std::vector<test_support::book_record> records;
  for (int i = 1; i <= 2000; ++i)
    records.push_back({static_cast<hash_key>(i) * 0x9E3779B97F4A7C15ULL, 1, 1});
  records.push_back(test_support::book_move(START, "d2d4", 1));
  test_support::write_book(dir.file("games.bin"), records);
  session s(dir.path.string());
  s.ready();
  s.engine.send("setoption name BookFile value games.bin");
  EXPECT_EQ(s.engine.read_until("info string").back(), "info string Book games.bin loaded");
  fs::resize_file(dir.file("games.bin"), 20);
  for (int search = 1; search <= 2; ++search) {
    const search_result r = s.search(START, 3);
    ASSERT_TRUE(r.ended) << "search " << search << ": " << s.engine.error_text();
    EXPECT_EQ(count_prefix(r.lines,
                           "info string Book games.bin: read_integer(): fgetc(): EOF "
                           "reached"),
              1)
        << "search " << search;
    EXPECT_EQ(count_prefix(r.lines, "info string book move"), 0) << "search " << search;
    EXPECT_GE(count_prefix(r.lines, "info depth 3"), 1) << "search " << search << ": it searched";
  }
  s.ready();
  EXPECT_EQ(s.quit(), 0);
}

// Registration only asks whether a table's file is a regular file: a FIFO of a table's name is
// no table and is never opened (opening it would wait for a writer for ever).
TEST(UserFilesProtocol, AFifoNamedLikeATableIsNoTable) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  test_support::scratch_dir dir;
  copy_tables(shared, dir, {"KQvK.rtbw"});
  ASSERT_EQ(mkfifo(dir.file("KRvK.rtbw").c_str(), 0600), 0);
  session s;
  ASSERT_EQ(
      s.use_tables(dir.path.string()),
      (std::vector<std::string>{"info string Found 1 tablebases with up to 3-man.", "readyok"}));
  EXPECT_TRUE(table_win(s.search(KQK, 6))) << "the other table answers";
  const search_result rook = s.search(KRK, 6);
  EXPECT_TRUE(rook.ended);
  EXPECT_EQ(rook.tbhits, 0);
  EXPECT_EQ(count_prefix(rook.lines, "info string"), 0);
  EXPECT_EQ(s.quit(), 0);
}

// A table's file replaced by a FIFO after registration is refused at its first use, unopened.
TEST(UserFilesProtocol, ATableReplacedByAFifoIsDroppedAtFirstUse) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  test_support::scratch_dir dir;
  copy_tables(shared, dir, {"KQvK.rtbw", "KRvK.rtbw"});
  session s;
  s.use_tables(dir.path.string());
  fs::remove(dir.path / "KRvK.rtbw");
  ASSERT_EQ(mkfifo(dir.file("KRvK.rtbw").c_str(), 0600), 0);
  const search_result rook = s.search(KRK, 6);
  ASSERT_TRUE(rook.ended) << "the search ends";
  EXPECT_EQ(count_prefix(rook.lines, "info string Could not find KRvK.rtbw"), 1);
  EXPECT_EQ(rook.tbhits, 0);
  EXPECT_TRUE(table_win(s.search(KQK, 6)));
  s.ready();
  EXPECT_EQ(s.quit(), 0);
}

// The engine's address space limited to what it holds after preparation plus 256 megabytes: a
// table file of 1.5 gigabytes (sparse, it takes no room on the disk; small enough for a 32-bit
// build to see its size) cannot be mapped. It is said and dropped in the middle of the search,
// and the small table still maps and answers.
TEST(UserFilesProtocol, ATableThatCannotBeMappedIsDroppedAndTheSearchGoesOn) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  test_support::scratch_dir dir;
  copy_tables(shared, dir, {"KRvK.rtbw"});
  const std::string huge = dir.file("KQvK.rtbw");
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{3} << 29);
  // AddressSanitizer's allocator may need room of its own: it returns null rather than ending.
  session s("", {"ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0"});
  s.use_tables(dir.path.string());
  ASSERT_TRUE(test_support::limit_address_space_of(s.engine.pid(), std::size_t{256} << 20));
  const search_result queen = s.search(KQK, 6);
  ASSERT_TRUE(queen.ended) << s.engine.error_text();
  EXPECT_EQ(count_prefix(queen.lines, "info string file_map_open(): mmap() failed, name = " + huge +
                                          ", error = Cannot allocate memory"),
            1);
  EXPECT_EQ(queen.tbhits, 0);
  EXPECT_TRUE(table_win(s.search(KRK, 6)));
  EXPECT_EQ(count_prefix(s.search(KQK, 6).lines, "info string"), 0) << "said once, then dropped";
  EXPECT_EQ(s.quit(), 0);
}

// A value of blanks names no directory list: said, and the list in force stays, in the prober
// and in the option as "uci" lists it.
TEST(UserFilesProtocol, ABlankSyzygyPathIsSaidAndKeepsTheTables) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  session s;
  s.use_tables(shared);
  for (const char* blanks : {" ", "   ", "\t"}) {
    EXPECT_EQ(s.use_tables(blanks),
              (std::vector<std::string>{"info string syzygy_path(): missing argument", "readyok"}));
    EXPECT_EQ(s.listed("SyzygyPath"), shared);
  }
  // Nothing at all after "value ": the option keeps its text, and the reaction finds the list in
  // force, which it scans again as if it had been sent again.
  const std::vector<std::string> again = s.use_tables("");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].rfind("info string Found ", 0), 0u) << again[0];
  EXPECT_EQ(s.listed("SyzygyPath"), shared);
  EXPECT_TRUE(table_win(s.search(KQK, 6)));
  EXPECT_EQ(s.quit(), 0);
}

// The same with the recording tablebase library bound: "NalimovPath" keeps its list.
TEST(UserFilesProtocol, ABlankNalimovPathIsSaidAndKeepsTheList) {
  session s("", {test_support::library_path_setting(test_support::egtb_fixture_dir("recording"))});
  s.engine.send("setoption name NalimovPath value fixture tables");
  s.ready();
  s.engine.send("setoption name NalimovPath value   ");
  EXPECT_EQ(s.ready(),
            (std::vector<std::string>{"info string egtb_path(): missing argument", "readyok"}));
  EXPECT_EQ(s.listed("NalimovPath"), "fixture tables");
  EXPECT_TRUE(s.search(KQK, 3).ended);
  EXPECT_EQ(s.quit(), 0);
}

// A directory list longer than any fixed buffer: the tables' directory comes after 300
// characters of others and is read.
TEST(UserFilesProtocol, ALongSyzygyPathIsReadWhole) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  std::string list;
  while (list.size() < 300) list += shared + "/absent" + std::to_string(list.size()) + ";";
  list += shared;
  session s;
  const std::vector<std::string> lines = s.use_tables(list);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0], "info string Found 0 tablebases with up to 0-man.");
  EXPECT_TRUE(table_win(s.search(KQK, 6)));
  EXPECT_EQ(s.quit(), 0);
}

// A cache of 1024 megabytes with the address space limited to what the engine holds plus 256:
// said, and the engine goes on with the cache it had.
TEST(UserFilesProtocol, ANalimovCacheTheSystemCannotGiveIsSaid) {
  session s("", {test_support::library_path_setting(test_support::egtb_fixture_dir("recording")),
                 "ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0"});
  s.engine.send("setoption name NalimovPath value fixture tables");
  s.ready();
  ASSERT_TRUE(test_support::limit_address_space_of(s.engine.pid(), std::size_t{256} << 20));
  s.engine.send("setoption name NalimovCache value 1024");
  EXPECT_EQ(s.ready(),
            (std::vector<std::string>{"info string my_malloc(): malloc(): Cannot allocate memory",
                                      "readyok"}));
  EXPECT_TRUE(s.search(KQK, 3).ended);
  EXPECT_EQ(s.quit(), 0);
}

// With "Log" on, a FIFO, a directory or a device named like the log is no log: the lines are
// dropped and the engine answers as before.
TEST(UserFilesProtocol, ALogNameThatIsNoFileIsLeftAlone) {
  const std::vector<std::string> kinds = {"fifo", "directory", "device"};
  for (const std::string& kind : kinds) {
    test_support::scratch_dir dir;
    const fs::path log = dir.path / "vornak.log";
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    } else if (kind == "directory") {
      fs::create_directory(log);
    } else {
      fs::create_symlink("/dev/null", log);
    }
    session s(dir.path.string());
    s.engine.send("setoption name Log value true");
    const std::vector<std::string> said = s.ready();
    ASSERT_FALSE(said.empty()) << kind;
    ASSERT_EQ(said.back(), "readyok") << kind;
    const search_result r = s.search(START, 2);
    EXPECT_TRUE(r.ended) << kind;
    s.ready();
    EXPECT_EQ(s.quit(), 0) << kind;
    EXPECT_EQ(fs::status(log).type(), kind == "fifo"        ? fs::file_type::fifo
                                      : kind == "directory" ? fs::file_type::directory
                                                            : fs::file_type::character)
        << kind;
  }
}

}  // namespace
