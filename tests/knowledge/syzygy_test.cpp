// Syzygy WDL probing on the real tables: registration and its line, the values of positions
// whose result follows from simple chess reasoning, en passant, the root probe, switching off,
// broken table files and probes from several threads.
#include "knowledge/syzygy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/board_test_util.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "knowledge/syzygy_test_support.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;
using syzygy_test::board_of;
using syzygy_test::captured_output;
using syzygy_test::found_line;
using syzygy_test::names_of;
using syzygy_test::temp_dir;

namespace {

// The same position with colours exchanged and the board turned round.
std::string colour_mirror(const std::string& fen) {
  // Everything before the first blank is the placement; the remaining fields are read separately
  // below.
  const std::size_t blank = fen.find(' ');
  std::string placement = fen.substr(0, blank);
  std::vector<std::string> ranks;
  std::size_t start = 0;
  for (std::size_t slash; (slash = placement.find('/', start)) != std::string::npos;
       start = slash + 1)
    ranks.push_back(placement.substr(start, slash - start));
  // The last rank has no slash after it, so the loop leaves it over.
  ranks.push_back(placement.substr(start));
  std::string out;
  // Only the order of the ranks is reversed; within a rank the files stay as they are, so a man on
  // d1 lands on d8.
  for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
    // Flipping bit 0x20 changes the case of an ASCII letter and with it the man's colour; digits
    // pass unchanged. The cast is needed because isalpha is undefined for negative values.
    for (char c : *r) out += std::isalpha(static_cast<unsigned char>(c)) ? c ^ 0x20 : c;
    if (r + 1 != ranks.rend()) out += '/';
  }
  char side[2], castle[8], ep[4];
  int clock = 0, number = 1;
  // Each width leaves room for the terminating zero. Missing clocks keep their defaults 0 and 1.
  // The castling field is copied as it stands, so callers pass positions without castling rights.
  std::sscanf(fen.c_str() + blank, " %1s %7s %3s %d %d", side, castle, ep, &clock, &number);
  std::string ep_text = ep;
  // The en-passant square changes sides with the pawns: e3 becomes e6 and d6 becomes d3.
  if (ep_text != "-") ep_text[1] = ep_text[1] == '3' ? '6' : '3';
  return out + (side[0] == 'w' ? " b " : " w ") + castle + " " + ep_text + " " +
         std::to_string(clock) + " " + std::to_string(number);
}

// Works on a board of its own, because the probe takes a changeable board and plays captures on
// it.
int wdl_of(const std::string& fen, bool& success) {
  board b = board_of(fen);
  return syzygy_probe_wdl(b, success);
}

// Number of ".rtbw" files and the men of the largest, read from the file names.
void count_tables(const std::string& dir, int& count, int& largest) {
  // Both results start at 0, so a directory without tables gives 0 and 0, the numbers of the line
  // expected for it.
  count = largest = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".rtbw") continue;
    ++count;
    const int men = static_cast<int>(e.path().stem().string().size()) - 1;  // all but the 'v'
    largest = std::max(largest, men);
  }
}

// Memory mappings of table files under the directory in this process, by path; a file mapped
// twice is there twice.
std::vector<std::string> mapped_files(const std::string& dir) {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> paths;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t at = line.find(dir + "/");
    if (at == std::string::npos) continue;
    if (line.find(".rtbw") != std::string::npos || line.find(".rtbz") != std::string::npos)
      paths.push_back(line.substr(at));
  }
  return paths;
}

int mapped_tables(const std::string& dir) { return static_cast<int>(mapped_files(dir).size()); }

using Syzygy = syzygy_test::tables_test;

// Later tests pick entries of the table below by index: 0 must stay king and queen against king
// with White to move, and 2 king and rook against king. Reordering the table would change what
// they test.
struct wdl_case {
  const char* fen;
  int wdl;  // for the side to move
  const char* why;
};

