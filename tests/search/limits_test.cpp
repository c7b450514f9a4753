// The stop rules: during an iteration (the poll) and between iterations.
#include "search/limits.h"

#include <gtest/gtest.h>

#include "search/driver.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/stats.h"

namespace {

class Limits : public ::testing::Test {
 protected:
  void SetUp() override { search_setup_quiet(); }
  void TearDown() override { search_state_clear(); }
};

struct poll_case {
  const char* label;
  search_limits_record limits;
  double elapsed;
  int root_depth;
  int root_move_index;
  bool score_drop, score_drop_previous, root_failing, can_stop;
  long long nodes;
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
  timed.time_soft = 1.0;
  timed.time_hard = 5.0;
  timed.time_extended = 2.0;
  search_limits_record timed_infinite = timed;
  timed_infinite.infinite = true;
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
    search_state_clear();
    search_limits = c.limits;
    search_stats.elapsed = c.elapsed;
    root.root_depth = c.root_depth;
    root.root_move_index = c.root_move_index;
    root.score_drop = c.score_drop;
    root.score_drop_previous = c.score_drop_previous;
    root.root_failing = c.root_failing;
    root.can_stop = c.can_stop;
    main_thread().nodes.store(static_cast<std::uint64_t>(c.nodes));
    search_poll_limits();
    EXPECT_EQ(root.limit_reached, c.limit_expected) << c.label;
    EXPECT_EQ(stop_request.load(), c.stop_expected) << c.label;
  }
  search_state_clear();
}

}  // namespace
