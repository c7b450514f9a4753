#include "knowledge/syzygy_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/board_test_util.h"
#include "board/move.h"
#include "common/options.h"
#include "common/output.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_lookup.h"

namespace fs = std::filesystem;

namespace syzygy_test {

namespace {

// A man's kind is his letter's index here, so P is 1 and K is 6; the leading blank keeps 0 free.
// men_of reads the string from letter to kind, fen_of from kind to letter.
constexpr const char* KIND_LETTERS = " PNBRQK";
constexpr int PAWN = 1;
constexpr int KING = 6;

bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Whether the man on `from` attacks `to`, with the men on `squares` blocking lines.
bool attacks(const man& m, int from, int to, const int* squares, int count) {
  // Squares are rank * 8 + file with a1 as 0, so the low three bits give the file and the rest the
  // rank.
  const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
  const int adf = std::abs(df), adr = std::abs(dr);
  switch (m.kind) {
    case PAWN:
      return adf == 1 && dr == (m.colour == 0 ? 1 : -1);
    case 2:
      return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case KING:
      return adf <= 1 && adr <= 1 && (adf | adr) != 0;
    default:
      break;
  }
  // Only bishop (3), rook (4) and queen (5) get this far; each needs a line it can move along.
  const bool straight = df == 0 || dr == 0, diagonal = adf == adr;
  if ((adf | adr) == 0 || (m.kind == 3 && !diagonal) || (m.kind == 4 && !straight) ||
      (m.kind == 5 && !straight && !diagonal))
    return false;
  // The signs give a one-square step. The walk starts beyond `from` and stops before `to`, so
  // neither end counts as a blocker: from a1 (0) to d4 (27) it tests 9 and 18.
  const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int f = (from & 7) + sf, r = (from >> 3) + sr; on_board(f, r) && r * 8 + f != to;
       f += sf, r += sr)
    for (int k = 0; k < count; ++k)
      if (squares[k] == r * 8 + f) return false;
  return true;
}

// The placement and side to move of a FEN.
std::string table_position(const std::string& fen) {
  // Cutting at the second blank drops castling, en passant and the clocks, so positions differing
  // only in those share one scripted answer.
  const std::size_t side = fen.find(' ');
  return fen.substr(0, fen.find(' ', side + 1));
}

std::string table_position(const board& b) {
  char text[FEN_BUFFER_SIZE];
  board_write_fen(b, text);
  return table_position(std::string(text));
}

scripted_tables* script = nullptr;  // the one in force

bool scripted_wdl(const board& b, int& value) { return script->answer_wdl(b, value); }

int scripted_dtz(const board& b, int, int& stored) {
  return script->answer_dtz(b, stored) ? SYZYGY_DTZ_FOUND : SYZYGY_DTZ_MISSING;
}

}  // namespace

// "KRvK" gives kinds 6 and 4 for colour 0, then 6 for colour 1. Every character other than 'v'
// must be in KIND_LETTERS, since the strchr result is used unchecked.
std::vector<man> men_of(const std::string& name) {
  std::vector<man> men;
  int colour = 0;
  for (char c : name) {
    if (c == 'v') {
      colour = 1;
      continue;
    }
    men.push_back(man{colour, static_cast<int>(std::strchr(KIND_LETTERS, c) - KIND_LETTERS)});
  }
  return men;
}

// The squares must be distinct, or a later man overwrites an earlier one. Adding 32 turns an ASCII
// capital into the small letter for Black; a lone white king on e1 makes the last rank "4K3".
std::string fen_of(const std::vector<man>& men, const int* squares, int side) {
  char cells[64];
  std::memset(cells, 0, sizeof cells);
  for (std::size_t i = 0; i < men.size(); ++i) {
    const char letter = KIND_LETTERS[men[i].kind];
    cells[squares[i]] = men[i].colour == 0 ? letter : static_cast<char>(letter + 32);
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = cells[rank * 8 + file];
      if (c == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  return fen + (side == 0 ? " w - - 0 1" : " b - - 0 1");
}

// The side not to move is not in check (kings apart included).
bool legal(const std::vector<man>& men, const int* squares, int side) {
  const int count = static_cast<int>(men.size());
  // Both colours need a king in the list. The side to move may itself be in check.
  int king = -1;
  for (int i = 0; i < count; ++i)
    if (men[i].kind == KING && men[i].colour != side) king = squares[i];
  for (int i = 0; i < count; ++i)
    if (men[i].colour == side && attacks(men[i], squares[i], king, squares, count)) return false;
  return true;
}

// A xorshift step: the same seed repeats the same sequence, and a state of zero would stay zero
// for ever.
std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

std::vector<std::string> table_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".rtbw") names.push_back(e.path().stem().string());
  // Directory iteration has no specified order; sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> random_fens(const std::string& table, int count, std::uint64_t seed) {
  const std::vector<man> men = men_of(table);
  std::vector<std::string> fens;
  // Setting the low bit keeps the state from being zero; seeds 4 and 5 therefore give the same
  // positions.
  std::uint64_t state = seed | 1;
  while (static_cast<int>(fens.size()) < count) {
    int squares[8];
    bool ok = true;
    // The first bad square ends the draw, leaving `squares` partly filled, so `ok` must be tested
    // before legal reads it. Failed draws are simply repeated, and the same position may appear
    // twice.
    for (std::size_t i = 0; i < men.size() && ok; ++i) {
      const int sq = static_cast<int>(next_random(state) % 64);
      if (men[i].kind == PAWN && (sq < 8 || sq >= 56)) ok = false;
      for (std::size_t k = 0; k < i; ++k) ok = ok && squares[k] != sq;
      squares[i] = sq;
    }
    const int side = static_cast<int>(next_random(state) & 1);
    if (ok && legal(men, squares, side)) fens.push_back(fen_of(men, squares, side));
  }
  return fens;
}