// Every value follows from a few moves of analysis; each case also runs colour-mirrored.
const wdl_case WDL_CASES[] = {
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", WDL_WIN, "king and queen against king"},
    {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", WDL_LOSS, "the lone king cannot take the queen"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", WDL_WIN, "king and rook against king"},
    {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", WDL_LOSS, "the lone king cannot take the rook"},
    {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", WDL_DRAW, "a knight cannot mate"},
    {"4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", WDL_DRAW, "a knight cannot mate"},
    {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", WDL_DRAW, "bishops on squares of one colour"},
    {"4kb2/8/8/8/8/8/8/2B1K3 b - - 0 1", WDL_DRAW, "bishops on squares of one colour"},
    {"8/8/8/4k3/8/8/8/1N2KN2 w - - 0 1", WDL_DRAW, "two knights cannot force mate"},
    {"8/8/8/4k3/8/8/8/1N2KN2 b - - 0 1", WDL_DRAW, "two knights cannot force mate"},
    {"4k3/4P3/4K3/8/8/8/8/8 w - - 0 1", WDL_WIN, "Kd6 Kf7 Kd7 and the pawn queens"},
    {"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", WDL_DRAW, "stalemate"},
    {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", WDL_WIN, "king on the sixth in front of its pawn"},
    {"3k4/8/3K4/3P4/8/8/8/8 b - - 0 1", WDL_LOSS, "king on the sixth in front of its pawn"},
    {"3r3k/8/8/8/8/8/8/K2Q4 w - - 0 1", WDL_WIN, "Qxd8+ leaves king and queen"},
    {"3r3k/8/8/8/8/8/8/K2Q4 b - - 0 1", WDL_WIN, "Rxd1+ leaves king and rook"},
};

TEST_F(Syzygy, FoundLineCountsTheTablesAndTheirMen) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  int count, men;
  count_tables(shared, count, men);
  ASSERT_GT(count, 0);
  int largest = -1;
  EXPECT_EQ(captured_output([&] { largest = syzygy_init(shared.c_str()); }),
            found_line(count, men));
  EXPECT_EQ(largest, men);

  // A directory of two tables listed before the full one: each table counts once.
  temp_dir few;
  few.copy_table(shared, "KQvK");
  few.copy_table(shared, "KNvK");
  EXPECT_EQ(captured_output([&] { largest = syzygy_init(few.path.c_str()); }), found_line(2, 3));
  EXPECT_EQ(largest, 3);
  const std::string both = few.path + ";" + shared;
  EXPECT_EQ(captured_output([&] { largest = syzygy_init(both.c_str()); }), found_line(count, men));
}

// Each of these lists also has to release the table files mapped before it.
TEST_F(Syzygy, DirectoriesWithoutTablesFindNoneAndReleaseTheOldOnes) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir tables, empty;
  tables.copy_table(shared, "KQvK");
  tables.copy_table(shared, "KQvK", ".rtbz");
  for (const std::string& dirs : {empty.path, empty.path + "/absent", std::string(";")}) {
    use_shared(tables.path);
    board b = board_of(WDL_CASES[0].fen);
    bool success = false;
    syzygy_probe_dtz(b, success);
    ASSERT_TRUE(success);
    ASSERT_EQ(mapped_tables(tables.path), 2) << "the WDL and DTZ files, mapped on first use";
    int largest = -1;
    EXPECT_EQ(captured_output([&] { largest = syzygy_init(dirs.c_str()); }), found_line(0, 0))
        << dirs;
    EXPECT_EQ(largest, 0) << dirs;
    EXPECT_EQ(mapped_tables(tables.path), 0) << dirs;
  }
}

TEST_F(Syzygy, BareKingsAreADrawWithoutALookup) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  const board kings = board_of("8/8/3k4/8/8/4K3/8/8 w - - 0 1");
  int value = 99;
  // The direct lookup fails while the full probe below succeeds, so the draw must be decided
  // before any table is asked.
  EXPECT_FALSE(syzygy_table_probe(syzygy_position_of(kings), value)) << "there is no such table";
  bool success = false;
  EXPECT_EQ(wdl_of("8/8/3k4/8/8/4K3/8/8 w - - 0 1", success), WDL_DRAW);
  EXPECT_TRUE(success);
}

TEST_F(Syzygy, KnownPositionsFromBothSidesAndBothColours) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  for (const wdl_case& c : WDL_CASES) {
    // A lookup that mixed up the colours or the side to move could be right for one form of a
    // position and wrong for the other.
    for (const std::string& fen : {std::string(c.fen), colour_mirror(c.fen)}) {
      bool success = false;
      EXPECT_EQ(wdl_of(fen, success), c.wdl) << fen << ": " << c.why;
      EXPECT_TRUE(success) << fen;
    }
  }
}

// The cases cover a loss turned into a draw, a draw turned into a win, and a win that a merely
// drawing capture must not lower. The value with the capture is therefore the better of the two.
struct en_passant_case {
  const char* fen;  // Black to move just after White's double step; the same without "-"
  int without;      // the value the tables give when the capture is not allowed
  int with;
  const char* why;
};

