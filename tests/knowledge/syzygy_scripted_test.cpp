// The probes' own rules on scripted tables: the test gives the answer of every position looked
// up, so that each rule is shown on exactly the results it is about, whether or not the shared
// tables hold such a position. En passant, which the tables know nothing of; failed lookups; the
// moves the root keeps; the distance after an en-passant capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_test_support.h"

namespace {

using syzygy_test::board_of;
using syzygy_test::names_of;
using syzygy_test::scripted_tables;
using SyzygyScripted = syzygy_test::tables_test;

std::string unscripted_text(const scripted_tables& tables) {
  std::string text;
  for (const std::string& p : tables.unscripted) text += " [" + p + "]";
  return text;
}

struct en_passant_case {
  const char* fen;    // Black to move just after White's e2-e4; the table says draw
  const char* after;  // after dxe3, the only en-passant capture
  int after_wdl;      // the table's value there, for White
  int wdl;            // Black's value
  int dtz;            // and distance
  const char* why;
};

// A draw by the table whose only legal move is an en-passant capture takes the capture's value
// (the table sees a stalemate); with any other legal move the draw stands.
TEST_F(SyzygyScripted, AnEnPassantCaptureThatLosesCountsOnlyWhenForced) {
  const en_passant_case cases[] = {
      {"8/8/8/8/3pP3/3P4/2K5/k1N5 b - e3 0 1", "8/8/8/8/8/3Pp3/2K5/k1N5 w - - 0 1", WDL_WIN,
       WDL_LOSS, -1, "the king has no square and d3 blocks the pawn: dxe3 is forced"},
      {"8/8/8/8/3pP3/3P4/2K5/k1N5 b - e3 0 1", "8/8/8/8/8/3Pp3/2K5/k1N5 w - - 0 1", WDL_CURSED_WIN,
       WDL_BLESSED_LOSS, -101, "forced, and the fifty-move rule saves it"},
      {"8/8/8/8/3pP3/3P4/2K5/k7 b - e3 0 1", "8/8/8/8/8/3Pp3/2K5/k7 w - - 0 1", WDL_WIN, WDL_DRAW,
       0, "Ka2 keeps the draw"},
      {"8/8/8/8/3pP3/8/2K5/k1N5 b - e3 0 1", "8/8/8/8/8/4p3/2K5/k1N5 w - - 0 1", WDL_WIN, WDL_DRAW,
       0, "d3 keeps the draw"},
  };
  for (const en_passant_case& c : cases) {
    scripted_tables tables;
    tables.wdl(c.fen, WDL_DRAW);
    tables.wdl(c.after, c.after_wdl);
    board b = board_of(c.fen);
    bool success = false;
    EXPECT_EQ(syzygy_probe_wdl(b, success), c.wdl) << c.fen << ": " << c.why;
    EXPECT_TRUE(success) << c.fen;
    EXPECT_EQ(syzygy_probe_dtz(b, success), c.dtz) << c.fen << ": " << c.why;
    EXPECT_TRUE(success) << c.fen;
    EXPECT_EQ(tables.unscripted.size(), 0u) << c.fen << ":" << unscripted_text(tables);
  }
}

// A probe that needs an answer the tables do not have fails, whether the position itself or
// one after a capture lacks it, and reports the failure with a value of 0.
TEST_F(SyzygyScripted, AFailedLookupFailsTheProbe) {
  const char* const rook = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
  const char* const queen_takes = "3r3k/8/8/8/8/8/8/K2Q4 w - - 0 1";
  const char* const after_capture = "3Q3k/8/8/8/8/8/8/K7 b - - 0 1";
  struct failure_case {
    std::vector<std::pair<const char*, int>> answers;
    const char* fen;
    const char* missing;
    const char* why;
  };
  const failure_case cases[] = {
      {{}, rook, rook, "no answer for the position"},
      {{{queen_takes, WDL_WIN}}, queen_takes, after_capture, "no answer after Qxd8+"},
  };
  for (const failure_case& c : cases) {
    scripted_tables tables;
    for (const auto& [fen, value] : c.answers) tables.wdl(fen, value);
    board b = board_of(c.fen);
    bool success = true;
    EXPECT_EQ(syzygy_probe_wdl(b, success), 0) << c.fen << ": " << c.why;
    EXPECT_FALSE(success) << c.fen << ": " << c.why;
    success = true;
    EXPECT_EQ(syzygy_probe_dtz(b, success), 0) << c.fen << ": " << c.why;
    EXPECT_FALSE(success) << c.fen << ": " << c.why;
    ASSERT_FALSE(tables.unscripted.empty());
    EXPECT_EQ(tables.unscripted[0] + " - - 0 1", c.missing);
    // The same positions answered: the probe succeeds, the capture winning at once.
    tables.wdl(c.missing, c.missing == after_capture ? WDL_LOSS : WDL_WIN);
    EXPECT_EQ(syzygy_probe_wdl(b, success), WDL_WIN) << c.fen;
    EXPECT_TRUE(success) << c.fen;
  }
}

struct root_case {
  int values[5];  // for White, after Ka2, Kb1, Kb2, h3 and h4
  bool filtered;
  std::set<std::string> kept;
  const char* why;
};

// The root keeps the moves whose value is the best one, never those one step below it (a cursed
// win is no win, a blessed loss no draw); when every move loses there is nothing to filter.
TEST_F(SyzygyScripted, TheRootKeepsOnlyTheMovesOfTheBestResult) {
  const char* const root = "7k/8/8/8/8/8/7P/K7 w - - 0 1";
  const char* const after[5] = {
      "7k/8/8/8/8/8/K6P/8 b - - 1 1",  "7k/8/8/8/8/8/7P/1K6 b - - 1 1",
      "7k/8/8/8/8/8/1K5P/8 b - - 1 1", "7k/8/8/8/8/7P/8/K7 b - - 0 1",
      "7k/8/8/8/7P/8/8/K7 b - - 0 1",
  };
  const char* const names[5] = {"a1a2", "a1b1", "a1b2", "h2h3", "h2h4"};
  const root_case cases[] = {
      {{WDL_WIN, WDL_WIN, WDL_CURSED_WIN, WDL_DRAW, WDL_DRAW}, true, {"a1a2", "a1b1"}, "wins"},
      {{WDL_CURSED_WIN, WDL_DRAW, WDL_CURSED_WIN, WDL_BLESSED_LOSS, WDL_LOSS},
       true,
       {"a1a2", "a1b2"},
       "cursed wins"},
      {{WDL_DRAW, WDL_BLESSED_LOSS, WDL_BLESSED_LOSS, WDL_DRAW, WDL_LOSS},
       true,
       {"a1a2", "h2h3"},
       "draws"},
      {{WDL_LOSS, WDL_BLESSED_LOSS, WDL_LOSS, WDL_LOSS, WDL_LOSS}, true, {"a1b1"}, "one saved"},
      {{WDL_LOSS, WDL_LOSS, WDL_LOSS, WDL_LOSS, WDL_LOSS}, false, {}, "every move loses"},
  };
  for (const root_case& c : cases) {
    scripted_tables tables;
    int best = WDL_LOSS;
    for (int i = 0; i < 5; ++i) {
      tables.wdl(after[i], -c.values[i]);
      best = std::max(best, c.values[i]);
    }
    tables.wdl(root, best);
    board b = board_of(root);
    move_list root_list, kept;
    generate_legal_moves(root_list, b);
    ASSERT_EQ(root_list.size, 5);
    kept.size = 0;
    int root_score = 0;
    EXPECT_EQ(syzygy_root_probe(b, root_score, root_list, kept), c.filtered) << c.why;
    if (c.filtered) {
      EXPECT_EQ(names_of(kept), c.kept) << c.why;
    }
    std::map<std::string, int> values, expected;
    for (int i = 0; i < root_list.size; ++i)
      values[syzygy_test::move_name(root_list.moves[i])] = root_list.values[i];
    for (int k = 0; k < 5; ++k) expected[names[k]] = c.values[k];
    EXPECT_EQ(values, expected) << "each root move's value, " << c.why;
    EXPECT_EQ(tables.unscripted.size(), 0u) << c.why << ":" << unscripted_text(tables);
  }
}

struct capture_distance_case {
  int wdl;        // the table's value of the position, for White
  int after_wdl;  // after exd6, for Black
  int dtz;
  const char* why;
};

// White to move after Black's d7-d5, with exd6 the only capture and no pawn move (e5 is
// blocked): the distance by the table is 6 plies (106 for a cursed win). The en-passant
// capture zeroes at once, so its result replaces the table's distance where it does better: a
// real win beats every other, a cursed one only a cursed one.
TEST_F(SyzygyScripted, AnEnPassantCaptureReplacesTheDistanceOnlyWithABetterResult) {
  const char* const fen = "7k/8/4p3/3pP3/8/8/8/K7 w - d6 0 1";
  const char* const after = "7k/8/3Pp3/8/8/8/8/K7 b - - 0 1";
  constexpr int STORED = 5;
  const capture_distance_case cases[] = {
      {WDL_WIN, WDL_LOSS, 1, "the capture wins too and zeroes at once"},
      {WDL_WIN, WDL_BLESSED_LOSS, 6, "a cursed win by the capture does not replace a win"},
      {WDL_WIN, WDL_DRAW, 6, "the capture only draws"},
      {WDL_CURSED_WIN, WDL_LOSS, 1, "the capture wins where the table's win is spoiled"},
      {WDL_CURSED_WIN, WDL_BLESSED_LOSS, 101, "a cursed win that zeroes at once"},
      {WDL_CURSED_WIN, WDL_DRAW, 106, "the capture only draws"},
  };
  for (const capture_distance_case& c : cases) {
    scripted_tables tables;
    tables.wdl(fen, c.wdl);
    tables.dtz(fen, STORED);
    tables.wdl(after, c.after_wdl);
    board b = board_of(fen);
    bool success = false;
    EXPECT_EQ(syzygy_probe_dtz(b, success), c.dtz) << c.why;
    EXPECT_TRUE(success) << c.why;
    EXPECT_EQ(syzygy_probe_wdl(b, success), std::max(c.wdl, -c.after_wdl)) << c.why;
    EXPECT_TRUE(success) << c.why;
    EXPECT_EQ(tables.unscripted.size(), 0u) << c.why << ":" << unscripted_text(tables);
  }
}

}  // namespace
