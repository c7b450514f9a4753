/*
 * Checks the transposition table through its public functions, from sizing and clearing to
 * merging, replacement, dating, fill counts and a refused allocation. The table, its date and its
 * counts are shared by the whole process, so the tests that store entries in this process begin
 * with fresh_table(), which leaves an empty table at date 1. key_in_bucket() then picks bucket and
 * lock separately, and results are read back with tt_probe() or as raw entries with
 * tt_entry_copy(). A probe is not a pure read: it re-dates the entry it hits, which several tests
 * rely on.
 */
#include "search/tt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/options.h"
#include "platform/threads.h"
#include "support/address_limit.h"

namespace {

constexpr std::uint64_t EMPTY_WORD_LOW = 0x8000000000000000ull;
constexpr std::uint64_t EMPTY_WORD_HIGH = 0x800175308AD08080ull;

// A 4 MB table (2^18 entries) as a search sees it: cleared, then one new search started.
void fresh_table() {
  options_init();
  ASSERT_TRUE(option_set_text("Hash", "4"));
  tt_alloc();
  // The three extra entries let a bucket of four start at the last masked index, 2^18 - 1, and end
  // at 2^18 + 2. A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_EQ(tt_entry_count(), (std::uint64_t{1} << 18) + 3);
  tt_new_search();
}

// Keys sharing a bucket: same lower 32 bits, distinct locks.
hash_key key_in_bucket(std::uint32_t bucket, std::uint32_t lock) {
  // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
  return (static_cast<hash_key>(lock) << 32) | bucket;
}

// Copies an entry's raw bytes so that two integer compares cover all its fields. The array holds
// 16 bytes, so an entry must not grow beyond that.
void entry_words(std::uint64_t index, std::uint64_t words[2]) {
  const tt_entry e = tt_entry_copy(index);
  std::memcpy(words, &e, sizeof e);
}

struct stored {
  move m;
  int depth, min_value, max_value, eval;
};

struct expected_entry {
  move m;
  int move_depth, min_depth, max_depth, min_value, max_value, eval;
};

// Probes once and compares each field of the hit. On a miss the ASSERT returns from here, so the
// untouched hit is not compared; the label tells which table row failed.
void expect_probe(hash_key key, const expected_entry& want, const char* label) {
  tt_hit h{};
  ASSERT_TRUE(tt_probe(key, h)) << label;
  EXPECT_EQ(h.best_move, want.m) << label;
  EXPECT_EQ(h.move_depth, want.move_depth) << label;
  EXPECT_EQ(h.min_depth, want.min_depth) << label;
  EXPECT_EQ(h.max_depth, want.max_depth) << label;
  EXPECT_EQ(h.min_value, want.min_value) << label;
  EXPECT_EQ(h.max_value, want.max_value) << label;
  EXPECT_EQ(h.eval, want.eval) << label;
}

}  // namespace

// An entry takes 16 bytes, so 4 MB is 2^22 / 16 = 2^18 entries, and 100 MB rounds down to 64 MB,
// or 2^22 entries. Sizes below 4 MB read as 16 MB (2^20 entries), and sizes above 16384 MB read as
// 16384.
TEST(TranspositionTable, SizeFollowsHashOptionRoundedDownToPowerOfTwo) {
  struct {
    int megabytes;
    int log2_entries;
  } cases[] = {{4, 18}, {5, 18}, {16, 20}, {100, 22},  {16384, 30},
               {3, 20}, {0, 20}, {-7, 20}, {99999, 30}};
  for (const auto& c : cases)
    EXPECT_EQ(tt_entries_for_megabytes(c.megabytes), std::uint64_t{1} << c.log2_entries)
        << c.megabytes << " MB";
}

TEST(TranspositionTable, ClearedEntriesHoldTheEmptyPattern) {
  fresh_table();
  tt_store(key_in_bucket(7, 99), 0x0123, 5, 10, 20, 30);
  tt_clear();
  const std::uint64_t last = tt_entry_count() - 1;
  // Samples the first entry, the one just written, the start of the last bucket (last - 3 = 2^18 -
  // 1) and the final spare entry.
  for (std::uint64_t index : {std::uint64_t{0}, std::uint64_t{7}, last - 3, last}) {
    std::uint64_t words[2];
    entry_words(index, words);
    EXPECT_EQ(words[0], EMPTY_WORD_LOW) << index;
    EXPECT_EQ(words[1], EMPTY_WORD_HIGH) << index;
  }
  EXPECT_EQ(tt_date(), 0);
  EXPECT_EQ(tt_filled(), 0);
  tt_hit h{};
  EXPECT_FALSE(tt_probe(key_in_bucket(7, 99), h));
}

