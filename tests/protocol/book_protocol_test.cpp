// The opening book as an interface sees it: a book hit answers a timed "go" at once with one
// line and "info string book move"; infinite and ponder searches never consult it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "knowledge/book_file_util.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "support/shared_data.h"

namespace {

// Runs the engine as a child process in a scratch directory and judges its book handling purely by
// the lines it prints. Most tests write a small book from START, send options and a position, then
// collect output up to "bestmove" and count lines by prefix. A book hit shows as one BOOK_LINE
// plus "info string book move", a real search as "info depth" lines. The reads consume the output,
// so each check covers only what was printed since the previous read.
const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Depth and score are fixed while the counters may vary. The one group captures a four-character
// move, so a promotion such as a7a8q would not match.
const std::regex BOOK_LINE(
    "info multipv 1 depth 1 seldepth \\d+ score cp 1 time \\d+ nodes \\d+ tbhits \\d+ pv "
    "([a-h][1-8][a-h][1-8])");

bool starts_with(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

// Counts by prefix alone: "info depth 1" also counts a line beginning "info depth 12".
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += starts_with(line, prefix);
  return n;
}

// An engine started in a directory holding the default book file "book_small.bin".
struct book_session {
  // The engine must stay declared after the directory: members are built in this order and
  // destroyed in reverse, so the directory exists for the engine's whole life.
  test_support::scratch_dir dir;
  engine_process engine;
  // The comma expression writes the book first, drops the returned 0 and passes the directory on,
  // so the file is there before the engine starts.
  explicit book_session(const std::string& book_move)
      : dir(), engine((write_default_book(dir, book_move), dir.path.string())) {}
  static int write_default_book(const test_support::scratch_dir& d, const std::string& m) {
    test_support::write_book(d.file("book_small.bin"), {test_support::book_move(START, m, 1)});
    return 0;
  }
  // Setup lines go out before "isready", so the options are in force during the preparation.
  // Whatever they print is read away here and never reaches the caller's counts.
  void ready(const std::vector<std::string>& setup = {}) {
    engine.send("uci");
    engine.read_until("uciok");
    for (const std::string& line : setup) engine.send(line);
    engine.send("isready");
    engine.read_until("readyok");
    engine.send("position startpos");
  }
};

TEST(BookProtocol, TimedSearchPlaysTheBookMoveWithoutSearching) {
  for (const char* go :
       {"go wtime 60000 btime 60000 winc 1000 binc 1000", "go depth 5", "go movetime 500"}) {
    book_session s("d2d4");
    s.ready();
    s.engine.send(go);
    const std::vector<std::string> lines = s.engine.read_until("bestmove");
    ASSERT_FALSE(lines.empty()) << go;
    EXPECT_EQ(lines.back(), "bestmove d2d4") << go;
    std::smatch m;
    int book_lines = 0;
    // The match object points into the line it matched, so the captured move is checked while that
    // line is at hand.
    for (const std::string& line : lines)
      if (std::regex_match(line, m, BOOK_LINE)) {
        ++book_lines;
        EXPECT_EQ(m[1], "d2d4");
      }
    EXPECT_EQ(book_lines, 1) << go;
    EXPECT_EQ(count_prefix(lines, "info string book move"), 1) << go;
    // The book's own line begins "info multipv", so it does not count as "info depth".
    EXPECT_EQ(count_prefix(lines, "info depth"), 0) << go << ": no search runs";
  }
}

TEST(BookProtocol, InfiniteAndPonderSearchesIgnoreTheBook) {
  for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
    book_session s("h2h3");
    s.ready();
    s.engine.send(go);
    // Waiting for depth 3 before "stop" proves that a search is under way and has not been cut
    // short at once.
    std::vector<std::string> lines = s.engine.read_until("info depth 3");
    s.engine.send("stop");
    const std::vector<std::string> rest = s.engine.read_until("bestmove");
    // Both reads are joined because a book line could come before the first stop mark as well as
    // after it.
    lines.insert(lines.end(), rest.begin(), rest.end());
    ASSERT_TRUE(starts_with(lines.back(), "bestmove")) << go;
    EXPECT_GE(count_prefix(lines, "info depth 1"), 1) << go << ": the search runs";
    EXPECT_EQ(count_prefix(lines, "info string book move"), 0) << go;
  }
}

// "OwnBook" switched on after the preparation: the next search opens the book and plays from it.
TEST(BookProtocol, OwnBookSwitchedOnLaterOpensTheBookAtTheNextSearch) {
  book_session s("h2h3");
  s.ready({"setoption name OwnBook value false"});
  // No "isready" follows, so only the "go" below can make the engine open the book.
  s.engine.send("setoption name OwnBook value true");
  s.engine.send("go depth 3");
  const std::vector<std::string> lines = s.engine.read_until("bestmove");
  EXPECT_EQ(count_prefix(lines, "info string book move"), 1);
  EXPECT_EQ(lines.back(), "bestmove h2h3");
}

