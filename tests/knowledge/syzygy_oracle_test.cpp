// The engine's Syzygy prober against Debian's probing library, called as an oracle: WDL and DTZ
// for whole 3- and 4-man tables (every legal placement, both sides to move), random positions of
// every shared table of 3 to 5 men, en-passant positions, and the 5-man results the fifty-move
// rule changes. The suite checks a sample; VORNAK_SYZYGY_ORACLE=full runs the whole tables, a
// million random 3- and 4-man positions and more of the 5-man ones (tens of minutes),
// VORNAK_SYZYGY_ORACLE_SHARD=i/n one share of them.
#include <gtest/gtest.h>
#include <tbprobe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/board_test_util.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/options.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_test_support.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

using namespace syzygy_test;

namespace {

constexpr int PAWN = 1;
constexpr int KING = 6;

std::uint64_t kind_set(const syzygy_position& p, int kind) {
  return p.piece_sets[0][kind] | p.piece_sets[1][kind];
}

std::uint64_t colour_set(const syzygy_position& p, int c) {
  std::uint64_t set = 0;
  for (int k = 1; k <= KING; ++k) set |= p.piece_sets[c][k];
  return set;
}

// The en-passant square as the library takes it (a1 = 0; 0 for none).
unsigned ep_index(const board& b) {
  return b.ep_square == NO_SQUARE ? 0 : static_cast<unsigned>(index64_of[b.ep_square]);
}

unsigned oracle_wdl(const syzygy_position& p, unsigned ep) {
  return tb_probe_wdl(colour_set(p, 0), colour_set(p, 1), kind_set(p, 6), kind_set(p, 5),
                      kind_set(p, 4), kind_set(p, 3), kind_set(p, 2), kind_set(p, 1), 0, 0, ep,
                      p.side == 0);
}

unsigned oracle_root(const syzygy_position& p, unsigned ep) {
  return tb_probe_root(colour_set(p, 0), colour_set(p, 1), kind_set(p, 6), kind_set(p, 5),
                       kind_set(p, 4), kind_set(p, 3), kind_set(p, 2), kind_set(p, 1), 0, 0, ep,
                       p.side == 0, nullptr);
}

struct tally {
  long positions = 0;
  long unknown = 0;  // neither prober has a table it needs (a promotion to a material not shared)
  long wdl_wrong = 0;
  long dtz_wrong = 0;
  long dtz_compared = 0;
  long by_wdl[5] = {};  // positions whose WDL values agree, by the value + 2
  std::vector<std::string> examples;
};

void note(tally& t, const std::string& text) {
  if (t.examples.size() < 10) t.examples.push_back(text);
}

void add(tally& all, const tally& t) {
  all.positions += t.positions;
  all.unknown += t.unknown;
  all.wdl_wrong += t.wdl_wrong;
  all.dtz_wrong += t.dtz_wrong;
  all.dtz_compared += t.dtz_compared;
  for (int i = 0; i < 5; ++i) all.by_wdl[i] += t.by_wdl[i];
  for (const std::string& e : t.examples) note(all, e);
}

// Whether a legal move mates.
bool mate_in_one(board& b) {
  move_list list;
  generate_legal_moves(list, b);
  for (int i = 0; i < list.size; ++i) {
    undo_info undo;
    make_move(b, list.moves[i], undo);
    const bool mate = is_checkmate(b);
    unmake_move(b, list.moves[i], undo);
    if (mate) return true;
  }
  return false;
}

// Whether the distance after some legal move needs a table that is not shared (a promotion to
// a material without one): the oracle's root probe, which takes the distance after every move,
// fails there even where our distance of the position itself needs no such table.
bool a_move_leaves_the_tables(board& b) {
  move_list list;
  generate_legal_moves(list, b);
  bool known = true;
  for (int i = 0; i < list.size && known; ++i) {
    undo_info undo;
    make_move(b, list.moves[i], undo);
    syzygy_probe_dtz(b, known);
    unmake_move(b, list.moves[i], undo);
  }
  return !known;
}

std::string fen_text(const board& b) {
  char text[FEN_BUFFER_SIZE];
  board_write_fen(b, text);
  return text;
}

// Our WDL and DTZ of the position against the oracle's. The oracle's root word carries the
// distance of its chosen move without sign, found one ply down: a mating move counts 1 there,
// where the DTZ table (and so our probe) says 2. Mates and stalemates are words of their own.
// A position that needs a table neither has (a promotion to a material not shared) agrees when
// both probes fail; its distance is not compared where the oracle's probe fails because the
// distance after a move needs such a table.
void compare(board& b, bool with_dtz, tally& t) {
  ++t.positions;
  const syzygy_position p = syzygy_position_of(b);
  const unsigned expected = oracle_wdl(p, ep_index(b));
  const int expected_wdl = static_cast<int>(expected) - TB_DRAW;
  bool success = false;
  const int wdl = syzygy_probe_wdl(b, success);
  if (expected == TB_RESULT_FAILED && !success) {
    ++t.unknown;
    return;
  }
  if (expected == TB_RESULT_FAILED || !success || wdl != expected_wdl) {
    ++t.wdl_wrong;
    note(t, "WDL " + fen_text(b) + ": ours " + (success ? std::to_string(wdl) : "failed") +
                ", oracle " +
                (expected == TB_RESULT_FAILED ? "failed" : std::to_string(expected_wdl)));
    return;
  }
  ++t.by_wdl[wdl + 2];
  if (!with_dtz) return;
  const unsigned root = oracle_root(p, ep_index(b));
  if (root == TB_RESULT_CHECKMATE || root == TB_RESULT_STALEMATE) return;
  int dtz = syzygy_probe_dtz(b, success);
  if (root == TB_RESULT_FAILED && (!success || a_move_leaves_the_tables(b))) {
    ++t.unknown;
    return;
  }
  ++t.dtz_compared;
  if (dtz == 2 && mate_in_one(b)) dtz = 1;
  const int oracle_wdl_value = static_cast<int>(TB_GET_WDL(root)) - TB_DRAW;
  const int magnitude = static_cast<int>(TB_GET_DTZ(root));
  const int oracle_dtz = oracle_wdl_value > 0 ? magnitude : oracle_wdl_value < 0 ? -magnitude : 0;
  if (root == TB_RESULT_FAILED || !success || dtz != oracle_dtz) {
    ++t.dtz_wrong;
    note(t, "DTZ " + fen_text(b) + ": ours " + (success ? std::to_string(dtz) : "failed") +
                ", oracle " +
                (root == TB_RESULT_FAILED ? "failed"
                                          : std::to_string(oracle_dtz) + " (wdl " +
                                                std::to_string(oracle_wdl_value) + ")"));
  }
}

// Every placement of the table's men on distinct squares (pawns off the first and last rank,
// equal men in rising square order), with both sides to move, legal ones compared.
void compare_whole_table(const std::string& name, bool with_dtz, int shard, int shards, tally& t) {
  const std::vector<man> men = men_of(name);
  const int n = static_cast<int>(men.size());
  std::vector<int> squares(men.size());
  long counter = 0;
  auto place = [&](auto& self, int i) -> void {
    if (i == n) {
      if (counter++ % shards != shard) return;
      for (int side = 0; side < 2; ++side) {
        if (!legal(men, squares.data(), side)) continue;
        board b;
        board_from_fen(b, fen_of(men, squares.data(), side).c_str());
        compare(b, with_dtz, t);
      }
      return;
    }
    const bool same = i > 0 && men[i].kind == men[i - 1].kind && men[i].colour == men[i - 1].colour;
    for (int sq = same ? squares[i - 1] + 1 : 0; sq < 64; ++sq) {
      if (men[i].kind == PAWN && (sq < 8 || sq >= 56)) continue;
      bool taken = false;
      for (int k = 0; k < i; ++k) taken = taken || squares[k] == sq;
      if (taken) continue;
      squares[i] = sq;
      self(self, i + 1);
    }
  };
  place(place, 0);
}

// A legal placement of the men at random (pawns off the first and last rank), `side` to move.
void random_placement(const std::vector<man>& men, std::uint64_t& state, int* squares, int& side) {
  for (;;) {
    bool ok = true;
    for (std::size_t i = 0; i < men.size() && ok; ++i) {
      const int sq = static_cast<int>(next_random(state) % 64);
      if (men[i].kind == PAWN && (sq < 8 || sq >= 56)) ok = false;
      for (std::size_t k = 0; k < i; ++k) ok = ok && squares[k] != sq;
      squares[i] = sq;
    }
    side = static_cast<int>(next_random(state) & 1);
    if (ok && legal(men, squares, side)) return;
  }
}

// Random legal positions of the table's material.
void compare_random(const std::string& name, long count, std::uint64_t seed, bool with_dtz,
                    tally& t) {
  const std::vector<man> men = men_of(name);
  std::uint64_t state = seed | 1;
  for (long done = 0; done < count; ++done) {
    int squares[SYZYGY_MAX_MEN];
    int side;
    random_placement(men, state, squares, side);
    board b;
    board_from_fen(b, fen_of(men, squares, side).c_str());
    compare(b, with_dtz, t);
  }
}

bool full_run() {
  const char* mode = std::getenv("VORNAK_SYZYGY_ORACLE");
  return mode != nullptr && std::strcmp(mode, "full") == 0;
}

void shard_of(int& shard, int& shards) {
  shard = 0;
  shards = 1;
  const char* text = std::getenv("VORNAK_SYZYGY_ORACLE_SHARD");
  if (text != nullptr) std::sscanf(text, "%d/%d", &shard, &shards);
  if (shards < 1 || shard < 0 || shard >= shards) shard = 0, shards = 1;
}

// Random positions of each table, `per_table` of them over all shards, WDL and DTZ: a tally by
// table, in order.
std::vector<std::pair<std::string, tally>> compare_tables(const std::vector<std::string>& names,
                                                          long per_table, std::uint64_t seed_step) {
  int shard, shards;
  shard_of(shard, shards);
  std::vector<std::pair<std::string, tally>> tallies;
  for (std::size_t i = 0; i < names.size(); ++i) {
    tally t;
    compare_random(names[i], per_table / shards + 1, seed_step * (i + 1) + shard, true, t);
    tallies.emplace_back(names[i], t);
  }
  return tallies;
}

void report(const std::string& what, const tally& t) {
  std::printf(
      "%s: %ld positions, %ld WDL mismatches, %ld DTZ compared, %ld DTZ mismatches, %ld without "
      "a table; agreed WDL -2..2: %ld %ld %ld %ld %ld\n",
      what.c_str(), t.positions, t.wdl_wrong, t.dtz_compared, t.dtz_wrong, t.unknown, t.by_wdl[0],
      t.by_wdl[1], t.by_wdl[2], t.by_wdl[3], t.by_wdl[4]);
  for (const std::string& e : t.examples) std::printf("  %s\n", e.c_str());
  std::fflush(stdout);
}

std::string missing(const char* dir, const char* what) {
  return std::string("shared data directory ") + dir +
         " not found (set VORNAK_SHARED or provide ../shared): " + what + " not compared";
}

// The engine and the oracle both read the 3- and 4-man tables and, where they are shared, the
// 5-man ones (whose captures lead into the smaller tables).
class SyzygyOracle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!option_table_ready()) options_init();
  }
  void SetUp() override {
    dir_ = test_support::shared_file("syzygy");
    if (dir_.empty()) GTEST_SKIP() << missing("syzygy", "the Syzygy tables");
    five_dir_ = test_support::shared_file("syzygy5");
    syzygy_startup();
    const std::string ours = five_dir_.empty() ? dir_ : dir_ + ";" + five_dir_;
    syzygy_test::captured_output([&ours] { syzygy_path(ours.c_str()); });
    static bool oracle_ready = false;
    if (!oracle_ready) {
      // The library separates its directories by ':'.
      ASSERT_TRUE(tb_init((five_dir_.empty() ? dir_ : dir_ + ":" + five_dir_).c_str()));
      oracle_ready = true;
    }
    ASSERT_EQ(TB_LARGEST, five_dir_.empty() ? 4u : 5u);
    ASSERT_EQ(syzygy_largest(), static_cast<int>(TB_LARGEST));
  }
  void TearDown() override { syzygy_startup(); }
  std::string dir_;
  std::string five_dir_;  // empty when the 5-man tables are not shared
};

