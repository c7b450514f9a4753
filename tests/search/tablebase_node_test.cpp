// Which nodes ask the Nalimov tables, and what a node does with an answer.
#include "search/tablebase_node.h"

#include <gtest/gtest.h>

#include "knowledge/egtb_fixture_support.h"
#include "knowledge/nalimov.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

constexpr const char* KQK = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
constexpr const char* KQRK = "4k3/8/8/8/8/8/8/R2QK3 w - - 0 1";

class NalimovNode : public ::testing::Test {
 protected:
  void SetUp() override {
    search_test_setup();
    fixture = test_support::bind_recording_fixture();
    ASSERT_NE(fixture, nullptr) << "the recording fixture library was not built";
    fixture->answers = {3, 7, 1, 32765};  // tables up to three men; every position a mate in 3
    egtb_path("fixture tables");
    tt_clear();
    nalimov_counters_reset();
    nalimov_settings = {true, 8, nalimov_largest()};
  }
  void TearDown() override { egtb_path("<empty>"); }

  // Probes made by a node with this window, depth and type.
  long long probes_at(const char* fen, int alpha, int beta, int depth, int node_type) {
    board_from_fen(b, fen);
    const long long before = nalimov_probe_count();
    int value;
    nalimov_node_probe(b, alpha, beta, depth, 3, node_type, value);
    return nalimov_probe_count() - before;
  }

  egtb_fixture_state* fixture = nullptr;
  board b;
};

TEST_F(NalimovNode, OpenWindowsAlwaysProbeZeroWindowsOnlyFromTheDepthSetting) {
  struct node_case {
    int alpha, beta, depth, node_type;
    long long probes;
  };
  const node_case cases[] = {
      {-100, 100, 1, PV_NODE, 1},                           // open window, any depth
      {-100, 100, 1, CUT_NODE, 1},                          // the window decides, not the node type
      {0, 1, 7, CUT_NODE, 0},                               // zero window below "EGTB Depth"
      {0, 1, 8, CUT_NODE, 1},                               // ... and at it
      {0, 1, 9, ALL_NODE, 1},      {0, 1, 20, PV_NODE, 0},  // a zero-window PV node never
  };
  for (const node_case& c : cases)
    EXPECT_EQ(probes_at(KQK, c.alpha, c.beta, c.depth, c.node_type), c.probes)
        << c.alpha << " " << c.beta << " depth " << c.depth << " type " << c.node_type;
}

TEST_F(NalimovNode, NoProbeWhenSwitchedOffOrWithMoreMenThanTheLargestTable) {
  EXPECT_EQ(probes_at(KQRK, -100, 100, 5, PV_NODE), 0);
  nalimov_settings.enabled = false;
  EXPECT_EQ(probes_at(KQK, -100, 100, 5, PV_NODE), 0);
}

TEST_F(NalimovNode, AnswerIsStoredForThisNodeAndReturnedForItsHeight) {
  board_from_fen(b, KQK);
  int value = 0;
  ASSERT_TRUE(nalimov_node_probe(b, -100, 100, 5, 4, PV_NODE, value));
  EXPECT_EQ(value, 29997 - 4);  // mate in 3 plies from a node 4 plies below the root
  tt_hit e;
  ASSERT_TRUE(tt_probe(b.key, e));
  EXPECT_EQ(e.best_move, MOVE_NONE);
  EXPECT_EQ(e.min_value, 29997);
  EXPECT_EQ(e.max_value, 29997);
  EXPECT_EQ(e.min_depth, 5);
  EXPECT_EQ(e.max_depth, 5);
  EXPECT_EQ(e.eval, TT_EVAL_NONE);

  fixture->answers.value = EGTB_NO_ANSWER;
  board_from_fen(b, "4k3/8/8/8/8/8/8/3RK3 w - - 0 1");
  EXPECT_FALSE(nalimov_node_probe(b, -100, 100, 5, 4, PV_NODE, value));
  EXPECT_FALSE(tt_probe(b.key, e));
}

}  // namespace
