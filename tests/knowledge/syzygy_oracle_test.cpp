// The engine's Syzygy prober against Debian's probing library, called as an oracle: WDL and DTZ
// for whole tables (every legal placement, both sides to move) and for random positions of
// every table. The suite checks a sample; VORNAK_SYZYGY_ORACLE=full runs the whole tables and
// a million random positions (minutes), VORNAK_SYZYGY_ORACLE_SHARD=i/n one share of them.
#include <gtest/gtest.h>
#include <tbprobe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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
  long wdl_wrong = 0;
  long dtz_wrong = 0;
  long dtz_compared = 0;
  std::vector<std::string> examples;
};

void note(tally& t, const std::string& text) {
  if (t.examples.size() < 10) t.examples.push_back(text);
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

// Our WDL and DTZ of the position against the oracle's. The oracle's root word carries the
// distance of its chosen move without sign, found one ply down: a mating move counts 1 there,
// where the DTZ table (and so our probe) says 2. Mates and stalemates are words of their own.
void compare(board& b, bool with_dtz, tally& t) {
  ++t.positions;
  const syzygy_position p = syzygy_position_of(b);
  const unsigned expected = oracle_wdl(p, ep_index(b));
  bool success = false;
  const int wdl = syzygy_probe_wdl(b, success);
  if (expected == TB_RESULT_FAILED || !success || wdl != static_cast<int>(expected) - TB_DRAW) {
    ++t.wdl_wrong;
    char text[FEN_BUFFER_SIZE];
    board_write_fen(b, text);
    note(t, std::string("WDL ") + text + ": ours " + std::to_string(success ? wdl : 99) +
                ", oracle " + std::to_string(static_cast<int>(expected) - TB_DRAW));
    return;
  }
  if (!with_dtz) return;
  const unsigned root = oracle_root(p, ep_index(b));
  if (root == TB_RESULT_FAILED || root == TB_RESULT_CHECKMATE || root == TB_RESULT_STALEMATE)
    return;
  ++t.dtz_compared;
  int dtz = syzygy_probe_dtz(b, success);
  if (dtz == 2 && mate_in_one(b)) dtz = 1;
  const int oracle_wdl_value = static_cast<int>(TB_GET_WDL(root)) - TB_DRAW;
  const int magnitude = static_cast<int>(TB_GET_DTZ(root));
  const int oracle_dtz = oracle_wdl_value > 0 ? magnitude : oracle_wdl_value < 0 ? -magnitude : 0;
  if (!success || dtz != oracle_dtz) {
    ++t.dtz_wrong;
    char text[FEN_BUFFER_SIZE];
    board_write_fen(b, text);
    note(t, std::string("DTZ ") + text + ": ours " + std::to_string(success ? dtz : 9999) +
                ", oracle " + std::to_string(oracle_dtz) + " (wdl " +
                std::to_string(oracle_wdl_value) + ")");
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

// Random legal positions of the table's material.
void compare_random(const std::string& name, long count, std::uint64_t seed, bool with_dtz,
                    tally& t) {
  const std::vector<man> men = men_of(name);
  std::uint64_t state = seed | 1;
  for (long done = 0; done < count;) {
    int squares[SYZYGY_MAX_MEN];
    bool ok = true;
    for (std::size_t i = 0; i < men.size() && ok; ++i) {
      int sq = static_cast<int>(next_random(state) % 64);
      if (men[i].kind == PAWN && (sq < 8 || sq >= 56)) ok = false;
      for (std::size_t k = 0; k < i; ++k) ok = ok && squares[k] != sq;
      squares[i] = sq;
    }
    const int side = static_cast<int>(next_random(state) & 1);
    if (!ok || !legal(men, squares, side)) continue;
    board b;
    board_from_fen(b, fen_of(men, squares, side).c_str());
    compare(b, with_dtz, t);
    ++done;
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

void report(const std::string& what, const tally& t) {
  std::printf("%s: %ld positions, %ld WDL mismatches, %ld DTZ compared, %ld DTZ mismatches\n",
              what.c_str(), t.positions, t.wdl_wrong, t.dtz_compared, t.dtz_wrong);
  for (const std::string& e : t.examples) std::printf("  %s\n", e.c_str());
  std::fflush(stdout);
}

class SyzygyOracle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!option_table_ready()) options_init();
  }
  void SetUp() override {
    dir_ = test_support::shared_file("syzygy");
    if (dir_.empty())
      GTEST_SKIP()
          << "shared data directory syzygy not found (set VORNAK_SHARED or provide ../shared)";
    syzygy_startup();
    syzygy_test::captured_output([this] { syzygy_path(dir_.c_str()); });
    static bool oracle_ready = false;
    if (!oracle_ready) {
      ASSERT_TRUE(tb_init(dir_.c_str()));
      oracle_ready = true;
    }
    ASSERT_EQ(TB_LARGEST, 4u);
  }
  void TearDown() override { syzygy_startup(); }
  std::string dir_;
};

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
  int shard, shards;
  shard_of(shard, shards);
  tally all;
  for (std::size_t i = 0; i < names.size(); ++i) {
    tally t;
    compare_random(names[i], per_table / shards + 1, 0x9E3779B97F4A7C15ULL * (i + 1) + shard, true,
                   t);
    if (t.wdl_wrong + t.dtz_wrong > 0) report(names[i], t);
    all.positions += t.positions;
    all.wdl_wrong += t.wdl_wrong;
    all.dtz_wrong += t.dtz_wrong;
    all.dtz_compared += t.dtz_compared;
  }
  report("all tables", all);
  EXPECT_EQ(all.wdl_wrong, 0);
  EXPECT_EQ(all.dtz_wrong, 0);
}

}  // namespace
