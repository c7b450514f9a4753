// The win-rate model: certain for mates, a share of a thousand for every other value, the same
// for both sides, rising with the value, and drawish where the game is long.
#include "search/wdl.h"

#include <gtest/gtest.h>

#include <string>

#include "board/types.h"

namespace {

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
    int last_win = -1;
    for (int value = -3000; value <= 3000; value += 25) {
      const wdl_per_mille w = wdl_of_value(value);
      const wdl_per_mille mirrored = wdl_of_value(-value);
      const std::string at = std::to_string(value) + " cp at ply " + std::to_string(ply);
      EXPECT_EQ(w.win + w.draw + w.loss, 1000) << at;
      EXPECT_GE(w.win, 0) << at;
      EXPECT_GE(w.draw, 0) << at;
      EXPECT_GE(w.loss, 0) << at;
      EXPECT_EQ(w.win, mirrored.loss) << at;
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
  wdl_text(100, text, sizeof text);
  EXPECT_EQ(std::string(text), " wdl " + std::to_string(late.win) + " " +
                                   std::to_string(late.draw) + " " + std::to_string(late.loss));
  wdl_set_game_ply(-5);  // a negative ply is the first one
  const wdl_per_mille first = wdl_of_value(100);
  wdl_set_game_ply(0);
  EXPECT_EQ(first.win, wdl_of_value(100).win);
}

}  // namespace
