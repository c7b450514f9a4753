// The stop rules: during an iteration (the poll) and between iterations.
#include "search/limits.h"

#include <gtest/gtest.h>

#include "search/driver.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/stats.h"

namespace {

// No search runs in these tests: they fill in the limits and the root record, call one stop rule
// and read the flags. search_state_clear must also lower stop_request, since rows that expect no
// stop follow rows that raise it.
class Limits : public ::testing::Test {
 protected:
  void SetUp() override { search_setup_quiet(); }
  void TearDown() override { search_state_clear(test_search()); }
};

struct poll_case {
  const char* label;
  search_limits_record limits;
  double elapsed;
  int root_depth;
  int root_move_index;
  bool score_drop, score_drop_previous, root_failing, can_stop;
  long long nodes;
  // The two results can differ: a limit may be reached while the stop is held back, because the
  // search is infinite or has no move to play yet.
  bool limit_expected;
  bool stop_expected;
};

TEST_F(Limits, PollStopTests) {
  search_limits_record depth3{};
  depth3.depth_limited = true;
  depth3.depth_limit = 3;
  search_limits_record nodes{};
  nodes.nodes_limited = true;
  nodes.node_limit = 1000;
  search_limits_record timed{};
  timed.time_limited = true;
  // The hard time applies whatever the score does. The extended time counts only while the root is
  // failing, and the soft time only at the first root move, with no score drop in this iteration
  // or the previous one.
  timed.time_soft = 1.0;
  timed.time_hard = 5.0;
  timed.time_extended = 2.0;
  search_limits_record timed_infinite = timed;
  timed_infinite.infinite = true;
  // The depth limit must be passed, not just reached: with a limit of 3, iteration 3 may finish
  // and the stop comes at root depth 4. The node limit counts from equality, so 1000 stops and 999
  // does not. In the first iteration even 5000 nodes do not stop the search, as no line has a move
  // yet.
  const poll_case cases[] = {
      {"depth passed", depth3, 0, 4, 0, false, false, false, true, 0, true, true},
      {"depth not passed", depth3, 0, 3, 0, false, false, false, true, 0, false, false},
      {"nodes in first iteration", nodes, 0, 1, 0, false, false, false, true, 5000, false, false},
      {"nodes later", nodes, 0, 2, 0, false, false, false, true, 1000, true, true},
      {"nodes below", nodes, 0, 2, 0, false, false, false, true, 999, false, false},
      {"hard", timed, 5.0, 5, 7, true, true, true, true, 0, true, true},
      {"extended while failing", timed, 2.0, 5, 7, false, false, true, true, 0, true, true},
      {"extended calm", timed, 2.0, 5, 7, false, false, false, true, 0, false, false},
      {"soft first move", timed, 1.0, 5, 0, false, false, false, true, 0, true, true},
      {"soft later move", timed, 1.0, 5, 1, false, false, false, true, 0, false, false},
      {"soft score drop", timed, 1.0, 5, 0, true, false, false, true, 0, false, false},
      {"soft earlier drop", timed, 1.0, 5, 0, false, true, false, true, 0, false, false},
      {"no move yet", timed, 5.0, 1, 0, false, false, false, false, 0, true, false},
      {"infinite", timed_infinite, 5.0, 5, 0, false, false, false, true, 0, true, false},
  };
  for (const poll_case& c : cases) {
    search_state_clear(test_search());
    test_search().limits = c.limits;
    // The elapsed time is written directly, so a row can sit exactly on a boundary such as 5.0
    // without waiting for it.
    search_stats.elapsed = c.elapsed;
    test_search().root.root_depth = c.root_depth;
    test_search().root.root_move_index = c.root_move_index;
    test_search().root.score_drop = c.score_drop;
    test_search().root.score_drop_previous = c.score_drop_previous;
    test_search().root.root_failing = c.root_failing;
    test_search().root.can_stop = c.can_stop;
    main_thread().nodes.store(static_cast<std::uint64_t>(c.nodes));
    search_poll_limits(test_search());
    EXPECT_EQ(test_search().root.limit_reached, c.limit_expected) << c.label;
    EXPECT_EQ(stop_request.load(), c.stop_expected) << c.label;
  }
  search_state_clear(test_search());
}

// Before the first iteration is complete only the hard time and the node limit may stop the
// search, and only once a root move has a line to play.
TEST_F(Limits, FirstIterationEndsAtTheHardTimeOrTheNodeLimitOnceItHasAMove) {
  search_limits_record nodes{};
  nodes.nodes_limited = true;
  nodes.node_limit = 1000;
  search_limits_record nodes_infinite = nodes;
  nodes_infinite.infinite = true;
  search_limits_record timed{};
  timed.time_limited = true;
  timed.time_soft = 1.0;
  timed.time_hard = 5.0;
  timed.time_extended = 2.0;
  // Even 50000 nodes, fifty times the limit, do not stop a search that has no move. At 4.9 s the
  // soft and extended times are both long past, yet in this iteration only the hard 5.0 counts.
  const struct {
    const char* label;
    search_limits_record limits;
    double elapsed;
    long long nodes;
    bool has_move;
    bool stop_expected;
  } cases[] = {
      {"nodes passed", nodes, 0.0, 1000, true, true},
      {"nodes passed, no move yet", nodes, 0.0, 50000, false, false},
      {"nodes below", nodes, 0.0, 999, true, false},
      {"nodes passed, infinite", nodes_infinite, 0.0, 50000, true, false},
      {"hard passed", timed, 5.0, 0, true, true},
      {"hard passed, no move yet", timed, 5.0, 0, false, false},
      {"soft and extended only", timed, 4.9, 0, true, false},
  };
  for (const auto& c : cases) {
    search_state_clear(test_search());
    test_search().limits = c.limits;
    search_stats.elapsed = c.elapsed;
    test_search().root.root_depth = 1;
    test_search().root.root_failing = true;  // the extended limit would apply to a later iteration
    // Whether there is a move to play is told by the first line: what matters is only that its
    // move is not MOVE_NONE.
    test_search().lines[0].move = c.has_move ? 0x0C1C : MOVE_NONE;
    main_thread().nodes.store(static_cast<std::uint64_t>(c.nodes));
    search_poll_limits(test_search());
    EXPECT_EQ(stop_request.load(), c.stop_expected) << c.label;
  }
  search_state_clear(test_search());
}

// Between iterations, with a soft limit of 10 s: the full soft limit unless the score dropped,
// 20% of it for an easy move (even after a drop), 60% while the best move holds with no drop.
// Each threshold is tested just below and just above, so a changed fraction or limit fails.
struct iteration_case {
  const char* label;
  double elapsed;
  bool easy_move, best_changed, score_drop_previous;
  bool limit_expected;
};

TEST_F(Limits, IterationStopTestsBySoftTimeFractions) {
  search_limits_record timed{};
  timed.time_limited = true;
  // With 10 s the fractions fall at 2 s for an easy move and 6 s for a stable best move. The hard
  // and extended times lie beyond the longest elapsed time in the table, 19.99 s, so they cannot
  // cause a result.
  timed.time_soft = 10.0;
  timed.time_hard = 50.0;
  timed.time_extended = 20.0;
  // A score drop in the previous iteration suspends both the 6 s and the 10 s rule, so even 19.99
  // s goes on, while the 2 s rule for an easy move ignores it. A changed best move takes away only
  // the 6 s rule: 6.01 s goes on, 10.01 s does not.
  const iteration_case cases[] = {
      {"soft, best changed, below", 9.99, false, true, false, false},
      {"soft, best changed, reached", 10.01, false, true, false, true},
      {"soft after a score drop", 10.01, false, true, true, false},
      {"soft after a drop, long past", 19.99, false, false, true, false},
      {"easy move, below", 1.99, true, true, false, false},
      {"easy move, reached", 2.01, true, true, false, true},
      {"easy move after a drop", 2.01, true, true, true, true},
      {"stable best move, below", 5.99, false, false, false, false},
      {"stable best move, reached", 6.01, false, false, false, true},
      {"stable but best changed", 6.01, false, true, false, false},
      {"stable but score dropped", 6.01, false, false, true, false},
      {"nothing yet", 1.0, false, false, false, false},
  };
  for (const iteration_case& c : cases) {
    search_state_clear(test_search());
    test_search().limits = timed;
    search_stats.elapsed = c.elapsed;
    test_search().root.easy_move = c.easy_move;
    test_search().root.best_changed = c.best_changed;
    test_search().root.score_drop_previous = c.score_drop_previous;
    iteration_limits(test_search(), 8);
    EXPECT_EQ(test_search().root.limit_reached, c.limit_expected) << c.label;
    // Between iterations only limit_reached is set. stop_request is what the poll raises to break
    // off an iteration that is still running.
    EXPECT_FALSE(stop_request.load()) << c.label << ": the driver stops, not the test";
  }
  search_state_clear(test_search());
}

TEST_F(Limits, IterationStopTestsByDepthAndNodes) {
  search_limits_record depth6{};
  depth6.depth_limited = true;
  depth6.depth_limit = 6;
  search_limits_record nodes{};
  nodes.nodes_limited = true;
  nodes.node_limit = 1000;
  search_limits_record untimed{};
  struct case_row {
    const char* label;
    search_limits_record limits;
    // This is the iteration just finished, so reaching the limit is enough: depth 6 of 6 ends the
    // search, where the poll waits for the root depth to pass the limit.
    int depth;
    long long nodes;
    bool limit_expected;
  };
  // Unlike the poll, a node limit already counts after the first iteration.
  const case_row cases[] = {
      {"depth below", depth6, 5, 0, false},
      {"depth reached", depth6, 6, 0, true},
      {"nodes after depth 1", nodes, 1, 1000, true},
      {"nodes below", nodes, 4, 999, false},
      {"no limits, long search", untimed, 40, 1000000, false},
  };
  for (const case_row& c : cases) {
    search_state_clear(test_search());
    test_search().limits = c.limits;
    // The clock shows 1000 s in each row and none of them sets time_limited, so the rows that
    // expect no limit also show that time is ignored without that flag. The last row adds depth 40
    // and a million nodes, which count for nothing when no limit is set.
    search_stats.elapsed = 1000.0;
    main_thread().nodes.store(static_cast<std::uint64_t>(c.nodes));
    iteration_limits(test_search(), c.depth);
    EXPECT_EQ(test_search().root.limit_reached, c.limit_expected) << c.label;
  }
  search_state_clear(test_search());
}

}  // namespace
