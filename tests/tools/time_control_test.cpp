/*
 * Checks the parsers for clocks, move times and node or depth limits, along with the tag written
 * for each. A parser fills a time_control and returns true, or returns false and leaves a message
 * in the error string.
 */
#include "time_control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The form is moves/base+increment, where the moves and the increment may be left out and then
// read as 0. "40/120+2" gives 40, 120 and 2, and the tag returns the same text. A base of 0 passes
// when there is an increment, as in "0+1".
TEST(TimeControl, ClockTextsParse) {
  const struct {
    const char* text;
    int moves;
    double base, increment;
    const char* tag;
  } cases[] = {
      {"10+0.1", 0, 10, 0.1, "10+0.1"}, {"40/60", 40, 60, 0, "40/60"},
      {"0.5", 0, 0.5, 0, "0.5"},        {"40/120+2", 40, 120, 2, "40/120+2"},
      {"0+1", 0, 0, 1, "0+1"},
  };
  for (const auto& c : cases) {
    time_control tc;
    std::string error;
    ASSERT_TRUE(parse_clock(c.text, tc, error)) << c.text << ": " << error;
    EXPECT_EQ(tc.kind, limit_kind::clock) << c.text;
    EXPECT_EQ(tc.moves, c.moves) << c.text;
    EXPECT_DOUBLE_EQ(tc.base, c.base) << c.text;
    EXPECT_DOUBLE_EQ(tc.increment, c.increment) << c.text;
    EXPECT_EQ(time_control_tag(tc), c.tag) << c.text;
  }
}

TEST(TimeControl, MalformedClocksAreRefusedByName) {
  for (const char* text : {"", "abc", "10+", "+1", "10+x", "-5", "0+0", "40/", "/10", "0/10",
                           "1e400", "10++1", "10 +1", "nan"}) {
    time_control tc;
    std::string error;
    EXPECT_FALSE(parse_clock(text, tc, error)) << "'" << text << "'";
    // The message has to quote the refused text, so the empty string must appear as two quotes.
    EXPECT_NE(error.find(std::string("'") + text + "'"), std::string::npos) << error;
  }
}

TEST(TimeControl, MoveTimeNodesAndDepth) {
  const struct {
    const char* text;
    limit_kind kind;
    bool ok;
  } cases[] = {
      {"0.5", limit_kind::move_time, true}, {"0", limit_kind::move_time, false},
      {"-1", limit_kind::move_time, false}, {"x", limit_kind::move_time, false},
      {"1000", limit_kind::nodes, true},    {"0", limit_kind::nodes, false},
      {"-3", limit_kind::nodes, false},     {"1x", limit_kind::nodes, false},
      {"63", limit_kind::depth, true},      {"64", limit_kind::depth, false},
      {"1", limit_kind::depth, true},       {"", limit_kind::depth, false},
  };
  for (const auto& c : cases) {
    time_control tc;
    std::string error;
    // parse_count_limit serves both nodes and depth, and the kind decides the range: 1000 passes
    // as nodes while 64 is already too much as a depth.
    const bool ok = c.kind == limit_kind::move_time ? parse_move_time(c.text, tc, error)
                                                    : parse_count_limit(c.text, c.kind, tc, error);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(tc.kind, c.kind);
    // Only clock limits have a text form; the other kinds are tagged "-".
    EXPECT_EQ(time_control_tag(tc), "-");
  }
  // The table checks only acceptance and kind, so the parsed values are checked here, each right
  // after the call that set it.
  time_control tc;
  std::string error;
  ASSERT_TRUE(parse_count_limit("12345", limit_kind::nodes, tc, error));
  EXPECT_EQ(tc.nodes, 12345);
  ASSERT_TRUE(parse_count_limit("7", limit_kind::depth, tc, error));
  EXPECT_EQ(tc.depth, 7);
  ASSERT_TRUE(parse_move_time("0.25", tc, error));
  EXPECT_DOUBLE_EQ(tc.move_time, 0.25);
}

}  // namespace
