// The binding of the tablebase access library, with a fixture library that answers what the test
// asks and records the arguments it receives.
#include "knowledge/nalimov.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "board/board.h"
#include "board/board_test_util.h"
#include "common/options.h"
#include "knowledge/egtb_fixture_support.h"
#include "support/address_limit.h"

namespace {

using slots = std::array<int, EGTB_SQUARE_SLOTS>;

// Checks the tablebase binding from both ends: positions and paths go in through its public calls,
// and what reached the library is read back from the recording fixture. The fixture's state and
// the path in force belong to the process, not to a test object, so SetUp puts both in a known
// state and TearDown switches probing off. A test sets the answers it needs before the call it
// examines. Squares count along the ranks from A1 = 0, so E5 is 4 * 8 + 4 = 36.
constexpr int A1 = 0, B1 = 1, D1 = 3, E1 = 4, G1 = 6, A2 = 8, E5 = 36, D5 = 35, D6 = 43, D8 = 59,
              E8 = 60;

// A square list with the given (slot, square) pairs and 0 elsewhere.
slots list_of(std::initializer_list<std::pair<int, int>> placed) {
  // The braces zero every slot. A1 is 0 as well, so a man on A1 looks like an empty slot here, and
  // only the counters tell them apart.
  slots s{};
  for (const auto& [slot, sq] : placed) s[slot] = sq;
  return s;
}

// Turns the recorded array into a value that compares element by element; the list must hold
// EGTB_SQUARE_SLOTS numbers.
slots copy_of(const int* list) {
  slots s;
  std::memcpy(s.data(), list, sizeof(int) * EGTB_SQUARE_SLOTS);
  return s;
}

class NalimovBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture = test_support::bind_recording_fixture();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use the pointer
    // unchecked.
    ASSERT_NE(fixture, nullptr) << "the recording fixture library was not built";
    // In order: largest, table, registered, value. With EGTB_NO_ANSWER a probe fails until the
    // test sets a value of its own.
    fixture->answers = {4, 7, 1, EGTB_NO_ANSWER};
    egtb_path("fixture tables");
    // Cleared after egtb_path, whose call of IInitializeTb would otherwise be counted; a test that
    // hands over one path can then expect exactly 1.
    fixture->calls = {};
    nalimov_counters_reset();
  }
  void TearDown() override { egtb_path("<empty>"); }

  bool probe(const char* fen, int& score) {
    board_from_fen(b, fen);
    return nalimov_probe(b, score);
  }

  egtb_fixture_state* fixture = nullptr;
  board b;
};

TEST_F(NalimovBinding, HandsTheDirectoryListAndTheCacheToTheLibrary) {
  // Set before egtb_path, because IInitializeTb returns it during that call.
  fixture->answers.largest = 5;
  egtb_path("/tables/five men;/tables/six");
  EXPECT_EQ(fixture->calls.initialize, 1);
  EXPECT_STREQ(fixture->calls.directories, "/tables/five men;/tables/six");
  EXPECT_EQ(nalimov_largest(), 5);

  nalimov_cache_alloc(2);
  EXPECT_EQ(fixture->calls.set_cache, 1);
  EXPECT_NE(fixture->calls.cache_buffer, nullptr);
  EXPECT_EQ(fixture->calls.cache_bytes, 2u * 1048576u);
}