constexpr long FIVE_MAN_SAMPLE_PER_TABLE = 2000;
constexpr long FIVE_MAN_FULL_PER_TABLE = 200000;
constexpr long FIFTY_MOVE_SAMPLE = 100;
constexpr long FIFTY_MOVE_FULL = 10000;

// Pawnless and pawn tables, both encodings of the pawnless ones (three unique men, two kings).
const char* const WHOLE_TABLES[] = {"KQvK",  "KRvK",  "KPvK",  "KBNvK",
                                    "KRvKP", "KPvKP", "KQQvK", "KNvKN"};

TEST_F(SyzygyOracle, WholeTablesAgreeOnWdlAndDtz) {
  int shard, shards;
  shard_of(shard, shards);
  for (const char* name : WHOLE_TABLES) {
    tally t;
    if (full_run()) {
      compare_whole_table(name, true, shard, shards, t);
    } else {
      compare_random(name, 1000, std::hash<std::string>{}(name), true, t);
    }
    report(name, t);
    EXPECT_GT(t.positions, 0) << name;
    EXPECT_EQ(t.wdl_wrong, 0) << name;
    EXPECT_EQ(t.dtz_wrong, 0) << name;
  }
}

// The winning pawn move's double step can be taken en passant (b4xa3, b4xc3, a4xb3): only the
// single step zeroes at once and keeps the win, or neither does.
TEST_F(SyzygyOracle, APawnMoveThatAllowsEnPassantIsNotAnImmediateZeroing) {
  const char* const fens[] = {
      "8/8/8/8/1p6/8/P7/K4k2 w - - 0 1", "8/8/8/8/p7/8/1P6/K6k w - - 0 1",
      "8/8/8/8/2p5/8/1P5k/K7 w - - 0 1", "7k/8/8/8/2p5/8/1P6/K7 w - - 0 1",
      "8/8/8/8/1p6/8/2P5/K6k w - - 0 1", "k7/6p1/8/5P2/8/8/8/7K b - - 0 1",
  };
  for (const char* fen : fens) {
    tally t;
    board b;
    board_from_fen(b, fen);
    compare(b, true, t);
    EXPECT_EQ(t.dtz_compared, 1) << fen;
    EXPECT_EQ(t.wdl_wrong + t.dtz_wrong, 0)
        << fen << (t.examples.empty() ? "" : ": " + t.examples[0]);
  }
}

