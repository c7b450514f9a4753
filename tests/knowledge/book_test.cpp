// The opening book on small books written here (entry count, binary search, the three modes,
// the matching of book codes to legal moves) and on books made elsewhere.
#include "knowledge/book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "common/random.h"
#include "knowledge/book_file_util.h"
#include "support/scratch_dir.h"
#include "support/shared_data.h"

namespace {

using test_support::book_move;
using test_support::book_record;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const char* const CASTLES_WHITE = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const CASTLES_BLACK = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
const char* const NO_RIGHTS = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
// The rook on f2 covers f1, which White's king would have to cross to castle on the king's side.
// The queen's side stays open, since d1 and c1 are not attacked.
const char* const F1_ATTACKED = "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1";
const char* const PROMOTION = "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1";

// Book choices can be random, so one lookup proves little; tests that expect a fixed answer repeat
// it this often.
constexpr int DRAWS = 40;

// A move as text, "" for none.
std::string text_of(move m) {
  char text[MOVE_TEXT_SIZE] = "";
  if (m == MOVE_NONE) return text;
  move_text(m, NOTATION_STANDARD, text, sizeof text);
  return text;
}

class BookTest : public ::testing::Test {
 protected:
  // The option table is shared by the whole process, so it is set up only if nothing has done so
  // before.
  static void SetUpTestSuite() {
    if (!option_table_ready()) options_init();
    test_support::fen_key(START);  // builds the board tables
  }
  // The open book and the mode are global state. They are reset here, which also happens after a
  // failed ASSERT, so that one test cannot change what the next one sees.
  void TearDown() override {
    book_release();
    option_set_text("BookMode", "Normal");
  }

  // Tests call this in loops without releasing the book in between, so book_open has to replace
  // the book that is open. The file name is the same each time and the earlier contents are
  // overwritten.
  void open_book(const std::vector<book_record>& records, int trailing = 0) {
    const std::string path = dir.file("book.bin");
    test_support::write_book(path, records, trailing);
    book_open(path.c_str());
  }

  // The book's move as text, "" for none.
  static std::string choose(const char* fen) {
    board b;
    board_from_fen(b, fen);
    return text_of(book_choose_move(b));
  }

