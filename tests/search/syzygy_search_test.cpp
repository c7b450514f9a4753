// The search's use of the Syzygy tables: the root filter and its distance ranking, the node probe
// and its scores, following the search settings; a damaged table leaves the search as it is
// without tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "board/movegen.h"
#include "common/options.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_test_support.h"
#include "search/driver.h"
#include "search/root_filter.h"
#include "search/search_test_setup.h"
#include "search/stats.h"
#include "search/tablebase_node.h"
#include "search/tt.h"
#include "support/shared_data.h"

namespace {

using syzygy_test::board_of;
using syzygy_test::captured_output;
using syzygy_test::move_name;
using syzygy_test::names_of;
using syzygy_test::temp_dir;
using SyzygySearchTables = syzygy_test::tables_test;

std::string search_result(const char* fen) {
  tt_clear();
  search_fixed_depth(fen, 6);
  return std::to_string(test_search().lines[0].move) + " " +
         std::to_string(test_search().lines[0].value) + " " + std::to_string(total_nodes());
}

// Rook against pawn: the only three-man ending the search meets is king and rook against king,
// after the pawn is taken, so every probe needs the damaged table.
TEST(SyzygySearch, ACorruptTableLeavesTheSearchUnchanged) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const char* fen = "4k3/8/8/8/8/3p4/8/3RK3 w - - 0 1";
  search_setup_quiet();
  syzygy_startup();
  const std::string without_tables = search_result(fen);
  syzygy_test::temp_dir dir;
  dir.copy_table(shared, "KRvK");
  dir.damage_first_byte("KRvK");
  captured_output([&dir] { syzygy_path(dir.path.c_str()); });
  std::string with_broken_table;
  const std::string printed = captured_output([&] { with_broken_table = search_result(fen); });
  EXPECT_EQ(with_broken_table, without_tables);
  EXPECT_GT(syzygy_probe_count(), 0u) << "the search tried the table";
  EXPECT_EQ(syzygy_hit_count(), 0u) << "a failed probe is no hit";
  syzygy_startup();
  std::size_t reports = 0;
  for (std::size_t at = 0;
       (at = printed.find("info string Corrupted table.\n", at)) != std::string::npos; ++at)
    ++reports;
  EXPECT_EQ(reports, 1u);
}

TEST_F(SyzygySearchTables, RootFilterFollowsTheSearchSettings) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  board b = board_of("4k3/4P3/4K3/8/8/8/8/8 w - - 0 1");
  move_list root_list, kept, scores;
  generate_legal_moves(root_list, b);
  syzygy_search_begin(search_options_now());
  EXPECT_TRUE(syzygy_root_filter(b, root_list, 0, kept, scores));
  option_set_text("Syzygy", "false");
  syzygy_search_begin(search_options_now());
  EXPECT_FALSE(syzygy_root_filter(b, root_list, 0, kept, scores));
  EXPECT_EQ(scores.size, 0);
}

struct ranking_case {
  const char* fen;  // with a %d for the half-move clock
  int clock;
  bool fifty_move_rule;
  bool filtered;                  // false: every move keeps the best result, or every move loses
  std::set<std::string> kept;     // among the moves kept
  std::set<std::string> dropped;  // ruled out
  int kept_count;                 // -1: any
  int best_result;                // WDL class of the best moves, the clock applied
  const char* why;
};