// Positions just after a double step that can be taken en passant, both colours: the capture
// the tables know nothing of, against the library told of the en-passant square.
TEST_F(SyzygyOracle, EnPassantPositionsAgree) {
  std::uint64_t state = 0x51ED2701ULL;
  tally t;
  long changed = 0;
  const std::vector<man> men = men_of("KPvKP");  // white king, white pawn, black king, black pawn
  while (t.positions < (full_run() ? 200000 : 2000)) {
    const int side = static_cast<int>(next_random(state) & 1);  // the side to capture
    const int file = static_cast<int>(next_random(state) % 8);
    const int beside = file == 0 ? 1 : file == 7 ? 6 : file + ((next_random(state) & 1) ? 1 : -1);
    // The pawn that just stepped twice stands on its fourth rank, the capturer beside it.
    const int rank = side == 1 ? 3 : 4;
    int squares[4];
    squares[side == 1 ? 1 : 3] = rank * 8 + file;
    squares[side == 1 ? 3 : 1] = rank * 8 + beside;
    squares[0] = static_cast<int>(next_random(state) % 64);
    squares[2] = static_cast<int>(next_random(state) % 64);
    const int passed = side == 1 ? file + 16 : file + 40;  // the square it crossed
    const int from = side == 1 ? file + 8 : file + 48;
    bool ok = true;
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < i; ++k) ok = ok && squares[i] != squares[k];
    for (int king : {squares[0], squares[2]}) ok = ok && king != passed && king != from;
    if (!ok || !legal(men, squares, side)) continue;
    const std::string plain = fen_of(men, squares, side);
    std::string fen = plain;
    const char ep[3] = {static_cast<char>('a' + file), static_cast<char>('1' + passed / 8), 0};
    fen.replace(fen.find(" - - "), 5, std::string(" - ") + ep + " ");
    board b, without;
    board_from_fen(b, fen.c_str());
    board_from_fen(without, plain.c_str());
    compare(b, true, t);
    bool success;
    changed += syzygy_probe_dtz(b, success) != syzygy_probe_dtz(without, success);
  }
  report("KPvKP en passant", t);
  EXPECT_GT(changed, t.positions / 20) << "the right to take en passant changes the result";
  EXPECT_EQ(t.wdl_wrong, 0);
  EXPECT_EQ(t.dtz_wrong, 0);
}