  test_support::scratch_dir dir;
};

// A key that is not found yields the entry count as its index, which is 0 for an empty book. Index
// 0 is therefore no sign of a hit by itself.
TEST_F(BookTest, EmptyFileHoldsNoEntryAndNeverAMove) {
  open_book({});
  EXPECT_EQ(book_entry_count(), 0);
  EXPECT_EQ(book_find_first(test_support::fen_key(START)), 0);
  EXPECT_EQ(choose(START), "");
}

// Anything but a regular file is no book: opening a FIFO would wait for a writer, and a
// directory opens on some systems only to fail the first read.
TEST_F(BookTest, MissingFileDirectoryFifoOrNoNameMeansNoBook) {
  const std::string fifo = dir.file("book.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name :
       {dir.file("absent.bin"), dir.path.string(), fifo, std::string("/dev/null"),
        std::string("<EMPTY>"), std::string("")}) {
    EXPECT_FALSE(book_open(name.c_str())) << name;
    EXPECT_FALSE(book_is_open()) << name;
    EXPECT_EQ(book_entry_count(), 0) << name;
    EXPECT_EQ(choose(START), "") << name;
  }
  // The failed attempts must leave nothing behind that stops a proper book from opening.
  test_support::write_book(dir.file("book.bin"), {book_move(START, "d2d4", 1)});
  EXPECT_TRUE(book_open(dir.file("book.bin").c_str()));
  EXPECT_TRUE(book_is_open());
  EXPECT_EQ(choose(START), "d2d4");
}

// Two entries of 16 bytes and one extra byte make 33, and 33 / 16 rounds down to a count of 2.
// Both real entries must still be found.
TEST_F(BookTest, TrailingPartialEntryIsIgnored) {
  open_book({book_move(START, "d2d4", 1), book_move(AFTER_E4, "c7c5", 1)}, 1);
  ASSERT_EQ(test_support::read_file(dir.file("book.bin")).size(), 33u);
  EXPECT_EQ(book_entry_count(), 2);
  EXPECT_EQ(choose(START), "d2d4");
  EXPECT_EQ(choose(AFTER_E4), "c7c5");
}

// Entries of positions no test plays, to make a book larger than the stream's buffer (what the
// buffer holds of a file cut short would still be read).
std::vector<book_record> filler(int count) {
  std::vector<book_record> records;
  // Multiplying by an odd constant modulo 2^64 maps different numbers to different keys, so the
  // filler keys are distinct and spread over the whole range. Starting at 1 avoids the key 0.
  for (int i = 1; i <= count; ++i)
    records.push_back({static_cast<hash_key>(i) * 0x9E3779B97F4A7C15ULL, 1, 1});
  return records;
}

// A book cut short after it was opened: its count promises entries the file no longer holds.
// The lookup finds no move and says so once, naming the book; the book stays open, and plays
// again once the file is whole.
TEST_F(BookTest, AFileCutShortAfterOpeningGivesNoMoveAndSaysSoOnce) {
  std::vector<book_record> records = filler(2000);
  for (const book_record& r : {book_move(START, "d2d4", 1), book_move(AFTER_E4, "c7c5", 1),
                               book_move(CASTLES_BLACK, "e8a8", 1)})
    records.push_back(r);
  const std::string path = dir.file("book.bin");
  const std::string said = "info string Book " + path + ": read_integer(): fgetc(): EOF reached\n";
  // The whole file has 2003 * 16 = 32048 bytes. The cuts leave nothing, half of the first entry,
  // one entry and a quarter of the next, and exactly 1000 entries.
  for (std::uintmax_t cut : {0, 8, 20, 16000}) {
    open_book(records);
    ASSERT_EQ(book_entry_count(), 2003);
    // The cut must come after the opening, while the count is already fixed at 2003; a book opened
    // after it would simply have fewer entries.
    std::filesystem::resize_file(path, cut);
    for (const char* fen : {START, AFTER_E4, CASTLES_BLACK}) {
      // Each lookup is captured separately and compared with the full text, so a second message
      // from the same lookup would fail as well.
      testing::internal::CaptureStdout();
      const std::string played = choose(fen);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), said) << cut << " bytes left, " << fen;
      EXPECT_EQ(played, "") << cut << " bytes left, " << fen;
    }
    EXPECT_TRUE(book_is_open());
    // The file is restored without another book_open, so the moves that follow must come from the
    // book that stayed open through the failure.
    test_support::write_book(path, records);
    testing::internal::CaptureStdout();
    EXPECT_EQ(choose(START), "d2d4") << cut << " bytes left, then the file whole again";
    EXPECT_EQ(choose(CASTLES_BLACK), "e8c8");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    book_release();
  }
}

TEST_F(BookTest, OnlyWeightZeroEntriesGiveNoMoveInAnyMode) {
  open_book({book_move(START, "e2e4", 0), book_move(START, "d2d4", 0)});
  for (const char* mode : {"Normal", "Tournament", "Random"}) {
    option_set_text("BookMode", mode);
    for (int i = 0; i < DRAWS; ++i) ASSERT_EQ(choose(START), "") << mode;
  }
}

// All entries of a case share one key and the writer keeps their order, so the first entry in the
// list is also the first in the file. With weights 5, 10 and 10 the second entry must win, both
// over the lighter one before it and over its equal after it.
TEST_F(BookTest, TournamentPlaysTheFirstEntryOfTheHighestWeight) {
  struct tournament_case {
    std::vector<book_record> entries;
    std::string expected;
  };
  const tournament_case cases[] = {
      {{book_move(START, "e2e4", 10), book_move(START, "d2d4", 10)}, "e2e4"},
      {{book_move(START, "d2d4", 10), book_move(START, "e2e4", 10)}, "d2d4"},
      {{book_move(START, "e2e4", 5), book_move(START, "d2d4", 10), book_move(START, "c2c4", 10)},
       "d2d4"},
      {{book_move(START, "g1f3", 0), book_move(START, "c2c4", 1)}, "c2c4"},
  };
  option_set_text("BookMode", "tournament");  // the mode is read without regard to case
  for (const tournament_case& c : cases) {
    open_book(c.entries);
    for (int i = 0; i < DRAWS; ++i) ASSERT_EQ(choose(START), c.expected);
  }
}

