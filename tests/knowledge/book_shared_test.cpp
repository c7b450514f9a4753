// The opening book against books made elsewhere (the shared data): their entries are read, found
// and played as the format intends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "common/random.h"
#include "knowledge/book.h"
#include "support/book_file.h"
#include "support/shared_data.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class SharedBookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The option table may already exist from another suite in the same program, hence the check.
    if (!option_table_ready()) options_init();
    test_support::fen_key(START);  // builds the board tables
  }
  void TearDown() override {
    // Book and mode are global, so a test that left them changed would affect the next one.
    book_release();
    option_set_text("BookMode", "Normal");
  }
};

std::vector<book_entry> entries_of(hash_key key) {
  std::vector<book_entry> found;
  // The book is sorted by key, so one key's entries are adjacent; for an absent key the search
  // returns the entry count and the loop does not run.
  for (std::int64_t i = book_find_first(key); i < book_entry_count(); ++i) {
    book_entry e;
    read_entry(e, i);
    if (e.key != key) break;
    found.push_back(e);
  }
  return found;
}

std::string text_of(move m) {
  char text[MOVE_TEXT_SIZE] = "";
  move_text(m, text, sizeof text);
  return text;
}

// The entry a played move comes from: same squares, or the king-takes-rook code of a castle.
int entry_index_of(move m, const std::vector<book_entry>& entries) {
  // Cutting to four characters drops a promotion letter, so a played promotion would not match its
  // own entry.
  std::string squares = text_of(m).substr(0, 4);
  // e1g1 becomes e1h1 and e8c8 becomes e8a8.
  if (move_is_castle(m)) squares[2] = squares[2] == 'g' ? 'h' : 'a';
  const std::uint16_t code = test_support::book_code(squares);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].move == code) return static_cast<int>(i);
  return -1;
}

// The first entry of the highest weight.
int tournament_index(const std::vector<book_entry>& entries) {
  int best = -1, weight = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The strict comparison keeps the earlier of equal weights and passes over a weight of 0: 5,
    // 10, 10 gives index 1, all zeros give -1.
    if (entries[i].weight > weight) {
      best = static_cast<int>(i);
      weight = entries[i].weight;
    }
  }
  return best;
}

// Plays book moves from the start until the book has none; checks each against the position's
// entries and returns the number of plies.
int follow_book(bool tournament) {
  board b;
  board_from_fen(b, START);
  // One slot per ply; the loop stops at the same 64, which also ends a line that repeats itself.
  undo_info undo[64];
  int plies = 0;
  for (; plies < 64; ++plies) {
    const move m = book_choose_move(b);
    if (m == MOVE_NONE) break;
    const std::vector<book_entry> entries = entries_of(b.key);
    const int index = entry_index_of(m, entries);
    EXPECT_GE(index, 0) << "ply " << plies << ": " << text_of(m) << " is no entry";
    if (tournament) {
      EXPECT_EQ(index, tournament_index(entries)) << "ply " << plies;
    }
    make_move(b, m, undo[plies]);
  }
  return plies;
}

TEST_F(SharedBookTest, PerformanceBookPlaysItsOwnEntriesAlongALine) {
  REQUIRE_SHARED_FILE(path, "books/performance.bin");
  book_open(path.c_str());
  EXPECT_EQ(book_entry_count(), 92954);
  const std::vector<book_entry> start = entries_of(test_support::fen_key(START));
  // Must hold before the loop below reads start[0] to start[2].
  ASSERT_EQ(start.size(), 3u);
  const char* const expected[] = {"e2e4", "d2d4", "c2c4"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(start[i].move, test_support::book_code(expected[i])) << i;
    EXPECT_EQ(start[i].weight, 1) << i;
  }
  option_set_text("BookMode", "Tournament");
  EXPECT_GE(follow_book(true), 8);
  option_set_text("BookMode", "Normal");
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    // A fixed seed makes a failing line repeatable; a drawn line may leave the book early, so only
    // the first ply is required.
    random_seed(seed);
    EXPECT_GE(follow_book(false), 1) << "seed " << seed;
  }
}

TEST_F(SharedBookTest, LaskerTrapBookPlaysEveryEntryButThePromotion) {
  REQUIRE_SHARED_FILE(path, "books/lasker-trap.bin");
  book_open(path.c_str());
  EXPECT_EQ(book_entry_count(), 7);
  const char* const white[] = {"d2d4", "c2c4", "d4e5", "e2e3", "c1d2", "d2b4", "e1e2"};
  const char* const black[] = {"d7d5", "e7e5", "d5d4", "f8b4", "d4e3", "e3f2", "f2g1n"};
  board b;
  board_from_fen(b, START);
  // Seven pairs of moves make 14 plies, one undo slot each.
  undo_info undo[14];
  int ply = 0;
  for (int i = 0; i < 7; ++i) {
    const move w = move_parse(white[i], b);
    EXPECT_EQ(book_choose_move(b), MOVE_NONE) << "the book has no entry for White";
    make_move(b, w, undo[ply++]);
    const std::vector<book_entry> entries = entries_of(b.key);
    ASSERT_EQ(entries.size(), 1u) << "after " << white[i];
    // The last code, f2g1n, is from 13, to 6, promotion 1: 4096 + 832 + 6 = 4934.
    EXPECT_EQ(entries[0].move, test_support::book_code(black[i]));
    const move reply = book_choose_move(b);
    if (i < 6) {
      EXPECT_EQ(text_of(reply), black[i]);
    } else {
      EXPECT_EQ(reply, MOVE_NONE) << "a promotion entry matches no move";
    }
    // Played from the text and not from reply, which is MOVE_NONE in the last round.
    make_move(b, move_parse(black[i], b), undo[ply++]);
  }
}

}  // namespace