TEST_F(SyzygyOracle, RandomPositionsOfEveryTableAgree) {
  const std::vector<std::string> names = table_names(dir_);
  ASSERT_EQ(names.size(), 35u);
  const long per_table = full_run() ? 1000000 / 35 + 1 : 300;
  tally all;
  for (const auto& [name, t] : compare_tables(names, per_table, 0x9E3779B97F4A7C15ULL)) {
    if (t.wdl_wrong + t.dtz_wrong > 0) report(name, t);
    add(all, t);
  }
  report("all 3- and 4-man tables", all);
  EXPECT_EQ(all.unknown, 0) << "every capture and promotion stays within the tables";
  EXPECT_EQ(all.wdl_wrong, 0);
  EXPECT_EQ(all.dtz_wrong, 0);
}

// Each 5-man table at random, WDL and DTZ. KBPvKB's pawn may promote to a queen or a rook, whose
// tables are not shared: those positions must fail in both probers, and the rest agree.
TEST_F(SyzygyOracle, RandomPositionsOfEveryFiveManTableAgree) {
  if (five_dir_.empty()) GTEST_SKIP() << missing("syzygy5", "the 5-man tables");
  const std::vector<std::string> names = table_names(five_dir_);
  ASSERT_EQ(names.size(), 6u);
  const long per_table = full_run() ? FIVE_MAN_FULL_PER_TABLE : FIVE_MAN_SAMPLE_PER_TABLE;
  tally all;
  for (const auto& [name, t] : compare_tables(names, per_table, 0xC2B2AE3D27D4EB4FULL)) {
    report(name, t);
    const bool promotes = name.find('P') != std::string::npos;
    if (!promotes) {
      EXPECT_EQ(t.unknown, 0) << name << ": every capture stays in the tables";
    }
    EXPECT_GT(t.dtz_compared, t.positions / 2) << name;
    add(all, t);
  }
  report("all 5-man tables", all);
  EXPECT_EQ(all.wdl_wrong, 0);
  EXPECT_EQ(all.dtz_wrong, 0);
}