// Each entry is played with probability weight / total weight.
TEST_F(BookTest, NormalModeDrawsInProportionToTheWeights) {
  // The weights sum to 4, so e2e4 is due in 1/4 of the draws and d2d4 in 3/4. The entry of weight
  // 0 stands between them to show that it takes no share.
  open_book(
      {book_move(START, "e2e4", 1), book_move(START, "g1f3", 0), book_move(START, "d2d4", 3)});
  constexpr int MANY_DRAWS = 8000;
  // The standard deviation of a share is sqrt(0.25 * 0.75 / 8000), about 0.005, so this margin is
  // some eight times as wide and a correct draw practically never fails.
  constexpr double TOLERANCE = 0.04;
  // A mode text that is not recognised must behave like Normal.
  for (const char* mode : {"Normal", "unknown text"}) {
    option_set_text("BookMode", mode);
    // A fixed seed makes the counts the same on each run with the same generator.
    random_seed(20261223);
    std::map<std::string, int> played;
    for (int i = 0; i < MANY_DRAWS; ++i) ++played[choose(START)];
    // count() is used because operator[] would insert a missing move with 0 and so change the map
    // being checked.
    EXPECT_EQ(played.count("g1f3"), 0u) << "weight 0 is never chosen";
    EXPECT_EQ(played.count(""), 0u);
    EXPECT_NEAR(played["e2e4"] / double(MANY_DRAWS), 0.25, TOLERANCE) << mode;
    EXPECT_NEAR(played["d2d4"] / double(MANY_DRAWS), 0.75, TOLERANCE) << mode;
  }
}

// The two playable weights are equal, so this only shows that both moves turn up and that weight 0
// is left out; it says nothing about proportions.
TEST_F(BookTest, RandomModePlaysEveryEntryWithWeight) {
  open_book(
      {book_move(START, "e2e4", 100), book_move(START, "g1f3", 0), book_move(START, "d2d4", 100)});
  option_set_text("BookMode", "Random");
  random_seed(7);
  std::map<std::string, int> played;
  for (int i = 0; i < 2000; ++i) ++played[choose(START)];
  EXPECT_GT(played["e2e4"], 0);
  EXPECT_GT(played["d2d4"], 0);
  EXPECT_EQ(played.count("g1f3"), 0u);
}

// Castling is coded as the king taking its own rook.
TEST_F(BookTest, CastlingEntryIsPlayedAsTheCastleOnlyWhenItIsLegal) {
  struct castle_case {
    const char* fen;
    const char* entry;
    std::string expected;
  };
  // The entry names the rook's square and the expected text the king's target: e1h1 is played as
  // e1g1, e1a1 as e1c1. Without the right, or with f1 attacked, the entry matches no legal move
  // and the result is empty.
  const castle_case cases[] = {
      {CASTLES_WHITE, "e1h1", "e1g1"}, {CASTLES_WHITE, "e1a1", "e1c1"},
      {CASTLES_BLACK, "e8h8", "e8g8"}, {CASTLES_BLACK, "e8a8", "e8c8"},
      {NO_RIGHTS, "e1h1", ""},         {NO_RIGHTS, "e1a1", ""},
      {F1_ATTACKED, "e1h1", ""},       {F1_ATTACKED, "e1a1", "e1c1"},
  };
  for (const castle_case& c : cases) {
    open_book({book_move(c.fen, c.entry, 1)});
    board b;
    board_from_fen(b, c.fen);
    const move m = book_choose_move(b);
    EXPECT_EQ(text_of(m), c.expected) << c.fen << " " << c.entry;
    // The text shows only the squares, so the castle flag is checked separately, and only where a
    // move was found.
    if (m != MOVE_NONE) {
      EXPECT_TRUE(move_is_castle(m));
    }
  }
}