TEST(BookProtocol, BookFileReactionSaysWhetherTheBookWasLoaded) {
  book_session s("d2d4");
  test_support::write_book(s.dir.file("other.bin"), {test_support::book_move(START, "c2c4", 1)});
  s.ready();
  s.engine.send("setoption name BookFile value other.bin");
  EXPECT_EQ(s.engine.read_until("info string").back(), "info string Book other.bin loaded");
  s.engine.send("position startpos");
  s.engine.send("go wtime 60000 btime 60000");
  EXPECT_EQ(s.engine.read_until("bestmove").back(), "bestmove c2c4");
  s.engine.send("setoption name BookFile value missing.bin");
  EXPECT_EQ(s.engine.read_until("info string").back(), "info string Book missing.bin not found");
  s.engine.send("go depth 2");
  const std::vector<std::string> lines = s.engine.read_until("bestmove");
  EXPECT_EQ(count_prefix(lines, "info string book move"), 0) << "no book now";
  // The capital B keeps this count apart from "book move". The "not found" line was consumed by
  // the read above, so a second one here would be a repeat.
  EXPECT_EQ(count_prefix(lines, "info string Book"), 0) << "the absence was said already";
}

// Only a regular readable file is a book: a directory, a FIFO (whose opening would wait for a
// writer) or a file without read permission is not found, and the engine goes on searching.
TEST(BookProtocol, PathsThatAreNoReadableFileAreNotFound) {
  test_support::scratch_dir dir;
  const std::string fifo = dir.file("book.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string locked = dir.file("locked.bin");
  test_support::write_book(locked, {test_support::book_move(START, "c2c4", 1)});
  // Permission is removed only after the book is written, so the content is valid and only the
  // access fails.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const bool reads_anything = access(locked.c_str(), R_OK) == 0;  // root reads it all the same
  // "/dev/null" can be opened and read but is a device, not a regular file.
  std::vector<std::string> paths = {dir.path.string(), fifo, dir.file("absent.bin"), "/dev/null"};
  if (!reads_anything) paths.push_back(locked);
  for (const std::string& path : paths) {
    engine_process engine(dir.path.string());
    engine.send("isready");
    engine.read_until("readyok");
    engine.send("setoption name BookFile value " + path);
    // "readyok" marks the end of the reaction, so a missing or an additional line fails the exact
    // comparison below.
    engine.send("isready");
    const std::vector<std::string> said = engine.read_until("readyok", 10.0);
    EXPECT_EQ(said,
              (std::vector<std::string>{"info string Book " + path + " not found", "readyok"}))
        << path;
    engine.send("position startpos");
    engine.send("go depth 2");
    const std::vector<std::string> lines = engine.read_until("bestmove", 10.0);
    ASSERT_FALSE(lines.empty()) << path << ": " << engine.error_text();
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << path << ": " << engine.error_text();
    EXPECT_EQ(count_prefix(lines, "info string book move"), 0) << path;
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0) << path;
  }
}

// With "OwnBook" on and no book file, the first search says so, once.
TEST(BookProtocol, MissingDefaultBookIsSaidAtTheFirstSearchOnce) {
  test_support::scratch_dir dir;  // no book_small.bin here
  engine_process engine(dir.path.string());
  // No "isready" is sent first, so the message has to appear within the output of the first
  // search.
  engine.send("position startpos");
  for (int search = 0; search < 2; ++search) {
    engine.send("go depth 2");
    const std::vector<std::string> lines = engine.read_until("bestmove", 10.0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
    EXPECT_EQ(count_prefix(lines, "info string Book book_small.bin not found"), search == 0 ? 1 : 0)
        << "search " << search + 1;
  }
  // The reaction to BookFile is still unread when "go" is sent, so it lands in the same output. A
  // count of 1 therefore means the search with the book off added no line of its own.
  engine.send("setoption name OwnBook value false");
  engine.send("setoption name BookFile value absent.bin");
  engine.send("go depth 1");
  const std::vector<std::string> off = engine.read_until("bestmove", 10.0);
  EXPECT_EQ(count_prefix(off, "info string Book"), 1) << "only the reaction to BookFile";
}

TEST(BookProtocol, SharedPerformanceBookAnswersTheStartPosition) {
  REQUIRE_SHARED_FILE(path, "books/performance.bin");
  test_support::scratch_dir dir;
  engine_process engine(dir.path.string());
  engine.send("setoption name BookFile value " + path);
  engine.send("isready");
  engine.read_until("readyok");
  engine.send("position startpos");
  engine.send("go wtime 60000 btime 60000");
  const std::vector<std::string> lines = engine.read_until("bestmove");
  EXPECT_EQ(count_prefix(lines, "info string book move"), 1);
  const std::string best = lines.back();
  // Three first moves are accepted, so the test does not depend on which of them the engine picks.
  EXPECT_TRUE(best == "bestmove e2e4" || best == "bestmove d2d4" || best == "bestmove c2c4")
      << best;
}

}  // namespace