// The tables know nothing of en passant: a capture that does better than the table counts, one
// that does worse is simply not played.
TEST_F(Syzygy, AnEnPassantCaptureCountsWhenItDoesBetter) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  const en_passant_case cases[] = {
      {"8/8/8/8/3pP3/3K4/8/k7 b - e3 0 1", WDL_LOSS, WDL_DRAW,
       "the king is outside the e-pawn's square; dxe3 Kxe3 leaves bare kings"},
      {"8/8/8/8/Pp6/2k5/8/3K4 b - a3 0 1", WDL_DRAW, WDL_WIN,
       "bxa3 leaves a pawn on a3 escorted by its king, out of the white king's reach"},
      {"8/8/8/8/Pp6/8/8/K1k5 b - a3 0 1", WDL_WIN, WDL_WIN,
       "bxa3 only draws, but b3 wins: the capture is not forced"},
  };
  for (const en_passant_case& c : cases) {
    const std::string fen = c.fen;
    // The searched text is five characters long, so this is where the two-character en-passant
    // square starts; the next line puts a single "-" in its place.
    const std::size_t square = fen.find(" b - ") + 5;
    const std::string without_ep = fen.substr(0, square) + "-" + fen.substr(square + 2);
    // The mirrored form has White capturing on the sixth rank, so both directions of the capture
    // are covered.
    for (const bool mirrored : {false, true}) {
      const std::string with = mirrored ? colour_mirror(c.fen) : c.fen;
      const std::string without = mirrored ? colour_mirror(without_ep) : without_ep;
      bool success = false;
      EXPECT_EQ(wdl_of(without, success), c.without) << without;
      EXPECT_TRUE(success);
      EXPECT_EQ(wdl_of(with, success), c.with) << with << ": " << c.why;
      EXPECT_TRUE(success);
    }
  }
}

TEST_F(Syzygy, TheCaptureSearchLeavesTheBoardAsItWas) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  // One ordinary capture and one en passant, where the captured pawn does not stand on the square
  // the capturing pawn moves to.
  for (const char* fen : {"3r3k/8/8/8/8/8/8/K2Q4 w - - 0 1", "8/8/8/8/3pP3/3K4/8/k7 b - e3 0 1"}) {
    board b = board_of(fen);
    const board before = b;
    bool success = false;
    syzygy_probe_wdl(b, success);
    char text[FEN_BUFFER_SIZE], text_before[FEN_BUFFER_SIZE];
    board_write_fen(b, text);
    board_write_fen(before, text_before);
    EXPECT_STREQ(text, text_before);
    EXPECT_EQ(b.key, before.key);
    EXPECT_EQ(b.material_key, before.material_key);
    EXPECT_EQ(b.key_count, before.key_count);
    // Compares the lists byte by byte, so a man put back in a different place in its list fails
    // here although the position text would be the same.
    EXPECT_EQ(std::memcmp(b.piece_list, before.piece_list, sizeof b.piece_list), 0) << fen;
    EXPECT_EQ(std::memcmp(b.pawn_list, before.pawn_list, sizeof b.pawn_list), 0) << fen;
  }
}

// The kept moves are compared only when the filter is expected to act, and the score only for
// roots with more than two legal moves. In the other cases those fields are not checked.
struct root_case {
  const char* fen;
  bool filtered;
  std::set<std::string> kept;
  int root_score;
  const char* why;
};

TEST_F(Syzygy, RootFilterKeepsTheMovesThatKeepTheBestResult) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  // Root results carry no distance to the win: a won root is one below the limit and a lost one
  // its negative.
  constexpr int ROOT_WIN = VALUE_EVAL_LIMIT - 1;
  const root_case cases[] = {
      {"4k3/4P3/4K3/8/8/8/8/8 w - - 0 1",
       true,
       {"e6d6", "e6f6"},
       ROOT_WIN,
       "Kd6 or Kf6 wins; Kd5, Ke5 and Kf5 let the king take the pawn"},
      {"3k4/3R4/8/8/8/8/8/7K b - - 0 1", true, {"d8d7"}, 0, "only Kxd7 draws"},
      {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", false, {}, -ROOT_WIN, "every move loses"},
      {"3k4/1K1R4/8/8/8/8/8/8 b - - 0 1", false, {}, 0, "two legal moves: Kxd7 draws, Ke8 loses"},
  };
  for (const root_case& c : cases) {
    board b = board_of(c.fen);
    move_list root_list, kept;
    generate_legal_moves(root_list, b);
    kept.size = 0;
    int root_score = 12345;
    // The filter acts only if it can drop something. Three losing king moves are all equal, so
    // nothing is filtered; with only two legal moves it stays out even though one draws and the
    // other loses.
    EXPECT_EQ(syzygy_root_probe(b, root_score, root_list, kept), c.filtered) << c.fen;
    if (c.filtered) {
      EXPECT_EQ(names_of(kept), c.kept) << c.fen << ": " << c.why;
    }
    // The position with two legal moves is left out here, so its 0 in the table is not a checked
    // result.
    if (root_list.size > 2) {
      EXPECT_EQ(root_score, c.root_score) << c.fen;
    }
  }
}