// With distance-to-zeroing tables the half-move clock decides which wins are still wins.
TEST_F(SyzygySearchTables, DistanceRankingKeepsTheMovesThatHoldTheResultWithinTheClock) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  const char* mate_in_one = "7k/8/6K1/8/8/8/8/R7 w - - %d 1";
  const char* rook_attacked = "8/8/8/8/8/8/1k6/R3K3 w - - %d 1";  // Ra4 wins fastest (19 plies)
  const char* corner = "1k6/8/1K6/8/8/8/8/7R b - - %d 1";
  const ranking_case cases[] = {
      {mate_in_one,
       0,
       true,
       false,
       {"a1a8", "a1b1", "g6f6"},
       {},
       -1,
       WDL_WIN,
       "every move wins in time"},
      {mate_in_one,
       99,
       true,
       true,
       {"a1a8"},
       {"a1b1", "g6f6"},
       1,
       WDL_WIN,
       "only the mate comes before the fifty-move limit"},
      {mate_in_one,
       99,
       false,
       false,
       {"a1a8", "a1b1", "g6f6"},
       {},
       -1,
       WDL_WIN,
       "without the rule every win counts"},
      {rook_attacked,
       99,
       true,
       true,
       {"a1d1", "a1a8"},
       {"a1a2", "a1b1", "e1d1", "e1f1"},
       -1,
       WDL_CURSED_WIN,
       "every win comes too late: the moves that keep it, not those giving the rook"},
      {rook_attacked,
       60,
       true,
       true,
       {"a1d1", "a1a4"},
       {"a1a2", "a1b1", "e1d2"},
       -1,
       WDL_WIN,
       "the rook's moves to safety win in time"},
      {rook_attacked,
       74,
       true,
       true,
       {"a1a4"},
       {"a1a5", "a1d1"},
       1,
       WDL_WIN,
       "Ra5 wins a ply inside the limit, too close while Ra4 leaves room"},
      {corner,
       97,
       true,
       true,
       {"b8c8"},
       {"b8a8"},
       1,
       WDL_BLESSED_LOSS,
       "Ka8 is mated at once, Kc8 lasts beyond the limit"},
      {corner, 97, false, false, {"b8a8", "b8c8"}, {}, 2, WDL_LOSS, "without the rule both lose"},
  };
  for (const ranking_case& c : cases) {
    char fen[96];
    std::snprintf(fen, sizeof fen, c.fen, c.clock);
    option_set_text("Syzygy50MoveRule", c.fifty_move_rule ? "true" : "false");
    syzygy_search_begin(search_options_now());
    board b = board_of(fen);
    move_list root_list, kept, scores;
    generate_legal_moves(root_list, b);
    const std::string where = std::string(fen) + ": " + c.why;
    EXPECT_EQ(syzygy_root_filter(b, root_list, 0, kept, scores), c.filtered) << where;
    const std::set<std::string> names = names_of(kept);
    for (const std::string& m : c.kept) EXPECT_TRUE(names.count(m)) << where << ": " << m;
    for (const std::string& m : c.dropped) EXPECT_FALSE(names.count(m)) << where << ": " << m;
    if (c.kept_count >= 0) {
      EXPECT_EQ(kept.size, c.kept_count) << where;
    }
    ASSERT_EQ(scores.size, root_list.size) << where;
    int best = -VALUE_MATE, best_kept = -VALUE_MATE;
    for (int j = 0; j < scores.size; ++j) {
      best = std::max(best, static_cast<int>(scores.values[j]));
      if (names.count(move_name(scores.moves[j])))
        best_kept = std::max(best_kept, static_cast<int>(scores.values[j]));
    }
    EXPECT_EQ(best_kept, best) << where << ": the best table score is kept";
    if (c.best_result == WDL_WIN) {
      EXPECT_GT(best, 20000) << where;
    } else if (c.best_result == WDL_LOSS) {
      EXPECT_LT(best, -20000) << where;
    } else {
      EXPECT_EQ(best, c.best_result) << where;
    }
  }
}

// Without distance tables the WDL values filter the root, clock or not, and score every move as
// the search scores a table result one ply from the test_search().root.
TEST_F(SyzygySearchTables, WithoutDistanceTablesTheWdlValuesFilter) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir wdl_only;
  wdl_only.copy_table(shared, "KRvK");
  use_shared(wdl_only.path);
  syzygy_search_begin(search_options_now());
  board b = board_of("8/8/8/8/8/8/1k6/R3K3 w - - 99 1");
  move_list root_list, kept, scores;
  generate_legal_moves(root_list, b);
  EXPECT_TRUE(syzygy_root_filter(b, root_list, 0, kept, scores));
  const std::set<std::string> names = names_of(kept);
  EXPECT_TRUE(names.count("a1d1")) << "a win by WDL, though too late for the clock";
  EXPECT_FALSE(names.count("e1f1")) << "gives the rook";
  ASSERT_EQ(scores.size, root_list.size);
  for (int i = 0; i < scores.size; ++i) {
    const std::string name = move_name(scores.moves[i]);
    EXPECT_EQ(scores.values[i], names.count(name) ? VALUE_EVAL_LIMIT - 1 : WDL_DRAW) << name;
  }
}

// Scores for roots of every size, though the WDL values filter none of two moves or fewer: a
// root with one legal move shows the tables' score too.
TEST_F(SyzygySearchTables, RootsOfOneMoveAreScoredNotFiltered) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  temp_dir wdl_only;
  wdl_only.copy_table(shared, "KRvK");
  for (const std::string& dir : {shared, wdl_only.path}) {
    use_shared(dir);
    syzygy_search_begin(search_options_now());
    board b = board_of("8/8/k1K5/2R5/8/8/8/8 b - - 0 1");
    move_list root_list, kept, scores;
    generate_legal_moves(root_list, b);
    ASSERT_EQ(root_list.size, 1);
    EXPECT_FALSE(syzygy_root_filter(b, root_list, 0, kept, scores)) << dir;
    ASSERT_EQ(scores.size, 1) << dir;
    EXPECT_EQ(scores.moves[0], root_list.moves[0]);
    EXPECT_LT(scores.values[0], -20000) << dir << ": a loss";
    EXPECT_EQ(syzygy_score_result(scores.values[0]), WDL_LOSS) << dir;
  }
}