TEST(TranspositionTable, ClearEmptiesEveryEntryWrittenSinceTheLastClear) {
  fresh_table();
  constexpr std::uint32_t BUCKETS = std::uint32_t{1} << 18;
  // The step gives 64 stores per round, and each lands 3 entries further into its 4096-entry
  // stretch than the one before, so they do not share one alignment.
  constexpr std::uint32_t BUCKET_STEP = 4099;
  // Two rounds: what is written after the first clear must be undone by the second.
  for (std::uint32_t round = 0; round < 2; ++round) {
    // Stores spread over the table, a full last bucket (the spare entries past the masked range)
    // and a probe re-dating an empty entry: a key whose lock is 0 matches one.
    for (std::uint32_t bucket = round; bucket < BUCKETS; bucket += BUCKET_STEP)
      tt_store(key_in_bucket(bucket, 5), 0x0101, 3, 0, 0, 0);
    // Fills the bucket that begins at the last masked index, so all locks after the first land in
    // the spare entries.
    for (std::uint32_t lock = 1; lock <= TT_BUCKET; ++lock)
      tt_store(key_in_bucket(BUCKETS - 1, lock), 0x0202, 2, 1, 1, 1);
    // The date has to move before the probe. In the second round tt_clear() has put it back to 0,
    // and a new date is what makes the probe write to an empty entry.
    tt_new_search();
    tt_hit h{};
    EXPECT_TRUE(tt_probe(key_in_bucket(1000 + round, 0), h));
    tt_clear();
    std::uint64_t not_empty = 0;
    for (std::uint64_t index = 0; index < tt_entry_count(); ++index) {
      std::uint64_t words[2];
      entry_words(index, words);
      // Adds 0 or 1 per entry, so a broken clear reports one total per round instead of a failure
      // for each of the 2^18 + 3 entries.
      not_empty += words[0] != EMPTY_WORD_LOW || words[1] != EMPTY_WORD_HIGH;
    }
    EXPECT_EQ(not_empty, 0u) << round;
  }
}

// A minimum of -30000 or a maximum of 30000 means no bound on that side, and that side's depth is
// then -128. For depth 4 with values 50 to 30000, min_depth becomes 4 and max_depth stays -128.
// Without a move, move_depth is -128 too.
TEST(TranspositionTable, FreshStoreWritesWholeEntryWithBoundDepths) {
  struct {
    const char* label;
    stored s;
    expected_entry want;
  } cases[] = {
      {"exact with move", {0x0A1C, 6, 35, 35, 12}, {0x0A1C, 6, 6, 6, 35, 35, 12}},
      {"lower bound only", {0x0A1C, 4, 50, 30000, -5}, {0x0A1C, 4, 4, -128, 50, 30000, -5}},
      {"upper bound only, no move", {0, 3, -30000, -40, 8}, {0, -128, -128, 3, -30000, -40, 8}},
      {"no bounds (pv store)",
       {0x0B2D, -127, -30000, 30000, -32767},
       {0x0B2D, -127, -128, -128, -30000, 30000, -32767}},
      {"mate lower bound", {0x0333, 9, 29990, 30000, 0}, {0x0333, 9, 9, -128, 29990, 30000, 0}},
  };
  for (const auto& c : cases) {
    // A new table per row keeps the expected fill at 1 and prevents merging with the previous
    // row's entry, which has the same key.
    fresh_table();
    const hash_key key = key_in_bucket(1000, 0xDEADBEEF);
    tt_store(key, c.s.m, c.s.depth, c.s.min_value, c.s.max_value, c.s.eval);
    expect_probe(key, c.want, c.label);
    EXPECT_EQ(tt_filled(), 1) << c.label;
  }
}

