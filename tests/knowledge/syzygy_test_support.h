// Helpers of the Syzygy tests: positions of a table's material, captured output, the
// found-tablebases line, temporary table directories made from copies of the shared tables,
// scripted table answers and the fixture that starts every test with nothing registered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"

namespace syzygy_test {

// A man of a table's material.
struct man {
  int colour;  // 0 the name's first side, white here
  int kind;    // slot 1 pawn .. 6 king
};

// The men of a table name ("KRvKP"), the first side white.
std::vector<man> men_of(const std::string& name);
// The FEN of the men on the squares (a1 = 0), `side` (0 White) to move, no castling or en passant.
std::string fen_of(const std::vector<man>& men, const int* squares, int side);
// Whether the side not to move is out of check there (kings apart included).
bool legal(const std::vector<man>& men, const int* squares, int side);
std::uint64_t next_random(std::uint64_t& state);
// The materials of the directory's WDL files, sorted.
std::vector<std::string> table_names(const std::string& dir);
// Legal positions of the material at random, reproducibly from the seed.
std::vector<std::string> random_fens(const std::string& table, int count, std::uint64_t seed);

// Standard output written by the action (uci_send included, even while output is silenced).
std::string captured_output(const std::function<void()>& action);
// The line syzygy_init prints, with the empty line after it.
std::string found_line(int count, int men);

// A fresh directory under the system's temporary directory, removed with the object.
struct temp_dir {
  std::string path;
  explicit temp_dir(const char* name_part = "syzygy");
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  // Copies "<name><extension>" from the directory, writable.
  void copy_table(const std::string& from_dir, const char* name,
                  const char* extension = ".rtbw") const;
  // Copies every file of the directory; returns how many.
  int copy_all(const std::string& from_dir) const;
  // Zeroes the first byte of the copy, so that the file's magic bytes are wrong.
  void damage_first_byte(const char* name) const;
};

board board_of(const std::string& fen);
std::string move_name(move m);
// The moves of the list in UCI notation.
std::set<std::string> names_of(const move_list& list);

// Table answers a test scripts by position (a FEN's placement and side to move: en passant and
// the clocks are no part of a table's position). While the object lives the probes ask it
// instead of the registry, as if tables of up to `largest` men were there; a position without
// an answer fails its lookup and is noted in `unscripted`. Its end leaves the start-up state.
class scripted_tables {
 public:
  explicit scripted_tables(int largest = 6);
  ~scripted_tables();
  scripted_tables(const scripted_tables&) = delete;
  scripted_tables& operator=(const scripted_tables&) = delete;
  // The WDL table's value of the position, for its side to move.
  void wdl(const std::string& fen, int value);
  // The DTZ table's stored value of the position: plies to its zeroing move, minus one.
  void dtz(const std::string& fen, int stored);
  // The answers the probes get, counted; false (and the position noted) for none.
  bool answer_wdl(const board& b, int& value);
  bool answer_dtz(const board& b, int& stored);
  std::vector<std::string> unscripted;  // positions looked up without an answer, in order
  int lookups = 0;                      // WDL and DTZ lookups made

 private:
  bool answer(const std::map<std::string, int>& answers, const board& b, int& value);
  std::map<std::string, int> wdl_;
  std::map<std::string, int> dtz_;
};

// Every test starts and ends with no tables and the Syzygy options at their defaults.
class tables_test : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Registers the directory's tables, its found-tablebases line swallowed.
  static void use_shared(const std::string& dir);
};

}  // namespace syzygy_test