struct shown_case {
  int search_value;
  bool exact;
  int table_score;
  int shown;
  const char* why;
};

TEST(SyzygyRootScore, TheTablesScoreUnlessTheSearchProvedAMateTheyAgreeWith) {
  const int mate_in_five = VALUE_MATE - 9;
  const shown_case cases[] = {
      {mate_in_five, true, 29700, mate_in_five, "a proven mate in a won line"},
      {-mate_in_five, true, -29700, -mate_in_five, "a proven mate in a lost line"},
      {mate_in_five, false, 29700, 29700, "a bound proves nothing"},
      {-mate_in_five, true, 29700, 29700, "a mate against the tables' win"},
      {mate_in_five, true, WDL_CURSED_WIN, WDL_CURSED_WIN, "the rule draws it"},
      {24741, true, 29741, 29741, "a table win the search reached"},
      {312, true, WDL_DRAW, WDL_DRAW, "an evaluation"},
  };
  for (const shown_case& c : cases)
    EXPECT_EQ(syzygy_root_shown_score(c.search_value, c.exact, c.table_score), c.shown) << c.why;
}

// The root filter and the node probe ask the tables through the same lookups as the probes: on
// scripted answers without distances the WDL values filter and score the moves, a cursed win
// counting as a win only without the fifty-move rule, and a node scores its scripted result.
TEST_F(SyzygySearchTables, ScriptedTablesServeTheRootFilterAndTheNodeProbe) {
  const char* const root = "7k/8/8/8/8/8/7P/K7 w - - 0 1";
  syzygy_test::scripted_tables tables(3);
  tables.wdl(root, WDL_WIN);
  tables.wdl("7k/8/8/8/8/8/K6P/8 b - - 1 1", -WDL_WIN);
  tables.wdl("7k/8/8/8/8/8/7P/1K6 b - - 1 1", -WDL_DRAW);
  tables.wdl("7k/8/8/8/8/8/1K5P/8 b - - 1 1", -WDL_CURSED_WIN);
  tables.wdl("7k/8/8/8/8/7P/8/K7 b - - 0 1", -WDL_DRAW);
  tables.wdl("7k/8/8/8/7P/8/8/K7 b - - 0 1", -WDL_BLESSED_LOSS);
  for (const bool rule : {true, false}) {
    option_set_text("Syzygy50MoveRule", rule ? "true" : "false");
    syzygy_search_begin(search_options_now());
    board b = board_of(root);
    move_list root_list, kept, scores;
    generate_legal_moves(root_list, b);
    EXPECT_TRUE(syzygy_root_filter(b, root_list, 0, kept, scores)) << rule;
    const std::set<std::string> wins =
        rule ? std::set<std::string>{"a1a2"} : std::set<std::string>{"a1a2", "a1b2"};
    EXPECT_EQ(names_of(kept), wins) << "Syzygy50MoveRule " << rule;
    EXPECT_EQ(scores.size, root_list.size) << "without distances every move scored by its WDL";
  }
  board b = board_of(root);
  int value = 0;
  EXPECT_TRUE(syzygy_search_probe(b, 9, 3, 0, value));
  EXPECT_EQ(value, SYZYGY_WIN_SCORE - 3);
  for (const std::string& p : tables.unscripted)
    EXPECT_EQ(p, "7k/8/8/8/8/8/7P/K7 w") << "only the root's distance is not scripted";
}

// Scripted distances rank the root by the clock: at 90 plies every move loses, but after Ka2 the
// mate is 21 plies away, beyond the fifty-move limit, so only Ka2 is kept. The other king moves
// lose in time, and the pawn moves, though they start the count again, give mate sooner.
TEST_F(SyzygySearchTables, ScriptedDistancesRankTheRootByTheClock) {
  const char* const root = "7k/8/8/8/8/8/7P/K7 w - - 90 1";
  struct reply {
    const char* fen;
    int stored;  // Black wins: plies to zeroing minus one
  };
  const reply replies[] = {
      {"7k/8/8/8/8/8/K6P/8 b - - 91 1", 20}, {"7k/8/8/8/8/8/7P/1K6 b - - 91 1", 3},
      {"7k/8/8/8/8/8/1K5P/8 b - - 91 1", 5}, {"7k/8/8/8/8/7P/8/K7 b - - 0 1", 3},
      {"7k/8/8/8/7P/8/8/K7 b - - 0 1", 3},
  };
  syzygy_test::scripted_tables tables(3);
  tables.wdl(root, WDL_LOSS);
  tables.dtz(root, 20);
  for (const reply& r : replies) {
    tables.wdl(r.fen, WDL_WIN);
    tables.dtz(r.fen, r.stored);
  }
  syzygy_search_begin(search_options_now());
  board b = board_of(root);
  move_list root_list, kept, scores;
  generate_legal_moves(root_list, b);
  EXPECT_TRUE(syzygy_root_filter(b, root_list, 0, kept, scores));
  EXPECT_EQ(names_of(kept), std::set<std::string>{"a1a2"});
  EXPECT_EQ(scores.size, root_list.size);
  EXPECT_TRUE(tables.unscripted.empty());
}