// Move, lower bound and upper bound each carry their own depth, and a store replaces those it
// matches or exceeds; the eval is taken every time. In the first row, depth 5 beats 3 for move and
// lower bound, while the upper bound 80 keeps depth 3. An exact value is the exception: if the
// entry's two bound depths differ, it overwrites move and bounds whatever its depth.
TEST(TranspositionTable, StoreIntoMatchingEntryMergesBounds) {
  struct {
    const char* label;
    stored first;
    stored second;
    expected_entry want;
  } cases[] = {
      {"deeper lower bound replaces, upper kept",
       {0x0111, 3, 10, 80, 1},
       {0x0222, 5, 40, 30000, 2},
       {0x0222, 5, 5, 3, 40, 80, 2}},
      {"shallower bounds and move ignored, eval taken",
       {0x0111, 6, 10, 80, 1},
       {0x0222, 2, 40, 60, 9},
       {0x0111, 6, 6, 6, 10, 80, 9}},
      {"exact into differing bound depths overwrites even when shallower",
       {0x0111, 6, 10, 30000, 1},
       {0x0222, 2, 33, 33, 4},
       {0x0222, 2, 2, 2, 33, 33, 4}},
      {"exact without move into differing depths erases the move",
       {0x0111, 6, 10, 30000, 1},
       {0, 2, 33, 33, 4},
       {0, -128, 2, 2, 33, 33, 4}},
      {"exact with the null move also erases the move",
       {0x0111, 6, -30000, 70, 1},
       {MOVE_NULL, 7, 33, 33, 4},
       {0, -128, 7, 7, 33, 33, 4}},
      {"exact into equal bound depths follows the depth rules",
       {0x0111, 6, 20, 20, 1},
       {0x0222, 4, 33, 33, 4},
       {0x0111, 6, 6, 6, 20, 20, 4}},
      {"no-bounds store changes only move, eval and date",
       {0x0111, 4, 10, 80, 1},
       {0x0222, -127, -30000, 30000, -32767},
       {0x0111, 4, 4, 4, 10, 80, -32767}},
      {"no-bounds store with a deeper move takes the move",
       {0x0111, -128 + 1, 10, 80, 1},
       {0x0222, 2, -30000, 30000, 7},
       {0x0222, 2, -127, -127, 10, 80, 7}},
      {"equal depth replaces move and bound",
       {0x0111, 5, -30000, 90, 1},
       {0x0222, 5, -30000, 70, 1},
       {0x0222, 5, -128, 5, -30000, 70, 1}},
  };
  for (const auto& c : cases) {
    fresh_table();
    const hash_key key = key_in_bucket(4242, 0x12345678);
    tt_store(key, c.first.m, c.first.depth, c.first.min_value, c.first.max_value, c.first.eval);
    // The same key finds the entry just written, so this merges into it. The entry already has the
    // current date, which is why the fill stays at 1.
    tt_store(key, c.second.m, c.second.depth, c.second.min_value, c.second.max_value,
             c.second.eval);
    expect_probe(key, c.want, c.label);
    EXPECT_EQ(tt_filled(), 1) << c.label;
  }
}

// Depths are compared as signed numbers, so -2 goes before -1 and 0. With depths 3, 6, 3, 9,
// entries 0 and 2 tie and entry 0 goes. In the old date row, entry 2 goes although its depth of 9
// is the greatest.
TEST(TranspositionTable, ReplacementPrefersOldDateThenShallowestThenEarliest) {
  struct {
    const char* label;
    int depths[4];
    int old_dated;  // index of an entry written in an earlier search, -1 for none
    int replaced;
  } cases[] = {
      {"shallowest goes", {5, 2, 7, 4}, -1, 1},
      {"earliest of equal depths goes", {3, 6, 3, 9}, -1, 0},
      {"old date beats depth", {1, 2, 9, 4}, 2, 2},
      {"negative depths are shallowest", {0, -1, -2, 3}, -1, 2},
  };
  for (const auto& c : cases) {
    fresh_table();
    const std::uint32_t bucket = 77;
    // Entries of an earlier search first, then a new search for the others.
    if (c.old_dated >= 0) {
      // All four are written in the earlier search, then probes bring three of them to the new
      // date. Only the entry at old_dated keeps the old one.
      for (int i = 0; i < 4; ++i)
        tt_store(key_in_bucket(bucket, 100 + i), 0x0101, c.depths[i], 0, 0, 0);
      tt_new_search();
      for (int i = 0; i < 4; ++i)
        if (i != c.old_dated) {
          tt_hit h{};
          ASSERT_TRUE(tt_probe(key_in_bucket(bucket, 100 + i), h));  // re-dated
        }
    } else {
      for (int i = 0; i < 4; ++i)
        tt_store(key_in_bucket(bucket, 100 + i), 0x0101, c.depths[i], 0, 0, 0);
    }
    // Lock 999 matches none of the four and the bucket is full, so this store has to evict one.
    tt_store(key_in_bucket(bucket, 999), 0x0202, 1, 5, 5, 0);
    for (int i = 0; i < 4; ++i) {
      tt_hit h{};
      const bool found = tt_probe(key_in_bucket(bucket, 100 + i), h);
      EXPECT_EQ(found, i != c.replaced) << c.label << " entry " << i;
    }
    tt_hit h{};
    EXPECT_TRUE(tt_probe(key_in_bucket(bucket, 999), h)) << c.label;
  }
}

