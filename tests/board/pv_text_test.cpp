/*
 * Checks the text that pv_to_string writes for a zero-terminated move list, through a helper that
 * returns it as a string. One test compares short lists with exact texts, and the other overfills
 * the buffer with moves of four and of five characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/move.h"

namespace {

std::string pv_text(std::vector<move> moves) {
  char buffer[PV_TEXT_SIZE];
  // The fill leaves no zero byte behind, so the returned string ends where pv_to_string put its
  // own terminator.
  std::memset(buffer, '#', sizeof buffer);
  pv_to_string(moves.data(), NOTATION_STANDARD, buffer);
  return buffer;
}

TEST(PvToString, WritesMovesSeparatedByBlanks) {
  const move e2e4 = move_make(make_square(4, 1), make_square(4, 3));
  const move e7e5 = move_make(make_square(4, 6), make_square(4, 4));
  const move e7e8q = move_make(make_square(4, 6), make_square(4, 7), MOVE_PROMOTE_QUEEN);
  struct {
    const char* what;
    std::vector<move> moves;
    const char* text;
  } cases[] = {
      {"empty line", {MOVE_NONE}, ""},
      {"two moves", {e2e4, e7e5, MOVE_NONE}, "e2e4 e7e5"},
      {"the null move prints and the line goes on",
       {e2e4, MOVE_NULL, e7e8q, MOVE_NONE},
       "e2e4 0000 e7e8q"},
      {"stops at the first zero", {e7e5, MOVE_NONE, e2e4, MOVE_NONE}, "e7e5"},
  };
  for (const auto& c : cases) EXPECT_EQ(pv_text(c.moves), c.text) << c.what;
}

TEST(PvToString, StopsBeforeTheMoveThatWouldPass511Characters) {
  const move e7e8q = move_make(make_square(4, 6), make_square(4, 7), MOVE_PROMOTE_QUEEN);
  const move e2e4 = move_make(make_square(4, 1), make_square(4, 3));
  for (move m : {e2e4, e7e8q}) {
    std::vector<move> moves(300, m);
    moves.push_back(MOVE_NONE);
    const std::string text = pv_text(moves);
    char one[MOVE_TEXT_SIZE];
    ASSERT_TRUE(move_text(m, NOTATION_STANDARD, one, sizeof one));
    const std::size_t width = std::strlen(one) + 1;  // a move and its blank
    // The last move needs no blank but the terminator takes that byte, so whole widths fit. For
    // 511 characters and the terminator, e2e4 gives 512 / 5 = 102 moves and e7e8q gives 512 / 6 =
    // 85, both 509 characters long.
    const std::size_t fitting = (PV_TEXT_SIZE - 1 + 1) / width;
    EXPECT_EQ(text.size(), fitting * width - 1) << one;
    EXPECT_LE(text.size(), static_cast<std::size_t>(PV_TEXT_SIZE - 1));
    EXPECT_EQ(text.substr(0, width), std::string(one) + " ");
    EXPECT_NE(text.back(), ' ');
  }
}

}  // namespace