struct distance_case {
  const char* fen;
  int dtz;
  const char* why;
};

// The distances follow from a move or two of analysis; each case also runs colour-mirrored.
TEST_F(Syzygy, DistanceToZeroingOfKnownPositions) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  const distance_case cases[] = {
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1, "Ra8 mates"},
      {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", -2, "Kg8 and Ra8 mates"},
      {"8/8/8/8/8/8/4P3/4K2k w - - 0 1", 1, "the pawn's step zeroes and keeps the win"},
      {"8/8/8/8/3k4/8/3P4/3K4 b - - 0 1", 0, "the king in front of the pawn"},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", 0, "a knight cannot mate"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, "bare kings"},
  };
  for (const distance_case& c : cases) {
    for (const std::string& fen : {std::string(c.fen), colour_mirror(c.fen)}) {
      board b = board_of(fen);
      bool success = false;
      EXPECT_EQ(syzygy_probe_dtz(b, success), c.dtz) << fen << ": " << c.why;
      EXPECT_TRUE(success) << fen;
    }
  }
  temp_dir wdl_only;
  wdl_only.copy_table(shared, "KRvK");
  use_shared(wdl_only.path);
  board b = board_of(cases[0].fen);
  bool success = true;
  syzygy_probe_dtz(b, success);
  EXPECT_FALSE(success) << "no distance table";
}

// A path of nothing but blanks is said and changes nothing: the tables in force still answer.
TEST_F(Syzygy, ABlankPathIsSaidAndKeepsTheTables) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  const int largest = syzygy_largest();
  ASSERT_GT(largest, 0);
  for (const char* blank : {static_cast<const char*>(nullptr), "", " ", "   ", "\t "}) {
    const char* shown = blank == nullptr ? "(null)" : blank;
    bool taken = true;
    EXPECT_EQ(captured_output([&] { taken = syzygy_path(blank); }),
              "info string syzygy_path(): missing argument\n")
        << "[" << shown << "]";
    EXPECT_FALSE(taken) << "[" << shown << "]";
    EXPECT_EQ(syzygy_largest(), largest) << "[" << shown << "]";
    EXPECT_EQ(syzygy_path_text(), shared) << "[" << shown << "]";
    bool success = false;
    EXPECT_EQ(wdl_of(WDL_CASES[0].fen, success), WDL_WIN) << "[" << shown << "]";
    EXPECT_TRUE(success) << "[" << shown << "]";
  }
}

// The preparation sets "SyzygyPath" only when it is not the list in force: its line was printed
// when the list was set. syzygy_path itself scans again, the same list or not.
TEST_F(Syzygy, ThePreparationLeavesTheListInForceAlone) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir few;
  few.copy_table(shared, "KQvK");
  EXPECT_EQ(syzygy_path_text(), std::string("<empty>"));
  EXPECT_EQ(captured_output([] { syzygy_prepare("<empty>"); }), "");
  EXPECT_EQ(captured_output([&] { syzygy_prepare(few.path.c_str()); }), found_line(1, 3));
  EXPECT_EQ(captured_output([&] { syzygy_prepare(few.path.c_str()); }), "");
  few.copy_table(shared, "KRvK");
  EXPECT_EQ(captured_output([&] { syzygy_path(few.path.c_str()); }), found_line(2, 3))
      << "the same list again finds the table copied in since";
  EXPECT_EQ(captured_output([&] { syzygy_prepare(few.path.c_str()); }), "");
  EXPECT_EQ(captured_output([] { syzygy_path("<empty>"); }), "");
  EXPECT_EQ(captured_output([] { syzygy_prepare("<empty>"); }), "");
  EXPECT_EQ(syzygy_largest(), 0);
}