// The lookup record of a placement, built without a board.
syzygy_position placement_position(const std::vector<man>& men, const int* squares, int side) {
  syzygy_position p{};
  p.side = side;
  for (std::size_t i = 0; i < men.size(); ++i)
    p.piece_sets[men[i].colour][men[i].kind] |= std::uint64_t{1} << squares[i];
  return p;
}

bool fifty_move_result(unsigned wdl) { return wdl == TB_CURSED_WIN || wdl == TB_BLESSED_LOSS; }

// KRBvKR holds wins the fifty-move rule spoils and losses it saves, a few in a million random
// positions: each one found at random, then the positions its moves lead to with such a result
// again (a cursed win's moves that keep it, a blessed loss's that keep it saved), compared until
// enough of each kind agree.
TEST_F(SyzygyOracle, CursedWinsAndBlessedLossesAgree) {
  if (five_dir_.empty()) GTEST_SKIP() << missing("syzygy5", "the 5-man tables");
  int shard, shards;
  shard_of(shard, shards);
  const long wanted = (full_run() ? FIFTY_MOVE_FULL : FIFTY_MOVE_SAMPLE) / shards + 1;  // of each
  const std::vector<man> men = men_of("KRBvKR");
  std::uint64_t state = 0x2545F4914F6CDD1DULL + 0x9E3779B97F4A7C15ULL * shard;
  std::vector<std::pair<board, unsigned>> found;  // with the oracle's WDL
  std::set<hash_key> seen;
  tally t;
  long seeds = 0;
  auto enough = [&t, wanted](unsigned wdl) {
    return t.by_wdl[static_cast<int>(wdl) - TB_DRAW + 2] >= wanted;
  };
  for (std::size_t next = 0; !enough(TB_CURSED_WIN) || !enough(TB_BLESSED_LOSS);) {
    ASSERT_LT(t.wdl_wrong + t.dtz_wrong, wanted) << "mismatches only";
    if (next == found.size()) {
      int squares[SYZYGY_MAX_MEN];
      int side;
      random_placement(men, state, squares, side);
      const unsigned wdl = oracle_wdl(placement_position(men, squares, side), 0);
      if (!fifty_move_result(wdl)) continue;
      const board b = board_of(fen_of(men, squares, side));
      if (seen.insert(b.key).second) found.emplace_back(b, wdl), ++seeds;
      continue;
    }
    board b = found[next].first;
    if (!enough(found[next++].second)) compare(b, true, t);
    move_list list;
    generate_legal_moves(list, b);
    for (int i = 0; i < list.size; ++i) {
      undo_info undo;
      make_move(b, list.moves[i], undo);
      const unsigned wdl = oracle_wdl(syzygy_position_of(b), ep_index(b));
      if (fifty_move_result(wdl) && seen.insert(b.key).second) found.emplace_back(b, wdl);
      unmake_move(b, list.moves[i], undo);
    }
  }
  report("KRBvKR cursed wins and blessed losses from " + std::to_string(seeds) + " found at random",
         t);
  EXPECT_EQ(t.wdl_wrong, 0);
  EXPECT_EQ(t.dtz_wrong, 0);
}

}  // namespace
