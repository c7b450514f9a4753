// The win-rate model: certain for mates and for known results, a share of a thousand for every
// other value, the same for both sides, rising with the value, drawish where the game is long, and
// what the manual's table says it is.
#include "search/wdl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/types.h"

namespace {

// The game ply is global to the model and outlives a test, so it goes back to 0 after each one,
// even after a failure.
class Wdl : public ::testing::Test {
 protected:
  void TearDown() override { wdl_set_game_ply(0); }
};

TEST_F(Wdl, MateValuesAreCertain) {
  for (const int ply : {0, 80, 400}) {
    wdl_set_game_ply(ply);
    for (const int height : {1, 2, 37, 255}) {
      const wdl_per_mille win = wdl_of_value(VALUE_MATE - height);
      const wdl_per_mille loss = wdl_of_value(-VALUE_MATE + height);
      EXPECT_EQ(win.win, 1000) << height;
      EXPECT_EQ(win.draw + win.loss, 0) << height;
      EXPECT_EQ(loss.loss, 1000) << height;
      EXPECT_EQ(loss.win + loss.draw, 0) << height;
    }
  }
}

TEST_F(Wdl, SharesSumToAThousandMirrorAndRiseWithTheValue) {
  for (const int ply : {0, 20, 60, 120, 239, 240, 1000}) {
    wdl_set_game_ply(ply);
    // Starts below any share so the first value passes, and starts again for each ply, since
    // shares are only ordered within one ply.
    int last_win = -1;
    for (int value = -3000; value <= 3000; value += 25) {
      const wdl_per_mille w = wdl_of_value(value);
      const wdl_per_mille mirrored = wdl_of_value(-value);
      const std::string at = std::to_string(value) + " cp at ply " + std::to_string(ply);
      EXPECT_EQ(w.win + w.draw + w.loss, 1000) << at;
      EXPECT_GE(w.win, 0) << at;
      EXPECT_GE(w.draw, 0) << at;
      EXPECT_GE(w.loss, 0) << at;
      // The range is symmetric, so this also runs with the sides swapped. As both sets of shares
      // sum to 1000, the draws must then agree too.
      EXPECT_EQ(w.win, mirrored.loss) << at;
      // Equal neighbours are allowed, because whole shares of a thousand can stay the same over 25
      // centipawns.
      EXPECT_GE(w.win, last_win) << at;
      last_win = w.win;
    }
    EXPECT_GT(wdl_of_value(400).win, 800) << "four pawns up wins, ply " << ply;
  }
}

TEST_F(Wdl, LongerGamesDrawMoreAndTheTextCarriesTheShares) {
  wdl_set_game_ply(10);
  const wdl_per_mille early = wdl_of_value(100);
  wdl_set_game_ply(150);
  const wdl_per_mille late = wdl_of_value(100);
  EXPECT_GT(late.draw, early.draw);
  char text[WDL_TEXT_SIZE];
  // The text is made at the ply set last, 150, so it has to match the later shares.
  wdl_text(100, text, sizeof text);
  EXPECT_EQ(std::string(text), " wdl " + std::to_string(late.win) + " " +
                                   std::to_string(late.draw) + " " + std::to_string(late.loss));
  wdl_set_game_ply(-5);  // a negative ply is the first one
  const wdl_per_mille first = wdl_of_value(100);
  wdl_set_game_ply(0);
  EXPECT_EQ(first.win, wdl_of_value(100).win);
}

TEST_F(Wdl, KnownResultsAreCertain) {
  struct result_case {
    int result;
    int win, draw, loss;
  };
  // Results 1 and 2 are both full wins; only the sign counts in these rows.
  const result_case cases[] = {{2, 1000, 0, 0}, {1, 1000, 0, 0}, {0, 0, 1000, 0}, {-2, 0, 0, 1000}};
  for (const result_case& c : cases) {
    const wdl_per_mille w = wdl_of_result(c.result);
    EXPECT_EQ(w.win, c.win) << c.result;
    EXPECT_EQ(w.draw, c.draw) << c.result;
    EXPECT_EQ(w.loss, c.loss) << c.result;
  }
  char text[WDL_TEXT_SIZE];
  wdl_format(wdl_of_result(0), text, sizeof text);
  EXPECT_EQ(std::string(text), " wdl 0 1000 0");
}

// The table of the README's "Win, draw and loss figures": a header row of plies and a row per
// score, each cell "W D L".
TEST_F(Wdl, TheManualsTableIsTheModel) {
  std::ifstream readme(std::string(VORNAK_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.good());
  std::string line;
  // The empty body is intended: the loop leaves the stream just after the heading.
  while (std::getline(readme, line) && line != "### Win, draw and loss figures") {
  }
  ASSERT_FALSE(readme.eof()) << "no section";
  const std::regex ply_cell("ply (\\d+)");
  // The first group is the signed score, the second all the cells after it.
  const std::regex score_row("\\| ([+-]?\\d+) cp +\\|(.*)");
  const std::regex figures("(\\d+) (\\d+) (\\d+)");
  std::vector<int> plies;
  int rows = 0;
  while (std::getline(readme, line) && line.rfind("###", 0) != 0) {
    std::smatch m;
    // Only the first header row is taken, and its order of plies gives each later column its
    // meaning.
    if (plies.empty() && line.rfind("| score", 0) == 0) {
      for (std::sregex_iterator it(line.begin(), line.end(), ply_cell), end; it != end; ++it)
        plies.push_back(std::stoi((*it)[1]));
      continue;
    }
    // The whole line must match, which passes over prose and the table's separator row.
    if (!std::regex_match(line, m, score_row)) continue;
    ++rows;
    const int value = std::stoi(m[1]);
    const std::string cells = m[2];
    std::size_t column = 0;
    for (std::sregex_iterator it(cells.begin(), cells.end(), figures), end; it != end;
         ++it, ++column) {
      // Must precede the indexing below: a row with more cells than the header has plies would
      // read past the end.
      ASSERT_LT(column, plies.size()) << line;
      wdl_set_game_ply(plies[column]);
      const wdl_per_mille w = wdl_of_value(value);
      const std::string at = std::to_string(value) + " cp at ply " + std::to_string(plies[column]);
      EXPECT_EQ(std::stoi((*it)[1]), w.win) << at;
      EXPECT_EQ(std::stoi((*it)[2]), w.draw) << at;
      EXPECT_EQ(std::stoi((*it)[3]), w.loss) << at;
    }
    // Catches a row with too few cells, which the loop alone would accept.
    EXPECT_EQ(column, plies.size()) << line;
  }
  // Without these minimums, a table whose layout no longer matches the patterns would pass with
  // nothing compared.
  EXPECT_GE(plies.size(), 2u);
  EXPECT_GE(rows, 3);
}

}  // namespace