// A directory list of any length is read whole: past 256 characters, past 128 directories, and
// with a directory whose own name is longer than 256 characters.
TEST_F(Syzygy, ADirectoryListOfAnyLengthIsReadWhole) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir tables;
  tables.copy_table(shared, "KQvK");
  temp_dir deep;
  const std::string long_name(200, 'd');
  const fs::path nested = fs::path(deep.path) / long_name / long_name;
  fs::create_directories(nested);
  fs::copy_file(fs::path(shared) / "KRvK.rtbw", nested / "KRvK.rtbw");
  std::string padded = tables.path;  // the same directory, spelt long
  while (padded.size() < 600) padded += "/.";
  std::string many;
  for (int i = 0; i < 150; ++i) many += tables.path + "/absent" + std::to_string(i) + ";";
  const struct {
    std::string list;
    int count;
    const char* why;
  } cases[] = {
      {padded, 1, "one directory named in 600 characters"},
      {many + tables.path, 1, "the tables' directory after 150 others"},
      {nested.string(), 1, "a directory whose name is over 400 characters long"},
      {many + nested.string() + ";" + padded, 2, "all of it"},
  };
  for (const auto& c : cases) {
    ASSERT_GT(c.list.size(), 256u);
    EXPECT_EQ(captured_output([&] { syzygy_path(c.list.c_str()); }), found_line(c.count, 3))
        << c.why;
    EXPECT_EQ(syzygy_path_text(), c.list) << c.why;
  }
  bool success = false;
  EXPECT_EQ(wdl_of(WDL_CASES[2].fen, success), WDL_WIN) << "the rook table under the long name";
  EXPECT_TRUE(success);
  EXPECT_EQ(wdl_of(WDL_CASES[0].fen, success), WDL_WIN);
  EXPECT_TRUE(success);
}

TEST_F(Syzygy, EmptyPathSwitchesProbingOffAndKeepsTheTables) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  bool success = false;
  wdl_of(WDL_CASES[0].fen, success);
  ASSERT_TRUE(success);
  for (const char* off : {"<empty>", "<EMPTY>"}) {
    use_shared(shared);
    EXPECT_EQ(captured_output([off] { syzygy_path(off); }), "") << off;
    EXPECT_EQ(syzygy_largest(), 0);
    success = true;
    EXPECT_EQ(wdl_of(WDL_CASES[0].fen, success), 0);
    EXPECT_FALSE(success) << off;
    int value = 0;
    EXPECT_TRUE(syzygy_table_probe(syzygy_position_of(board_of(WDL_CASES[0].fen)), value));
  }
}

// The first lookup of an unusable table prints why once; its material is not tried again.
TEST_F(Syzygy, UnusableTablesReportOnceAndFailTheProbe) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir dir;
  dir.copy_table(shared, "KQvK");
  dir.copy_table(shared, "KRvK");
  dir.copy_table(shared, "KNvK");
  dir.damage_first_byte("KRvK");
  EXPECT_EQ(captured_output([&dir] { syzygy_path(dir.path.c_str()); }), found_line(3, 3));
  const std::string rook = WDL_CASES[2].fen;
  bool success = true;
  EXPECT_EQ(captured_output([&] { wdl_of(rook, success); }), "info string Corrupted table.\n");
  EXPECT_FALSE(success);
  EXPECT_EQ(captured_output([&] { wdl_of(colour_mirror(rook), success); }), "");
  EXPECT_FALSE(success);
  EXPECT_EQ(wdl_of(WDL_CASES[0].fen, success), WDL_WIN) << "the sound table still answers";
  EXPECT_TRUE(success);

  // A file gone between registration and first use.
  fs::remove(fs::path(dir.path) / "KNvK.rtbw");
  const std::string knight = WDL_CASES[4].fen;
  EXPECT_EQ(captured_output([&] { wdl_of(knight, success); }),
            "info string Could not find KNvK.rtbw\n");
  EXPECT_FALSE(success);
  EXPECT_EQ(captured_output([&] { wdl_of(knight, success); }), "");
  EXPECT_FALSE(success);
}

// A file's men must be the material its name gives: KRvK's file under the name KvKR (the lone
// king's side named first, so White's in the index) is refused, not read with colours mixed up.
TEST_F(Syzygy, AFileUnderAnotherMaterialsNameIsCorrupted) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir dir;
  fs::copy_file(fs::path(shared) / "KRvK.rtbw", fs::path(dir.path) / "KvKR.rtbw");
  EXPECT_EQ(captured_output([&dir] { syzygy_path(dir.path.c_str()); }), found_line(1, 3));
  bool success = true;
  EXPECT_EQ(captured_output([&] { wdl_of(WDL_CASES[2].fen, success); }),
            "info string Corrupted table.\n");
  EXPECT_FALSE(success);
}