// The book is of standard chess: a position whose castling rooks stand elsewhere is never looked
// up, whatever its key (which does not tell the rooks apart); once the rights are gone it is.
TEST_F(BookTest, PositionWithChess960CastlingIsNotLookedUp) {
  // With rights on the b-file rook the lookup is refused. With only the h-file rights left, king
  // and rook stand as in standard chess and the entry is played. The last pair repeats this with
  // the king on g1: refused with rights, played without them.
  struct {
    const char* fen;
    const char* entry;
    std::string expected;
  } cases[] = {
      {"1r2k2r/8/8/8/8/8/8/1R2K2R w HBhb - 0 1", "e1e2", ""},
      {"1r2k2r/8/8/8/8/8/8/1R2K2R w Hh - 0 1", "e1e2", "e1e2"},
      {"1r2k2r/8/8/8/8/8/8/1R2K2R w - - 0 1", "e1e2", "e1e2"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "e2e4", ""},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w - - 0 1", "e2e4", "e2e4"},
  };
  for (const auto& c : cases) {
    // The entry is stored under the very key of the position, so an empty answer means that the
    // lookup was refused and not that the key was missing.
    open_book({book_move(c.fen, c.entry, 1)});
    EXPECT_EQ(choose(c.fen), c.expected) << c.fen;
  }
}

TEST_F(BookTest, PromotionEntryIsNeverPlayed) {
  board b;
  board_from_fen(b, PROMOTION);
  move_list legal;
  generate_legal_moves(legal, b);
  // The promotion is shown to be legal first, so the empty answers below can only come from how
  // the book treats the entry.
  ASSERT_TRUE(move_in_list(legal, move_parse("e7e8q", b)));
  for (const char* entry : {"e7e8q", "e7e8n"}) {
    open_book({book_move(PROMOTION, entry, 1)});
    EXPECT_EQ(choose(PROMOTION), "") << entry;
  }
  // Tournament picks the promotion for its weight of 5, and the lookup then ends without falling
  // back to the king move of weight 1.
  open_book({book_move(PROMOTION, "e7e8q", 5), book_move(PROMOTION, "e1d2", 1)});
  option_set_text("BookMode", "Tournament");
  EXPECT_EQ(choose(PROMOTION), "") << "the chosen promotion entry yields no book move";
}

TEST_F(BookTest, FindFirstLandsOnTheFirstEntryOfEveryKeyAndMissesAbsentKeys) {
  // Positions along a short game, some with several entries.
  const char* const line[] = {START,
                              AFTER_E4,
                              "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
                              "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
                              CASTLES_WHITE,
                              CASTLES_BLACK,
                              PROMOTION};
  std::vector<book_record> records;
  for (int i = 0; i < 7; ++i) {
    board b;
    board_from_fen(b, line[i]);
    move_list legal;
    generate_legal_moves(legal, b);
    // The positions get 1, 2, 3, 1, 2, 3 and 1 entries, 13 in all, so the search meets single keys
    // as well as runs. Only the keys are looked up afterwards, so it does not matter which legal
    // moves are stored.
    for (int j = 0; j <= i % 3; ++j) {
      char text[MOVE_TEXT_SIZE];
      move_text(legal.moves[j], NOTATION_STANDARD, text, sizeof text);
      records.push_back(book_move(line[i], text, 1));
    }
  }
  open_book(records);
  ASSERT_EQ(book_entry_count(), static_cast<std::int64_t>(records.size()));
  for (const char* fen : line) {
    const hash_key key = test_support::fen_key(fen);
    const std::int64_t first = book_find_first(key);
    ASSERT_LT(first, book_entry_count()) << fen;
    book_entry e;
    read_entry(e, first);
    EXPECT_EQ(e.key, key);
    // Hitting the right key is not enough, since a bisection may land in the middle of a run. The
    // entry before must have another key; index 0 has none before it.
    if (first > 0) {
      read_entry(e, first - 1);
      EXPECT_NE(e.key, key) << "an earlier entry has the same key";
    }
  }
  const char* const absent = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
  EXPECT_EQ(book_find_first(test_support::fen_key(absent)), book_entry_count());
  EXPECT_EQ(choose(absent), "");
  // The smallest and largest keys test both ends of the search. The neighbours of a stored key
  // show that a near miss is reported as absent and not as the place where the key would belong.
  for (hash_key key : {hash_key{0}, ~hash_key{0}, test_support::fen_key(START) + 1,
                       test_support::fen_key(START) - 1}) {
    EXPECT_EQ(book_find_first(key), book_entry_count()) << key;
  }
}