TEST(TranspositionTable, DatingAndFillCount) {
  fresh_table();
  const hash_key a = key_in_bucket(10, 1), b = key_in_bucket(20, 2), c = key_in_bucket(30, 3);
  tt_store(a, 0x0101, 3, 0, 0, 0);
  tt_store(b, 0x0101, 3, 0, 0, 0);
  tt_store(a, 0x0101, 4, 0, 0, 0);  // same search: no new count
  EXPECT_EQ(tt_filled(), 2);
  // The fill is per thousand of all entries, with the three spare ones in the divisor.
  EXPECT_DOUBLE_EQ(tt_hashfull(), 2.0 / static_cast<double>(tt_entry_count()) * 1000.0);

  tt_new_search();
  EXPECT_EQ(tt_date(), 2);
  EXPECT_EQ(tt_filled(), 0);
  tt_hit h{};
  ASSERT_TRUE(tt_probe(a, h));  // re-dated without counting
  EXPECT_EQ(tt_filled(), 0);
  // The first store into an empty bucket takes its first entry, so the entry for bucket 10 is at
  // index 10.
  EXPECT_EQ(tt_entry_copy(10).date, 2);
  tt_store(a, 0x0101, 4, 0, 0, 0);  // already dated by the probe
  tt_store(b, 0x0101, 4, 0, 0, 0);  // re-dated by a store: counts
  tt_store(c, 0x0101, 4, 0, 0, 0);  // fresh entry: counts
  EXPECT_EQ(tt_filled(), 2);

  // From date 2, 254 more searches reach 256, which is 0 in one byte.
  for (int i = 0; i < 254; ++i) tt_new_search();
  EXPECT_EQ(tt_date(), 0);  // one byte wraps
}

// Thread `slot` stores STORES_PER_THREAD fresh entries in buckets of its own.
constexpr int STORES_PER_THREAD = 50;
// The slot must be set before the stores, as it selects the count they go to. Buckets must rise:
// bucket b covers entries b to b + 3 and the lock is the same throughout, so going down, a store
// would find its own lock in the entry above and merge with it instead of filling a new one.
void store_under_slot(int slot) {
  tt_thread_slot(slot);
  for (int i = 0; i < STORES_PER_THREAD; ++i)
    tt_store(key_in_bucket(1000 * slot + i, 7), 0x0101, 3, 0, 0, 0);
}

TEST(TranspositionTable, EveryThreadsDatedEntriesCountInTheFill) {
  fresh_table();
  tt_store(key_in_bucket(5, 1), 0x0101, 3, 0, 0, 0);  // the calling thread, slot 0
  constexpr int HELPERS = 3;
  thread_handle helpers[HELPERS];
  for (int i = 0; i < HELPERS; ++i) ASSERT_TRUE(thread_start(helpers[i], store_under_slot, i + 1));
  // The total is read only after the joins, when no helper can still be counting.
  for (thread_handle& h : helpers) thread_join(h);
  EXPECT_EQ(tt_filled(), 1 + HELPERS * STORES_PER_THREAD);
  EXPECT_DOUBLE_EQ(tt_hashfull(), (1.0 + HELPERS * STORES_PER_THREAD) /
                                      static_cast<double>(tt_entry_count()) * 1000.0);
  tt_new_search();
  EXPECT_EQ(tt_filled(), 0) << "a new search clears every thread's count";
  // Gives slot 2 a count from this thread, so the clear below has more than slot 0 to reset.
  store_under_slot(2);
  tt_clear();
  EXPECT_EQ(tt_filled(), 0) << "clearing the table clears every thread's count";
  // The slot stays with the calling thread, so later tests would otherwise count under slot 2.
  tt_thread_slot(0);
}

TEST(TranspositionTable, LastBucketUsesTheSpareEntries) {
  fresh_table();
  // Equals 2^18 - 1, the index that bucket 0xFFFFFFFF gives once masked to 18 bits. Locks 2 to 4
  // then lie in the spare entries.
  const std::uint32_t last_bucket = static_cast<std::uint32_t>(tt_entry_count() - 4);
  for (std::uint32_t lock = 1; lock <= 4; ++lock)
    tt_store(key_in_bucket(0xFFFFFFFFu, lock), 0x0101, 2, 0, 0, 0);
  for (std::uint32_t lock = 1; lock <= 4; ++lock) {
    EXPECT_EQ(tt_entry_copy(last_bucket + lock - 1).lock, lock);
    tt_hit h{};
    EXPECT_TRUE(tt_probe(key_in_bucket(0xFFFFFFFFu, lock), h));
  }
}

