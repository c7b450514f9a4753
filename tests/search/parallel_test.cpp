// Parallel search: helper threads follow "Threads", the booking rules for idle threads, the offer
// of a node, the stopped chain of split points, the limits of split points per thread and of
// helpers per split point, and whole searches with helpers (legal lines, node counters of every
// thread).
#include "search/parallel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "common/options.h"
#include "eval/caches.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/tt.h"
#include "support/address_limit.h"
#include "support/process_threads.h"

namespace {

constexpr const char* MIDDLEGAME =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
constexpr const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void use_threads(int count) {
  option_set_text("Threads", std::to_string(count).c_str());
  thread_create(count);
  eval_caches_alloc();
  material_caches_alloc();
  pawn_caches_alloc();
}

class Parallel : public ::testing::Test {
 protected:
  void SetUp() override {
    search_setup_quiet();
    tt_clear();
  }
  void TearDown() override {
    use_threads(1);
    search_state_clear(test_search());
  }
};

// Every move of the line is legal in turn from the position.
bool line_is_legal(board b, const move* line) {
  for (int i = 0; i < HEIGHT_MAX && line[i] != MOVE_NONE; ++i) {
    if (!move_is_pseudo_legal(line[i], b) || !move_is_legal(line[i], b)) return false;
    undo_info undo;
    make_move(b, line[i], undo);
  }
  return true;
}

TEST_F(Parallel, HelperThreadsFollowTheThreadsOption) {
  // A sanitizer may run a thread of its own, started with the first thread of the process.
  use_threads(2);
  use_threads(1);
  const int before = process_thread_count();
  ASSERT_GT(before, 0);
  for (int count : {1, 4, 8, 2, 1}) {
    use_threads(count);
    EXPECT_EQ(configured_threads(), count);
    EXPECT_EQ(helper_threads_started(), count - 1);
    EXPECT_EQ(process_thread_count(), before + count - 1) << "threads of the process at " << count;
  }
}

// A search with `count` threads shares the tree among them alone and gives a legal line of the
// full depth; the fault when it does not, else "".
std::string search_fault_with(int count) {
  if (configured_threads() != count) return "configured " + std::to_string(configured_threads());
  if (helper_threads_started() != count - 1)
    return "helpers " + std::to_string(helper_threads_started());
  tt_clear();
  search_fixed_depth(KIWIPETE, 8);
  if (split_points_made() == 0) return "no split point";
  for (int i = count; i < MAX_THREADS; ++i)
    if (thread_record(i).nodes.load() != 0) return "thread " + std::to_string(i) + " searched";
  if (test_search().lines[0].depth != 8 ||
      !line_is_legal(searched_position(), test_search().lines[0].pv))
    return "no legal line of depth 8";
  return "";
}

// In a process limited to what it has mapped plus room for a few helper stacks: "Threads" 16
// starts fewer, which search; trimmed to two, two search.
std::string refused_threads_fault() {
  if (!test_support::limit_address_space_beyond_now(200 * test_support::MEGABYTE))
    return "no limit";
  const int before = process_thread_count();
  option_set_text("Threads", "16");
  const int running = thread_create(16);
  if (running < 2 || running >= 16) return "running " + std::to_string(running);
  if (process_thread_count() != before + running - 1)
    return "process threads " + std::to_string(process_thread_count());
  if (thread_caches_alloc(running) != running) return "no caches";
  std::string fault = search_fault_with(running);
  if (!fault.empty()) return fault;
  threads_trim(2);
  if (process_thread_count() != before + 1)
    return "process threads after the trim " + std::to_string(process_thread_count());
  fault = search_fault_with(2);
  threads_exit();
  return fault;
}

TEST_F(Parallel, ThreadsTheSystemRefusesLeaveFewerThatShareTheTree) {
  const std::string unusable = test_support::address_limit_unusable();
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  use_threads(1);  // the child of the fork has none of this process's helpers
  EXPECT_EXIT(
      {
        const std::string fault = refused_threads_fault();
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::_Exit(fault.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^\n$");
}

TEST_F(Parallel, OneThreadNeverSplitsAndCountsOnlyItsOwnNodes) {
  use_threads(1);
  search_fixed_depth(MIDDLEGAME, 9);
  EXPECT_EQ(split_points_made(), 0);
  EXPECT_GT(thread_record(0).nodes.load(), 0u);
  for (int i = 1; i < MAX_THREADS; ++i) EXPECT_EQ(thread_record(i).nodes.load(), 0u) << i;
  EXPECT_EQ(helper_threads_started(), 0);
}

TEST_F(Parallel, HelpersShareTheTreeAndEveryThreadsNodesAreCounted) {
  for (int count : {2, 4, 8}) {
    use_threads(count);
    tt_clear();
    search_fixed_depth(KIWIPETE, 8);
    EXPECT_GT(split_points_made(), 0) << count;
    std::uint64_t sum = 0;
    int working = 0;
    for (int i = 0; i < MAX_THREADS; ++i) {
      const std::uint64_t n = thread_record(i).nodes.load();
      if (i >= count) {
        EXPECT_EQ(n, 0u) << "thread " << i << " of " << count;
      }
      sum += n;
      working += n > 0 ? 1 : 0;
    }
    EXPECT_EQ(total_nodes(), sum);
    EXPECT_GE(working, 2) << count;
    EXPECT_NE(test_search().lines[0].move, MOVE_NONE);
    EXPECT_EQ(test_search().lines[0].pv[0], test_search().lines[0].move);
    EXPECT_TRUE(line_is_legal(searched_position(), test_search().lines[0].pv)) << count;
    EXPECT_EQ(test_search().lines[0].depth, 8);
  }
}

// Booking with hand-set records: the helpers of a 4-thread configuration are parked on their
// events and do not look at their records until they are woken.
TEST_F(Parallel, IdleThreadsServeMastersByTheirOwnSplitPoints) {
  use_threads(4);
  struct booking_case {
    const char* what;
    int state;        // of thread 2
    bool owns_one;    // thread 2 waits at a split point of its own
    int slave_on_it;  // the thread working on that split point (-1 none)
    int asker;        // the thread looking for help
    bool available;
  };
  const booking_case cases[] = {
      {"idle, owns nothing", STATE_IDLE, false, -1, 1, true},
      {"idle, owns nothing, asked by the main thread", STATE_IDLE, false, -1, 0, true},
      {"waits for its split point, asker works on it", STATE_IDLE, true, 1, 1, true},
      {"waits for its split point, asker does not work on it", STATE_IDLE, true, 3, 1, false},
      {"waits for its split point, nobody else works on it", STATE_IDLE, true, -1, 3, false},
      {"booked by another master", STATE_BOOKED, false, -1, 1, false},
      {"searching", STATE_SEARCHING, false, -1, 1, false},
  };
  parallel_thread& p = parallel_record(2);
  const int parked_state = p.state.load();
  for (const booking_case& c : cases) {
    split_point& top = p.split_points[0];
    for (auto& flag : top.slaves) flag.store(false);
    if (c.slave_on_it >= 0) top.slaves[c.slave_on_it].store(true);
    p.split_count.store(c.owns_one ? 1 : 0);
    p.state.store(c.state);
    EXPECT_EQ(idle_thread_available(thread_record(c.asker)), c.available) << c.what;
  }
  p.split_count.store(0);
  p.state.store(parked_state);
}

// The offer after a searched move, with every helper of a 4-thread search spinning.
TEST_F(Parallel, NodesAreOfferedFromTheSplitDepthWithAChoiceAndAWindowInTheEvalRange) {
  use_threads(4);
  struct offer_case {
    const char* what;
    int depth;
    bool single_reply;
    int beta;
    bool offered;
  };
  const offer_case cases[] = {
      {"at the split depth", SPLIT_DEPTH_MIN, false, 0, true},
      {"one ply short of it", SPLIT_DEPTH_MIN - 1, false, 0, false},
      {"a single reply", SPLIT_DEPTH_MIN + 4, true, 0, false},
      {"beta at the top of the eval range", SPLIT_DEPTH_MIN, false, VALUE_EVAL_LIMIT, true},
      {"beta above the eval range", SPLIT_DEPTH_MIN, false, VALUE_EVAL_LIMIT + 1, false},
      {"beta below the eval range", SPLIT_DEPTH_MIN, false, -VALUE_EVAL_LIMIT - 1, false},
  };
  search_state_clear(test_search());
  search_thread_count = configured_threads();
  threads_wake();
  for (const offer_case& c : cases)
    EXPECT_EQ(split_offer_allowed(main_thread(), c.depth, c.single_reply, c.beta), c.offered)
        << c.what;
  search_thread_count = 1;
  EXPECT_FALSE(split_offer_allowed(main_thread(), SPLIT_DEPTH_MIN, false, 0)) << "one thread";
  search_thread_count = configured_threads();
  threads_park();
}

TEST_F(Parallel, ACutoffStopsEveryThreadBelowTheSplitPoint) {
  use_threads(4);
  split_point outer, inner;
  outer.parent = nullptr;
  inner.parent = &outer;
  outer.stop.store(false);
  inner.stop.store(false);
  search_thread& t = thread_record(3);
  split_point* const saved = t.active;

  t.active = nullptr;
  EXPECT_FALSE(split_point_stopped(t)) << "no split point";
  t.active = &inner;
  EXPECT_FALSE(split_point_stopped(t));
  outer.stop.store(true);
  EXPECT_TRUE(split_point_stopped(t)) << "the parent's cutoff reaches the inner split point";
  t.active = &outer;
  EXPECT_TRUE(split_point_stopped(t));
  outer.stop.store(false);
  inner.stop.store(true);
  EXPECT_FALSE(split_point_stopped(t)) << "a child's cutoff does not reach its parent";
  t.active = saved;
}

// Thread 0 offers a real node (first move not searched: the split point searches them all)
// while it already owns `owned` split points.
struct offer_result {
  bool split;
  int best;
  move best_move;
  move pv[HEIGHT_MAX];
};

offer_result offer_node(const char* fen, int owned, void (*prepare)() = nullptr, int depth = 5) {
  board b;
  board_from_fen(b, fen);
  search_state_clear(test_search());
  search_thread_count = configured_threads();
  main_thread().check_countdown = INT_MAX;
  threads_wake();
  search_thread& t = main_thread();
  check_info checks;
  compute_checks(b, checks);
  constexpr int height = 1;
  move_picker picker;
  sort_init(t, picker, b, checks, depth, height, MOVE_NONE);
  offer_result r{};
  move played[HEIGHT_MAX];
  split_node node{&b,        -VALUE_MATE, -VALUE_MATE,    VALUE_MATE, depth,
                  height,    r.pv,        PV_NODE,        VALUE_NONE, 0,
                  MOVE_NONE, &picker,     evaluate(b, 0), played,     false};
  parallel_record(0).split_count.store(owned);
  if (prepare != nullptr) prepare();
  r.split = split_point_try(t, node);
  EXPECT_EQ(parallel_record(0).split_count.load(), owned) << "the stack is unwound";
  parallel_record(0).split_count.store(0);
  threads_park();
  r.best = node.best;
  r.best_move = node.best_move;
  return r;
}

TEST_F(Parallel, AThreadOwningEightSplitPointsDoesNotSplit) {
  use_threads(4);
  struct split_case {
    int owned;
    bool splits;
  };
  for (const split_case& c : {split_case{0, true}, {7, true}, {SPLIT_POINTS_PER_THREAD, false}}) {
    const offer_result r = offer_node(MIDDLEGAME, c.owned);
    EXPECT_EQ(r.split, c.splits) << "owning " << c.owned;
    if (!c.splits) {
      for (int i = 1; i < 4; ++i)
        EXPECT_EQ(thread_record(i).nodes.load(), 0u) << "no helper worked, thread " << i;
      continue;
    }
    EXPECT_GT(r.best, -VALUE_EVAL_LIMIT) << c.owned;
    EXPECT_LT(r.best, VALUE_EVAL_LIMIT) << c.owned;
    EXPECT_EQ(r.pv[0], r.best_move) << "the best move heads the line";
    board b;
    board_from_fen(b, MIDDLEGAME);
    EXPECT_TRUE(line_is_legal(b, r.pv)) << c.owned;
  }
}

// Offers in a row reuse the same split point with another position each time: every thread
// must search the position of its own offer, and so return a line legal there.
TEST_F(Parallel, SplitPointsInARowHandOverTheirOwnPosition) {
  use_threads(4);
  // On a loaded machine a helper may find every move taken before it runs: some offer, not
  // each, must have had a helper search.
  int offers_helped = 0;
  for (const char* fen : {MIDDLEGAME, KIWIPETE, MIDDLEGAME, KIWIPETE}) {
    const offer_result r = offer_node(fen, 0);
    ASSERT_TRUE(r.split) << fen;
    bool helped = false;
    for (int i = 1; i < 4; ++i) helped = helped || thread_record(i).nodes.load() > 0;
    offers_helped += helped ? 1 : 0;
    EXPECT_NE(r.best_move, MOVE_NONE) << fen;
    board b;
    board_from_fen(b, fen);
    EXPECT_TRUE(line_is_legal(b, r.pv)) << fen;
  }
  EXPECT_GT(offers_helped, 0) << "no helper searched in any offer";
}

// Slots of the counter and follow-up tables that no search can touch: a white pawn on b1 or c1.
int unreachable_slot(int file) { return piece_index[pawn_of_colour[WHITE]] * 64 + file; }
constexpr move OWN_PAIR[2] = {0x0789, 0x0abc};
// The master's pair of the current offer (a pair with one move set counts as held).
move master_pair[2];

// The master holds master_pair in the first slot; each helper holds one of its own in the
// second, where the master has none.
void seed_move_tables() {
  const int mastered = unreachable_slot(1), own = unreachable_slot(2);
  for (int i = 0; i < configured_threads(); ++i) {
    search_thread& t = thread_record(i);
    for (move(*table)[2] : {t.counter_moves, t.followup_moves}) {
      table[mastered][0] = i == 0 ? master_pair[0] : MOVE_NONE;
      table[mastered][1] = i == 0 ? master_pair[1] : MOVE_NONE;
      table[own][0] = i == 0 ? MOVE_NONE : OWN_PAIR[0];
      table[own][1] = i == 0 ? MOVE_NONE : OWN_PAIR[1];
    }
  }
}

// Offers in a row reuse the same split point: each must hand over the master's pairs of its
// own time, not those left from the offer before.
TEST_F(Parallel, WorkersTakeOverTheMastersCounterAndFollowUpPairs) {
  use_threads(4);
  struct pair_case {
    move first, second;
  };
  const int mastered = unreachable_slot(1), own = unreachable_slot(2);
  for (const pair_case& c : {pair_case{0x0123, 0x0456}, {0x0321, MOVE_NONE}, {0x0123, 0x0456}}) {
    master_pair[0] = c.first;
    master_pair[1] = c.second;
    const offer_result r = offer_node(MIDDLEGAME, 0, seed_move_tables);
    ASSERT_TRUE(r.split);
    // Every helper was idle, so every one was booked and took the pairs over on joining, even
    // one that found the moves all taken before it ran.
    for (int i = 1; i < 4; ++i) {
      const search_thread& t = thread_record(i);
      for (const move(*table)[2] : {t.counter_moves, t.followup_moves}) {
        EXPECT_EQ(table[mastered][0], c.first) << "thread " << i;
        EXPECT_EQ(table[mastered][1], c.second) << "thread " << i;
        EXPECT_EQ(table[own][0], OWN_PAIR[0]) << "an empty pair of the master is not copied, " << i;
        EXPECT_EQ(table[own][1], OWN_PAIR[1]) << "an empty pair of the master is not copied, " << i;
      }
    }
  }
}

// Seven idle helpers, and the split point books SPLIT_WORKERS_MAX of them: only those take the
// master's pairs over. The node lies below the depth at which nodes split, so no node under it
// books the others.
TEST_F(Parallel, ASplitPointBooksAtMostFourHelpers) {
  use_threads(8);
  master_pair[0] = 0x0123;
  master_pair[1] = 0x0456;
  const offer_result r = offer_node(MIDDLEGAME, 0, seed_move_tables, SPLIT_DEPTH_MIN - 1);
  ASSERT_TRUE(r.split);
  const int mastered = unreachable_slot(1);
  int booked = 0;
  for (int i = 1; i < 8; ++i) booked += thread_record(i).counter_moves[mastered][0] == 0x0123;
  EXPECT_EQ(booked, SPLIT_WORKERS_MAX);
}

}  // namespace