// Books made elsewhere (the shared data).

std::vector<book_entry> entries_of(hash_key key) {
  std::vector<book_entry> found;
  for (std::int64_t i = book_find_first(key); i < book_entry_count(); ++i) {
    book_entry e;
    read_entry(e, i);
    if (e.key != key) break;
    found.push_back(e);
  }
  return found;
}

// The entry a played move comes from: same squares, or the king-takes-rook code of a castle.
int entry_index_of(move m, const std::vector<book_entry>& entries) {
  std::string squares = text_of(m).substr(0, 4);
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
  undo_info undo[64];
  int plies = 0;
  // The limit matches the size of the undo array and also ends a line that the book repeats for
  // ever.
  for (; plies < 64; ++plies) {
    const move m = book_choose_move(b);
    if (m == MOVE_NONE) break;
    // The entries are read before make_move, while b.key still belongs to the position the move
    // was chosen in.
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

TEST_F(BookTest, SharedPerformanceBookPlaysItsOwnEntriesAlongALine) {
  REQUIRE_SHARED_FILE(path, "books/performance.bin");
  book_open(path.c_str());
  EXPECT_EQ(book_entry_count(), 92954);
  const std::vector<book_entry> start = entries_of(test_support::fen_key(START));
  // ASSERT is needed here, as the loop below indexes three entries.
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
    random_seed(seed);
    // Random draws may leave the book early, so only the first ply is demanded; the fixed line of
    // Tournament mode has to last at least 8.
    EXPECT_GE(follow_book(false), 1) << "seed " << seed;
  }
}

TEST_F(BookTest, SharedLaskerTrapBookPlaysEveryEntryButThePromotion) {
  REQUIRE_SHARED_FILE(path, "books/lasker-trap.bin");
  book_open(path.c_str());
  EXPECT_EQ(book_entry_count(), 7);
  const char* const white[] = {"d2d4", "c2c4", "d4e5", "e2e3", "c1d2", "d2b4", "e1e2"};
  const char* const black[] = {"d7d5", "e7e5", "d5d4", "f8b4", "d4e3", "e3f2", "f2g1n"};
  board b;
  board_from_fen(b, START);
  // Seven moves by each side need 14 undo records.
  undo_info undo[14];
  int ply = 0;
  for (int i = 0; i < 7; ++i) {
    const move w = move_parse(white[i], b);
    // The book holds replies for Black only, one for each of its 7 entries, so White's moves are
    // supplied from the list.
    EXPECT_EQ(book_choose_move(b), MOVE_NONE) << "the book has no entry for White";
    make_move(b, w, undo[ply++]);
    const std::vector<book_entry> entries = entries_of(b.key);
    ASSERT_EQ(entries.size(), 1u) << "after " << white[i];
    EXPECT_EQ(entries[0].move, test_support::book_code(black[i]));
    const move reply = book_choose_move(b);
    if (i < 6) {
      EXPECT_EQ(text_of(reply), black[i]);
    } else {
      EXPECT_EQ(reply, MOVE_NONE) << "a promotion entry matches no move";
    }
    // The listed move is played instead of the reply, because the last reply is MOVE_NONE and
    // could not be made.
    make_move(b, move_parse(black[i], b), undo[ply++]);
  }
}

}  // namespace
