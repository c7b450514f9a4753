// The tablebase access library over Gaviota tables: table discovery, the position index, and its
// answers through the engine's binding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board/board.h"
#include "knowledge/nalimov.h"
#include "position_index.h"
#include "support/egtb_fixture.h"
#include "table_set.h"

namespace {

material material_of(std::initializer_list<int> counts) {
  material m{};
  int i = 0;
  for (int c : counts) m.counts[i++] = c;
  return m;
}

// A directory of empty files with the given names, removed afterwards.
struct table_directory {
  std::filesystem::path path;
  explicit table_directory(std::initializer_list<const char*> names) {
    path = std::filesystem::temp_directory_path() /
           ("egtb_tables_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
    for (const char* name : names) std::ofstream(path / name).put('\0');
  }
  ~table_directory() { std::filesystem::remove_all(path); }
};

TEST(EgtbTableSet, FindsTheTablesOfOneSchemeByTheirNames) {
  table_directory one({"kqk.gtb.cp4", "krkp.gtb.cp4", "kbnk.gtb.cp4", "kqk.gtb.cp1", "krk.gtb.cp1",
                       "krk.gtb.cp1", "kqqqkr.gtb.cp4", "notes.txt", "kxk.gtb.cp4"});
  table_directory two({"knnk.gtb.cp4"});
  table_set set;
  std::string list = " ";
  list.append(one.path.string()).append(" ;").append(two.path.string()).append(",/no/such/dir");
  table_set_scan(set, list.c_str());
  EXPECT_EQ(set.directory_count, 3);
  EXPECT_EQ(set.scheme, 4);  // cp4 whenever present; the six-man name is no Gaviota table
  EXPECT_EQ(set.table_count, 4);
  EXPECT_EQ(table_set_largest_men(set), 4);
  const material krkp = material_of({0, 0, 0, 1, 0, 1, 0, 0, 0, 0});
  EXPECT_NE(table_set_find(set, krkp), 0);
  EXPECT_EQ(table_set_find(set, material_swapped(krkp)), 0);
  EXPECT_NE(table_set_find(set, material_of({0, 2, 0, 0, 0, 0, 0, 0, 0, 0})), 0);  // knnk
  EXPECT_EQ(table_set_find(set, material_of({0, 0, 0, 1, 0, 0, 0, 0, 0, 0})), 0);  // krk is cp1
}

TEST(EgtbTableSet, EmptyListFindsNothing) {
  table_set set;
  table_set_scan(set, "");
  EXPECT_EQ(set.directory_count, 0);
  EXPECT_EQ(table_set_largest_men(set), 0);
}

TEST(EgtbPositionIndex, MenWithoutASquareInTheIndexStandOnA1) {
  // Two white knights, one of them on a1; kings on e1 and e8; en passant on d6; inverted.
  int first[EGTB_SQUARE_SLOTS] = {};
  int second[EGTB_SQUARE_SLOTS] = {};
  first[3] = 0;
  first[4] = 6;
  first[15] = 4;
  second[0] = 35;
  second[15] = 60;
  const material m = material_of({0, 2, 0, 0, 0, 1, 0, 0, 0, 0});
  listed_position p;
  ASSERT_TRUE(position_index_decode(position_index_encode(first, second, 43, 1), m, p));
  EXPECT_EQ(p.squares[0][3], 0);
  EXPECT_EQ(p.squares[0][4], 6);
  EXPECT_EQ(p.squares[0][15], 4);
  EXPECT_EQ(p.squares[1][0], 35);
  EXPECT_EQ(p.squares[1][15], 60);
  EXPECT_EQ(p.en_passant, 43);
  EXPECT_EQ(p.invert, 1);

  // The same index does not describe a material with one knight.
  EXPECT_FALSE(position_index_decode(position_index_encode(first, second, 43, 1),
                                     material_of({0, 1, 0, 0, 0, 1, 0, 0, 0, 0}), p));
}

TEST(EgtbPositionIndex, PositionsNoTableHoldsAreUnusable) {
  int first[EGTB_SQUARE_SLOTS] = {};
  int second[EGTB_SQUARE_SLOTS] = {};
  first[15] = 4;
  second[15] = 60;
  first[0] = 8;
  first[1] = 9;
  first[2] = 10;
  EXPECT_NE(position_index_encode(first, second, EGTB_NO_EN_PASSANT, 0), INDEX_UNUSABLE);
  second[0] = 50;  // a fourth man beside the kings
  EXPECT_EQ(position_index_encode(first, second, EGTB_NO_EN_PASSANT, 0), INDEX_UNUSABLE);
  second[0] = 64;  // off the board
  EXPECT_EQ(position_index_encode(first, second, EGTB_NO_EN_PASSANT, 0), INDEX_UNUSABLE);
  second[0] = 0;
  EXPECT_EQ(position_index_encode(first, second, 70, 0), INDEX_UNUSABLE);
}

TEST(EgtbLibrary, AnswersThroughTheBindingWithExactMateDistances) {
  REQUIRE_GAVIOTA_TABLES(tables);
  ASSERT_TRUE(nalimov_bind(VORNAK_EGTB_LIBRARY));
  nalimov_cache_alloc(1);
  egtb_path(tables.c_str());
  EXPECT_EQ(nalimov_largest(), 3);
  struct answer_case {
    const char* fen;
    bool answered;
    int score;
  };
  const answer_case cases[] = {
      {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", true, 29999},   // Qb8 mates
      {"Q6k/8/6K1/8/8/8/8/8 b - - 0 1", true, -30000},   // mated
      {"7k/8/6K1/8/8/8/8/1Q6 b - - 0 1", true, -29998},  // Kg8, then Qb8 mates
      {"1q6/8/8/8/8/6k1/8/7K b - - 0 1", true, 29999},   // Black's queen: colours exchanged
      {"8/8/8/3k4/8/8/8/KN6 w - - 0 1", true, 0},        // a lone knight cannot mate
      {"8/8/8/3k4/8/8/8/KB6 b - - 0 1", true, 0},        // nor a lone bishop
      {"8/8/8/3k4/8/8/8/KQR5 w - - 0 1", false, 0},      // no four-man tables
  };
  board b;
  for (const answer_case& c : cases) {
    board_from_fen(b, c.fen);
    int score = 12345;
    EXPECT_EQ(nalimov_probe(b, score), c.answered) << c.fen;
    if (c.answered) {
      EXPECT_EQ(score, c.score) << c.fen;
    }
  }
  egtb_path("<empty>");
}

}  // namespace
