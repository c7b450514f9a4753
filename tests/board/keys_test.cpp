/*
 * Checks the hash keys against fixed values, against shared data files and against sums worked out
 * here from random_table. The position key is tested both as set from FEN and as updated by played
 * moves, so the two routes must agree. The pawn and material keys are rebuilt entry by entry to
 * pin down which table entries they use.
 */
#include "board/keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "board/board_test_util.h"
#include "board/makemove.h"
#include "support/shared_data.h"

using namespace board_test;

// The rows sit at the edges of the table's sections: 767 ends the piece-square entries, 768 to 771
// serve castling and 772 to 779 the en-passant files.
TEST(Keys, RandomTableRowsMatchTheBookFormat) {
  struct {
    int index;
    hash_key value;
  } rows[] = {
      {0, 0x9D39247E33776D41ULL},   {1, 0x2AF7398005AAA5C7ULL},   {64, 0x5355F900C2A82DC7ULL},
      {767, 0xD20D8C88C8FFE65FULL}, {768, 0x31D71DCE64B2C310ULL}, {771, 0x1EF6E6DBB1961EC9ULL},
      {772, 0x70CC73D90BC26E24ULL}, {779, 0x67A34DAC4356550BULL}, {780, 0xF8D626AAAF278509ULL}};
  for (const auto& r : rows) EXPECT_EQ(random_table[r.index], r.value) << r.index;
}

TEST(Keys, RandomTableEqualsTheSharedFileInIndexOrder) {
  REQUIRE_SHARED_FILE(path, "book_random_table.txt");
  std::ifstream in(path);
  std::string line;
  int index = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // This must be fatal and come before the read, or a file with too many lines would index past
    // the table. Too few lines are caught by the count after the loop.
    ASSERT_LT(index, RANDOM_TABLE_SIZE);
    EXPECT_EQ(random_table[index], std::stoull(line, nullptr, 16)) << index;
    ++index;
  }
  EXPECT_EQ(index, RANDOM_TABLE_SIZE);
}

TEST(Keys, CastleKeysAreXorsOfTheRightsPresent) {
  EXPECT_EQ(castle_keys[0], 0u);
  // Covers all sixteen sets of rights. For f = 5, bits 0 and 2 are set, so the key is entry 768
  // XOR entry 770.
  for (int f = 0; f < 16; ++f) {
    hash_key expected = 0;
    for (int bit = 0; bit < 4; ++bit) {
      if (f & (1 << bit)) expected ^= random_table[768 + bit];
    }
    EXPECT_EQ(castle_keys[f], expected) << f;
    EXPECT_EQ(compute_castle_key(f), expected) << f;
  }
}

TEST(Keys, PublishedSequenceFromTheStartPosition) {
  auto b = from_fen(START_FEN);
  EXPECT_EQ(b->key, 0x463B96181691FC9CULL);
  play(*b, "e2e4");
  EXPECT_EQ(b->key, 0x823C9B50FD114196ULL);
  EXPECT_EQ(b->ep_square, 0);
  // The white pawn on e5 stands beside f5, so the double step sets f6 and its file enters the key.
  // After e2e4 no black pawn could capture, so the square stayed 0.
  play(*b, "d7d5 e4e5 f7f5");
  EXPECT_EQ(b->ep_square, sq("f6"));
  EXPECT_EQ(b->key, 0x22A48B5A8E47FF78ULL);
}

// Each line: key | FEN | moves from the start ("(start)" or "-" for none) [| note].
TEST(Keys, SharedKeyVectorsByFenAndByMoves) {
  REQUIRE_SHARED_FILE(path, "book_key_vectors.txt");
  std::ifstream in(path);
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '|')) {
      // Trims the spaces around each field. One made only of spaces has no first position and
      // becomes an empty string.
      const auto first = field.find_first_not_of(' ');
      const auto last = field.find_last_not_of(' ');
      fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    // Guards the indexing of fields 0 to 2 below; a fourth field, the note, is ignored.
    ASSERT_GE(fields.size(), 3u) << line;
    const hash_key expected = std::stoull(fields[0], nullptr, 16);
    auto by_fen = from_fen(fields[1].c_str());
    EXPECT_EQ(by_fen->key, expected) << fields[1];
    EXPECT_EQ(compute_key(*by_fen), expected) << fields[1];
    if (fields[2] != "-") {
      auto by_moves = from_fen(START_FEN);
      if (fields[2] != "(start)") play(*by_moves, fields[2].c_str());
      EXPECT_EQ(by_moves->key, expected) << fields[2];
      const std::string placement = fen_of(*by_moves);
      // Only the piece placement, the text before the first space, is compared.
      EXPECT_EQ(placement.substr(0, placement.find(' ')), fields[1].substr(0, fields[1].find(' ')))
          << fields[2];
    }
    ++checked;
  }
  // Keeps an empty or cut-off file from passing without checking anything.
  EXPECT_GE(checked, 9);
}

TEST(Keys, SideToMoveDiffersByTheTurnEntryOnly) {
  const char* fens[][2] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"}};
  for (const auto& pair : fens) {
    auto w = from_fen(pair[0]);
    auto b = from_fen(pair[1]);
    // Everything the two positions share cancels in the XOR, leaving the turn entry.
    EXPECT_EQ(w->key ^ b->key, random_table[RANDOM_TURN]);
    EXPECT_EQ(w->pawn_key, b->pawn_key);
    EXPECT_EQ(w->material_key, b->material_key);
  }
}

TEST(Keys, MaterialAndPawnKeysFollowTheirRules) {
  auto b = from_fen(START_FEN);
  hash_key expected = 0;
  for (int p = 0; p < PIECE_KINDS; ++p) {
    // A kind with n men contributes entries 16p to 16p + n - 1, so the key depends on the counts
    // and not on the squares.
    for (int i = 0; i < b->kind_count[p]; ++i) expected ^= random_table[16 * p + i];
  }
  EXPECT_EQ(b->material_key, expected);
  hash_key pawns = 0;
  for (int c = 0; c < COLOURS; ++c) {
    for (const int* pl = b->pawn_list[c]; *pl != 0; ++pl) {
      // The XOR with 1 takes the block of the same kind in the other colour, as the table orders
      // each colour pair the opposite way to piece_index.
      pawns ^= random_table[64 * (piece_index[b->squares[*pl]] ^ 1) + index64_of[*pl]];
    }
  }
  EXPECT_EQ(b->pawn_key, pawns);
  const hash_key start_material = b->material_key;
  play(*b, "g1f3 b8c6 e2e4");
  EXPECT_EQ(b->material_key, start_material);
  play(*b, "d7d5 e4d5");
  EXPECT_NE(b->material_key, start_material);
  EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1")->pawn_key, 0u);
}

TEST(Keys, TablebaseMaterialKeyMatchesBoards) {
  struct {
    const char* fen;
    const char* swapped_fen;
    int counts[16];  // slots 1..6 white P N B R Q K, 9..14 black
  } cases[] = {
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1",
       "3qk3/8/8/8/8/8/8/4K3 w - - 0 1",
       {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"4k3/4p3/8/8/8/8/2P5/2RBK3 w - - 0 1",
       "2rbk3/2p5/8/8/8/8/4P3/4K3 w - - 0 1",
       {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tb_material_key(c.counts, false), from_fen(c.fen)->material_key) << c.fen;
    EXPECT_EQ(tb_material_key(c.counts, true), from_fen(c.swapped_fen)->material_key) << c.fen;
    // Holds only because the two sides have different material; equal armies would give the same
    // key either way.
    EXPECT_NE(tb_material_key(c.counts, false), tb_material_key(c.counts, true));
  }
}
