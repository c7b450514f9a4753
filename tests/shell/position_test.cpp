#include "shell/position.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "common/options.h"
#include "search/wdl.h"
#include "shell/engine.h"
#include "shell/position.h"
#include "shell/session.h"

namespace {

// The walk's view of chess: a token is playable when it is in `legal`; played tokens are recorded.
std::set<std::string> legal;
std::vector<std::string> played;

bool play_recorded(const char* token, int length) {
  const std::string text(token, static_cast<std::size_t>(length));
  if (legal.count(text) == 0) return false;
  played.push_back(text);
  return true;
}

TEST(PositionMoveWalk, TokensArePlayedInOrderUntilOneIsRefused) {
  struct {
    const char* what;
    const char* text;
    std::vector<std::string> played;
    const char* refused;  // the rest of the text from the refused token on, or nullptr
  } cases[] = {
      {"two plain moves", "e2e4 e7e5", {"e2e4", "e7e5"}, nullptr},
      {"a promotion takes five characters", "a7b8q e7e5", {"a7b8q", "e7e5"}, nullptr},
      {"move at the very end takes four", "e2e4", {"e2e4"}, nullptr},
      {"runs of blanks and a trailing blank", "  e2e4   e7e5  ", {"e2e4", "e7e5"}, nullptr},
      {"an illegal token stops the walk", "e2e4 e2e5 e7e5", {"e2e4"}, "e2e5 e7e5"},
      {"a first token refused plays nothing", "zzzz e2e4", {}, "zzzz e2e4"},
      {"glued moves are one token", "e2e4e7e5", {}, "e2e4e7e5"},
      {"an empty list", "", {}, nullptr},
  };
  legal = {"e2e4", "e7e5", "a7b8q"};
  for (const auto& c : cases) {
    played.clear();
    const char* refused = walk_move_list(c.text, play_recorded);
    EXPECT_EQ(played, c.played) << c.what;
    if (c.refused == nullptr) {
      EXPECT_EQ(refused, nullptr) << c.what;
    } else {
      ASSERT_NE(refused, nullptr) << c.what;
      EXPECT_STREQ(refused, c.refused) << c.what;
    }
  }
}

// Lines handed to the command in-process may be longer than any line the input reader delivers:
// the FEN copy must stay within its buffer, whatever follows the FEN.
TEST(PositionCommand, OverLongFenTextIsBounded) {
  options_init();
  const std::string fen = "4k3/8/8/8/8/8/8/4K3 w - - 3 1";
  const std::string padding(100000, ' ');
  struct {
    const char* what;
    std::string line;
    const char* fen_after;
  } cases[] = {
      {"padding after the FEN", "position fen " + fen + padding, "4k3/8/8/8/8/8/8/4K3 w - - 3 1"},
      {"padding before the move list", "position fen " + fen + padding + " moves e1d1",
       "4k3/8/8/8/8/8/8/3K4 b - - 4 1"},
  };
  for (const auto& c : cases) {
    handle_position(c.line.c_str());
    char written[FEN_BUFFER_SIZE];
    board_write_fen(session.position, written);
    EXPECT_STREQ(written, c.fen_after) << c.what;
  }
}

// The win-rate model reads the game ply of the position: the FEN's move number and side to move,
// plus every move played after it; a refused FEN leaves it as it was.
TEST(PositionCommand, GamePlyCountsFromTheFenMoveNumber) {
  options_init();
  const struct {
    const char* line;
    int ply;
  } cases[] = {
      {"position startpos", 0},
      {"position startpos moves e2e4 e7e5 g1f3", 3},
      {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 40", 79},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 40 moves e1d1", 79},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - -", 0},  // no move number: the first move
      {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 x", 1},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 61", 120},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 61 moves e1e2 e8e7 nonsense", 122},
      {"position fen foo", 122},  // refused: the position and its ply stand
  };
  for (const auto& c : cases) {
    handle_position(c.line);
    const wdl_per_mille shown = wdl_of_value(120);
    wdl_set_game_ply(c.ply);
    const wdl_per_mille expected = wdl_of_value(120);
    EXPECT_EQ(shown.win, expected.win) << c.line;
    EXPECT_EQ(shown.draw, expected.draw) << c.line;
  }
  wdl_set_game_ply(0);
}

}  // namespace