// Directory names are split at ';' only: a ':' belongs to the name.
TEST_F(Syzygy, ADirectoryNameMayHoldAColon) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir odd("colon:name");
  odd.copy_table(shared, "KQvK");
  temp_dir other("other");
  other.copy_table(shared, "KRvK");
  const std::string both = odd.path + ";" + other.path;
  EXPECT_EQ(captured_output([&both] { syzygy_path(both.c_str()); }), found_line(2, 3));
  bool success = false;
  EXPECT_EQ(captured_output([&] { EXPECT_EQ(wdl_of(WDL_CASES[0].fen, success), WDL_WIN); }), "");
  EXPECT_TRUE(success);
  EXPECT_EQ(wdl_of(WDL_CASES[3].fen, success), WDL_LOSS);
  EXPECT_TRUE(success);
}

// Eight threads probe WDL and DTZ at once from a fresh registration, so that they meet on the
// first use of many tables: every answer is the one a single thread got beforehand from a
// separate registration of the shared tables, and each file is mapped once. Run under
// ThreadSanitizer (scripts/test.sh --tsan) this shows the loading race-free.
TEST(ParallelSyzygy, EightThreadsProbeWhileTablesLoadOnFirstUse) {
  if (!option_table_ready()) options_init();
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir dir;
  const int files = dir.copy_all(shared);
  ASSERT_EQ(files, 70);
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 3;
  // The known positions and every position one legal move away, of the many materials their
  // captures and promotions reach.
  std::vector<board> positions;
  for (const wdl_case& c : WDL_CASES) {
    for (const std::string& fen : {std::string(c.fen), colour_mirror(c.fen)}) {
      board b = board_of(fen);
      positions.push_back(b);
      move_list list;
      generate_legal_moves(list, b);
      for (int i = 0; i < list.size; ++i) {
        undo_info undo;
        make_move(b, list.moves[i], undo);
        positions.push_back(b);
        unmake_move(b, list.moves[i], undo);
      }
    }
  }
  for (const std::string& table : syzygy_test::table_names(shared)) {
    for (const std::string& fen : syzygy_test::random_fens(table, 20, table.size())) {
      positions.push_back(board_of(fen));
    }
  }
  std::vector<int> expected_wdl, expected_dtz;
  syzygy_startup();
  captured_output([&] { syzygy_path(shared.c_str()); });
  for (board& b : positions) {
    bool success = false;
    expected_wdl.push_back(syzygy_probe_wdl(b, success));
    ASSERT_TRUE(success);
    expected_dtz.push_back(syzygy_probe_dtz(b, success));
    ASSERT_TRUE(success);
  }
  syzygy_startup();
  captured_output([&] { syzygy_path(dir.path.c_str()); });
  ASSERT_EQ(mapped_tables(dir.path), 0) << "nothing is mapped before its first use";
  std::vector<int> wrong(THREADS, 0);
  std::atomic<int> waiting{THREADS};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      std::vector<board> boards = positions;
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      for (int round = 0; round < ROUNDS; ++round) {
        // Each thread walks the positions from a different start.
        for (std::size_t k = 0; k < boards.size(); ++k) {
          const std::size_t i = (k + static_cast<std::size_t>(t) * 7) % boards.size();
          bool success = false;
          if (syzygy_probe_wdl(boards[i], success) != expected_wdl[i] || !success) ++wrong[t];
          if (syzygy_probe_dtz(boards[i], success) != expected_dtz[i] || !success) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  const std::vector<std::string> mapped = mapped_files(dir.path);
  const std::set<std::string> distinct(mapped.begin(), mapped.end());
  const long wdl_files = std::count_if(mapped.begin(), mapped.end(), [](const std::string& path) {
    return path.find(".rtbw") != std::string::npos;
  });
  EXPECT_EQ(wdl_files, 35) << "every WDL file is used";
  EXPECT_GT(mapped.size() - static_cast<std::size_t>(wdl_files), 25u) << "DTZ files";
  EXPECT_EQ(distinct.size(), mapped.size()) << "a file mapped more than once";
  syzygy_startup();
}

}  // namespace
