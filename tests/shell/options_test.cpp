/*
 * Stores option text under a lowercase name and reads it back as a bool under the capitalised one,
 * so lookup must ignore case; "on" is accepted but reads as false.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

TEST(Options, BoolReaderAcceptsTrueYesOneInAnyCase) {
  options_init();
  struct {
    const char* text;
    bool expected;
  } cases[] = {{"true", true}, {"YES", true}, {"1", true}, {"on", false}, {"false", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(option_set_text("ponder", c.text));
    EXPECT_EQ(option_read_bool("Ponder"), c.expected) << c.text;
  }
  EXPECT_FALSE(option_set_text("Ponder", ""));
  EXPECT_FALSE(option_set_text("No Such Option", "1"));
}