struct node_case {
  const char* fen;
  int depth;
  int height;
  int nalimov_largest;
  bool probed;
  int value;
};

TEST_F(SyzygySearchTables, SearchProbeConditionsAndScores) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  ASSERT_EQ(syzygy_largest(), 4);
  const int win_nalimov = VALUE_EVAL_LIMIT - 5000;
  const node_case cases[] = {
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1, 5, 0, true, VALUE_EVAL_LIMIT - 5},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1, 5, 3, true, win_nalimov - 5},
      {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", 2, 6, 0, true, -(VALUE_EVAL_LIMIT - 6)},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", 1, 3, 0, true, 0},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 1 1", 9, 5, 0, false, 0},   // not just after a capture
      {"3r3k/8/8/8/8/8/8/K2Q4 w - - 0 1", 3, 4, 0, false, 0},  // largest size, too shallow
      {"3r3k/8/8/8/8/8/8/K2Q4 w - - 0 1", 4, 4, 0, true, VALUE_EVAL_LIMIT - 4},
  };
  syzygy_search_begin(search_options_now());
  for (const node_case& c : cases) {
    board b = board_of(c.fen);
    int value = 12345;
    EXPECT_EQ(syzygy_search_probe(b, c.depth, c.height, c.nalimov_largest, value), c.probed)
        << c.fen << " depth " << c.depth;
    if (c.probed) {
      EXPECT_EQ(value, c.value) << c.fen;
    }
  }
  option_set_text("Syzygy", "false");
  syzygy_search_begin(search_options_now());
  board b = board_of(cases[0].fen);
  int value;
  EXPECT_FALSE(syzygy_search_probe(b, 9, 1, 0, value));
}

struct score_case {
  int wdl;
  int men;
  int nalimov_largest;
  int height;
  int score;
};

// The set has no win spoiled by the 50-move rule, so the scoring is shown on its own.
TEST(SyzygySearchScore, WinsBelowMatesNalimovWinsLowerAndFiftyMoveResultsAsTheyAre) {
  const int win = VALUE_EVAL_LIMIT;
  const int nalimov_win = VALUE_EVAL_LIMIT - 5000;
  const score_case cases[] = {
      {WDL_WIN, 4, 0, 7, win - 7},           {WDL_LOSS, 4, 0, 7, -win + 7},
      {WDL_WIN, 4, 3, 2, win - 2},           {WDL_WIN, 4, 4, 2, nalimov_win - 2},
      {WDL_LOSS, 3, 5, 9, -nalimov_win + 9}, {WDL_CURSED_WIN, 4, 0, 7, 1},
      {WDL_BLESSED_LOSS, 4, 0, 7, -1},       {WDL_DRAW, 4, 0, 7, 0},
  };
  for (const score_case& c : cases) {
    EXPECT_EQ(syzygy_search_score(c.wdl, c.men, c.nalimov_largest, c.height), c.score)
        << "wdl " << c.wdl << " men " << c.men << " nalimov " << c.nalimov_largest;
    EXPECT_LT(std::abs(syzygy_search_score(c.wdl, c.men, c.nalimov_largest, c.height)),
              VALUE_EVAL_LIMIT)
        << "printed as a mate";
  }
}

// With the directory list "<empty>" neither the root nor a node asks the tables.
TEST_F(SyzygySearchTables, EmptyPathSwitchesTheSearchsProbesOff) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  use_shared(shared);
  EXPECT_EQ(captured_output([] { syzygy_path("<empty>"); }), "");
  syzygy_counters_reset();
  board b = board_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  move_list root_list, kept, scores;
  generate_legal_moves(root_list, b);
  syzygy_search_begin(search_options_now());
  int value;
  EXPECT_FALSE(syzygy_root_filter(b, root_list, 0, kept, scores));
  EXPECT_FALSE(syzygy_search_probe(b, 9, 1, 0, value));
  EXPECT_EQ(syzygy_probe_count(), 0u);
}

}  // namespace