std::string captured_output(const std::function<void()>& action) {
  // Quiet mode is lifted for the action and then put back as it was. Calls must not nest, because
  // GoogleTest allows one stdout capture at a time.
  const bool was_quiet = quiet_output;
  quiet_output = false;
  testing::internal::CaptureStdout();
  action();
  const std::string text = testing::internal::GetCapturedStdout();
  quiet_output = was_quiet;
  return text;
}

std::string found_line(int count, int men) {
  return "info string Found " + std::to_string(count) + " tablebases with up to " +
         std::to_string(men) + "-man.\n";
}

temp_dir::temp_dir(const char* name_part) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("vornak-") + name_part + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in the buffer. On failure the path stays empty,
  // which the destructor checks before removing anything.
  path = mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

void temp_dir::copy_table(const std::string& from_dir, const char* name,
                          const char* extension) const {
  const fs::path target = fs::path(path) / (std::string(name) + extension);
  fs::copy_file(fs::path(from_dir) / (std::string(name) + extension), target);
  // copy_file carries the source's permissions over, so a read-only table would give a copy that
  // damage_first_byte could not open for writing.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
}

int temp_dir::copy_all(const std::string& from_dir) const {
  int count = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(from_dir)) {
    const fs::path target = fs::path(path) / e.path().filename();
    fs::copy_file(e.path(), target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ++count;
  }
  return count;
}

void temp_dir::damage_first_byte(const char* name) const {
  // Opening for both reading and writing keeps the contents; output alone would truncate the file,
  // and here only the first byte may change.
  std::fstream file(fs::path(path) / (std::string(name) + ".rtbw"),
                    std::ios::in | std::ios::out | std::ios::binary);
  const char zero = 0;
  file.seekp(0);
  file.write(&zero, 1);
}

board board_of(const std::string& fen) {
  board b;
  board_from_fen(b, fen.c_str());
  return b;
}

std::string move_name(move m) {
  char text[MOVE_TEXT_SIZE];
  move_text(m, NOTATION_STANDARD, text, sizeof text);
  return text;
}

std::set<std::string> names_of(const move_list& list) {
  std::set<std::string> names;
  for (int i = 0; i < list.size; ++i) names.insert(move_name(list.moves[i]));
  return names;
}

scripted_tables::scripted_tables(int largest) {
  syzygy_startup();
  // Set before the lookup is installed, since the callbacks dereference the pointer without a
  // check.
  script = this;
  syzygy_use_lookup(syzygy_lookup{scripted_wdl, scripted_dtz}, largest);
}

scripted_tables::~scripted_tables() {
  syzygy_startup();
  script = nullptr;
}

void scripted_tables::wdl(const std::string& fen, int value) { wdl_[table_position(fen)] = value; }

void scripted_tables::dtz(const std::string& fen, int stored) {
  dtz_[table_position(fen)] = stored;
}

bool scripted_tables::answer_wdl(const board& b, int& value) { return answer(wdl_, b, value); }

bool scripted_tables::answer_dtz(const board& b, int& stored) { return answer(dtz_, b, stored); }

bool scripted_tables::answer(const std::map<std::string, int>& answers, const board& b,
                             int& value) {
  // Misses count as lookups too. An unknown position is recorded in `unscripted` and leaves
  // `value` untouched.
  ++lookups;
  const std::string position = table_position(b);
  const auto found = answers.find(position);
  if (found == answers.end()) {
    unscripted.push_back(position);
    return false;
  }
  value = found->second;
  return true;
}

void tables_test::SetUpTestSuite() {
  if (!option_table_ready()) options_init();
}

void tables_test::SetUp() { syzygy_startup(); }

void tables_test::TearDown() {
  syzygy_startup();
  // Options outlive a test, so these three are put back for the next one.
  option_set_text("Syzygy", "true");
  option_set_text("Syzygy Depth", "4");
  option_set_text("Syzygy50MoveRule", "true");
}

void tables_test::use_shared(const std::string& dir) {
  // The capture swallows the line printed on registration, keeping it out of the test log.
  captured_output([&dir] { syzygy_path(dir.c_str()); });
}

}  // namespace syzygy_test