TEST_F(NalimovBinding, PreparationHandsTheCacheThenTheDirectories) {
  struct preparation_case {
    const char* path;
    bool handed;  // the path reaches the library
  };
  const preparation_case cases[] = {{"/tables/gtb4", true}, {"<Empty>", false}};
  options_init();
  ASSERT_TRUE(option_set_text("NalimovCache", "3"));
  for (const preparation_case& c : cases) {
    ASSERT_TRUE(option_set_text("NalimovPath", c.path));
    // Cleared in each round, so that only the calls made by nalimov_prepare are counted.
    fixture->calls = {};
    nalimov_prepare();
    const egtb_fixture_calls& calls = fixture->calls;
    EXPECT_EQ(calls.set_cache, 1) << c.path;
    EXPECT_EQ(calls.cache_bytes, 3u * 1048576u) << c.path;
    // An empty path holds back the directories alone; the cache is still handed over.
    EXPECT_EQ(calls.initialize, c.handed ? 1 : 0) << c.path;
    if (c.handed) {
      EXPECT_STREQ(calls.directories, c.path);
      // The counts cannot show the order, the sequence numbers can: the cache gets 1 and the
      // directories 2.
      EXPECT_GT(calls.initialize_at, calls.set_cache_at);
    }
  }
}

TEST_F(NalimovBinding, EmptyPathSwitchesProbingOffWithoutAskingTheLibrary) {
  egtb_path("<EMPTY>");
  EXPECT_EQ(fixture->calls.initialize, 0);
  EXPECT_EQ(nalimov_largest(), 0);
  // A winning answer is ready, so a failed probe can only mean that the library was not asked.
  fixture->answers.value = 32766;
  int score = 0;
  EXPECT_FALSE(probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", score));
  // A probe made while probing is off does not count as an attempt, unlike one that finds no
  // table.
  EXPECT_EQ(nalimov_probe_count(), 0);
  EXPECT_EQ(fixture->calls.find_table, 0);

  egtb_path("tables again");  // a real path switches it back on
  EXPECT_EQ(nalimov_largest(), 4);
  EXPECT_TRUE(probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", score));
}

// A path of nothing but blanks is said and changes nothing: the library keeps its list and the
// probes go on.
TEST_F(NalimovBinding, BlankPathIsSaidAndKeepsTheListInForce) {
  egtb_path("/tables/gtb4");
  // Cleared once before the loop, so a handover caused by any of the blank paths would also show
  // in the rounds after it.
  fixture->calls = {};
  fixture->answers.value = 32766;
  for (const char* blank : {static_cast<const char*>(nullptr), "", "  ", "\t"}) {
    const char* shown = blank == nullptr ? "(null)" : blank;
    // Starts as true, so the check below passes only if egtb_path returned false.
    bool taken = true;
    testing::internal::CaptureStdout();
    taken = egtb_path(blank);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string egtb_path(): missing argument\n")
        << "[" << shown << "]";
    EXPECT_FALSE(taken) << "[" << shown << "]";
    EXPECT_EQ(fixture->calls.initialize, 0) << "[" << shown << "]";
    EXPECT_STREQ(nalimov_path_text(), "/tables/gtb4") << "[" << shown << "]";
    EXPECT_EQ(nalimov_largest(), 4) << "[" << shown << "]";
    int score = 0;
    EXPECT_TRUE(probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", score)) << "[" << shown << "]";
  }
}

// The library is handed the whole list, however long.
TEST_F(NalimovBinding, AListOfAnyLengthReachesTheLibraryWhole) {
  std::string list;
  // Ends at 3010 characters, and the last entry makes 3022. That still fits the fixture's
  // 4096-byte buffer, so the recorded copy can be compared whole.
  for (int i = 0; list.size() < 3000; ++i) list += "/tables/set" + std::to_string(i) + ";";
  list += "/tables/last";
  EXPECT_TRUE(egtb_path(list.c_str()));
  EXPECT_EQ(fixture->calls.initialize, 1);
  EXPECT_EQ(fixture->calls.directories_length, list.size());
  EXPECT_EQ(std::string(fixture->calls.directories), list);
  EXPECT_EQ(nalimov_path_text(), list);
}

// With the address space limited to what the process holds plus 64 megabytes, a cache of 1024
// megabytes cannot be had: said, and the library keeps the cache it has; a small one still comes.
TEST_F(NalimovBinding, ACacheTheSystemCannotGiveKeepsTheOldOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on a refused allocation";
#endif
  nalimov_cache_alloc(2);
  ASSERT_EQ(fixture->calls.set_cache, 1);
  void* const old_cache = fixture->calls.cache_buffer;
  // The statement runs in a child process, so neither the address limit nor the changed counts
  // reach the other tests. Exit code 2 means the limit could not be set, 1 that a check failed and
  // 0 that all held. The captured output is copied to stderr to appear with a failure; the empty
  // pattern accepts any text there.
  EXPECT_EXIT(
      {
        testing::internal::CaptureStdout();
        if (!test_support::limit_address_space_beyond_now(std::size_t{64} << 20)) std::_Exit(2);
        nalimov_cache_alloc(1024);
        const bool kept = fixture->calls.set_cache == 1 && fixture->calls.cache_buffer == old_cache;
        nalimov_cache_alloc(1);
        const bool renewed =
            fixture->calls.set_cache == 2 && fixture->calls.cache_bytes == 1048576u;
        const std::string said = testing::internal::GetCapturedStdout();
        std::fprintf(stderr, "%s", said.c_str());
        std::_Exit(kept && renewed &&
                           said == "info string my_malloc(): malloc(): Cannot allocate memory\n"
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

struct argument_case {
  const char* fen;
  // White's five kinds, then Black's five. This order stays even when the square lists are
  // exchanged: a black queen is counted at 5 + 4 = 9.
  std::array<int, EGTB_COUNTERS> counters;
  // The list of the side with more material, or White's when both are equal; the other side's men
  // go into second.
  slots first;
  slots second;
  // The side to move after any exchange of colours, 0 for the first list's side in an unexchanged
  // position. With a lone black queen, White to move becomes 1 and Black to move becomes 0.
  int side;
  int invert;
  int en_passant;
};

TEST_F(NalimovBinding, BuildsCountersSquareListsSideAndEnPassant) {
  const argument_case cases[] = {
      // One man of every kind: slot 3 x kind + n, the king in slot 15; no en-passant square.
      {"4k3/8/8/8/8/8/P7/RN1QK3 w - - 0 1",
       {1, 1, 0, 1, 1, 0, 0, 0, 0, 0},
       list_of({{0, A2}, {3, B1}, {9, A1}, {12, D1}, {15, E1}}),
       list_of({{15, E8}}),
       0,
       0,
       EGTB_NO_EN_PASSANT},
      // Black has more: the colours are exchanged, the other side is named, invert is 1.
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       list_of({{12, D8}, {15, E8}}),
       list_of({{15, E1}}),
       1,
       1,
       EGTB_NO_EN_PASSANT},
      // The same with Black to move names White.
      {"3qk3/8/8/8/8/8/8/4K3 b - - 0 1",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       list_of({{12, D8}, {15, E8}}),
       list_of({{15, E1}}),
       0,
       1,
       EGTB_NO_EN_PASSANT},
      // A pawn that can be taken en passant passes its square.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
       list_of({{0, E5}, {15, E1}}),
       list_of({{0, D5}, {15, E8}}),
       0,
       0,
       D6},
  };
  fixture->answers.value = 0;
  for (const argument_case& c : cases) {
    // Differs from the expected 0, so the last check shows that the probe wrote the score.
    int score = 1;
    ASSERT_TRUE(probe(c.fen, score)) << c.fen;
    const egtb_fixture_calls& calls = fixture->calls;
    std::array<int, EGTB_COUNTERS> counters;
    std::memcpy(counters.data(), calls.counters, sizeof calls.counters);
    EXPECT_EQ(counters, c.counters) << c.fen;
    EXPECT_EQ(copy_of(calls.first), c.first) << c.fen;
    EXPECT_EQ(copy_of(calls.second), c.second) << c.fen;
    EXPECT_EQ(calls.invert, c.invert) << c.fen;
    EXPECT_EQ(calls.en_passant, c.en_passant) << c.fen;
    EXPECT_EQ(calls.registered_table, 7) << c.fen;  // the identifier's absolute value
    EXPECT_EQ(calls.registered_side, c.side) << c.fen;
    EXPECT_EQ(calls.probe_table, 7) << c.fen;
    EXPECT_EQ(calls.probe_side, c.side) << c.fen;
    EXPECT_EQ(calls.probe_index, calls.index_returned) << c.fen;
    EXPECT_EQ(score, 0) << c.fen;
  }
}

TEST_F(NalimovBinding, TwoMenOfAKindTakeConsecutiveSlots) {
  fixture->answers.value = 0;
  int score;
  ASSERT_TRUE(probe("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", score));
  const int* first = fixture->calls.first;
  // Either knight may come first, so the pair is compared by its smaller and larger square.
  // Knights are kind 1 and own slots 3 to 5.
  EXPECT_EQ(std::min(first[3], first[4]), B1);
  EXPECT_EQ(std::max(first[3], first[4]), G1);
  EXPECT_EQ(first[5], 0);
  EXPECT_EQ(fixture->calls.counters[1], 2);
}

TEST_F(NalimovBinding, ConvertsStoredValuesToScoresAndCountsHits) {
  struct value_case {
    int stored;
    bool answered;
    int score;
  };
  // One step in the stored value is two in the score: 32766 gives 29999 and 32765 gives 29997,
  // while -32766 gives -30000 and -32765 gives -29998. A stored 0 is a real answer, distinct from
  // EGTB_NO_ANSWER.
  const value_case cases[] = {
      {32766, true, 29999},   {32765, true, 29997}, {-32766, true, -30000},
      {-32765, true, -29998}, {0, true, 0},         {EGTB_NO_ANSWER, false, 0},
  };
  long long answered = 0;
  for (const value_case& c : cases) {
    fixture->answers.value = c.stored;
    int score = 12345;
    EXPECT_EQ(probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", score), c.answered) << c.stored;
    if (c.answered) {
      EXPECT_EQ(score, c.score) << c.stored;
      ++answered;
    }
  }
  // All six probes count as attempts, but only the five with an answer count as hits.
  EXPECT_EQ(nalimov_probe_count(), static_cast<long long>(std::size(cases)));
  EXPECT_EQ(nalimov_hit_count(), answered);
  nalimov_counters_reset();
  EXPECT_EQ(nalimov_probe_count(), 0);
  EXPECT_EQ(nalimov_hit_count(), 0);
}

TEST_F(NalimovBinding, NegativeAnswersFailQuietlyAtTheirStep) {
  // A usable value is ready at the last step, so each failure below must come from an earlier one.
  fixture->answers.value = 32766;
  int score = 0;
  fixture->answers.table = 0;  // no table for this material
  EXPECT_FALSE(probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", score));
  EXPECT_EQ(fixture->calls.registered, 0);

  fixture->answers.table = 7;
  fixture->answers.registered = 0;  // not available for this side to move
  EXPECT_FALSE(probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", score));
  // Still 1 after two probes, since the first stopped before asking; the second stops here, before
  // any index is computed.
  EXPECT_EQ(fixture->calls.registered, 1);
  EXPECT_EQ(fixture->calls.index, 0);
  EXPECT_EQ(fixture->calls.probe, 0);

  EXPECT_EQ(nalimov_probe_count(), 2);
  EXPECT_EQ(nalimov_hit_count(), 0);
}

TEST_F(NalimovBinding, MaterialBeyondTheSquareListsIsNotProbed) {
  // Four white knights: the list has three slots per kind.
  fixture->answers.value = 0;
  int score;
  EXPECT_FALSE(probe("4k3/8/8/8/8/8/8/NN1NK1N1 w - - 0 1", score));
  // A fourth knight would need slot 3 + 3 = 6, where the bishops begin, so the position is turned
  // down before the library is asked for a table.
  EXPECT_EQ(fixture->calls.find_table, 0);
}

}  // namespace