// Values beyond 29744 on either side move away from zero by the height when stored and back when
// read, so 29990 at height 5 is kept as 29995. An entry can then be reached at another height and
// still give the right mate distance. 29744 itself is left alone.
TEST(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
  struct {
    int value, height, stored;
  } cases[] = {{29990, 5, 29995}, {-29990, 5, -29995}, {29744, 9, 29744}, {-29744, 9, -29744},
               {29745, 3, 29748}, {150, 40, 150},      {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(value_to_tt(c.value, c.height), c.stored) << c.value << "@" << c.height;
    EXPECT_EQ(value_from_tt(c.stored, c.height), c.value) << c.value << "@" << c.height;
  }
}

namespace {

// In a fresh process limited to what it has mapped plus `room_megabytes`: "Hash" 16384 after a
// table of `old_megabytes` (0: none yet). Returns the outcome's fault, "" when there is none.
std::string hash_refused(int old_megabytes, int room_megabytes, int want_in_use) {
  options_init();
  if (old_megabytes != 0) {
    option_set_text("Hash", std::to_string(old_megabytes).c_str());
    tt_alloc();
    tt_store(key_in_bucket(7, 99), 0x0123, 5, -10, 10, 3);
  }
  // The limit comes after the old table is mapped, so the room is counted on top of it.
  if (!test_support::limit_address_space_beyond_now(room_megabytes * test_support::MEGABYTE))
    return "no limit";
  option_set_text("Hash", "16384");
  ::testing::internal::CaptureStdout();
  const tt_size size = tt_alloc();
  const std::string said = ::testing::internal::GetCapturedStdout();
  const int in_use = size.megabytes_in_use;
  const std::string message =
      "info string my_malloc(): malloc(): Cannot allocate memory: Hash "
      "16384 MB asked, " +
      std::to_string(in_use) + " MB in use\n";
  if (size.asked_megabytes != 16384) return "asked " + std::to_string(size.asked_megabytes);
  // Compares the whole output, so trying several smaller sizes may still print just one line.
  if (said != message) return "said " + said;
  // With -1, any power of two from 4 up to the room passes, since the exact size depends on what
  // else needs memory.
  if (want_in_use >= 0 ? in_use != want_in_use
                       : in_use < 4 || in_use > room_megabytes || (in_use & (in_use - 1)) != 0)
    return "in use " + std::to_string(in_use);
  // One megabyte holds 2^16 entries of 16 bytes. With no table the count is 0, without the spare
  // entries.
  const std::uint64_t entries = std::uint64_t{static_cast<unsigned>(in_use)} << 16;
  if (tt_entry_count() != (entries == 0 ? 0 : entries + 3))
    return "entries " + std::to_string(tt_entry_count());
  tt_hit h{};
  // The entry stored before the limit must be gone even when the old table is kept.
  if (tt_probe(key_in_bucket(7, 99), h)) return "the table was not cleared";
  tt_store(key_in_bucket(7, 98), 0x0456, 6, -20, 20, 4);
  const bool found = tt_probe(key_in_bucket(7, 98), h);
  if (found != (in_use != 0)) return "a store is found: " + std::to_string(found);
  // With no entries the fill would be a division by zero, so it must read as 0.
  if (in_use == 0 && tt_hashfull() != 0.0) return "hashfull without a table";
  return "";
}

// Ends the child at once, skipping exit handlers and static destructors. The parent accepts only a
// lone newline, so any fault text shows up in the failure.
void exit_with_fault(const std::string& fault) {
  std::fprintf(stderr, "%s\n", fault.c_str());
  std::_Exit(fault.empty() ? 0 : 1);
}

}  // namespace

// A size the system refuses: the old table stays, at the first allocation the largest that can
// be had down to the minimum, and below that none (probes miss, stores do nothing).
TEST(TranspositionTable, RefusedSizesLeaveTheTableThatCanBeHad) {
  const std::string unusable = test_support::address_limit_unusable();
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no table yet
  // 64 MB of room gives some smaller table, 16 and 64 MB tables survive a refusal, and 1 MB is
  // below the 4 MB minimum, so no table is left.
  const struct {
    int old_megabytes, room_megabytes, in_use;  // in_use -1: a power of two the room holds
  } cases[] = {{0, 64, -1}, {16, 12, 16}, {64, 40, 64}, {0, 1, 0}};
  for (const auto& c : cases) {
    // hash_refused() is evaluated in the child, so neither the address limit nor the lost table
    // reaches this process or the next row.
    EXPECT_EXIT(exit_with_fault(hash_refused(c.old_megabytes, c.room_megabytes, c.in_use)),
                ::testing::ExitedWithCode(0), "^\n$")
        << c.old_megabytes << " MB, room " << c.room_megabytes << " MB";
  }
}
