/*
 * Tests the string helpers, the seeded random range, the allocator and the sending of lines to
 * standard output. The first groups check results directly in this process. The last test forks a
 * child whose output goes to a temporary file and whose threads send lines at the same time, and
 * the parent then reads the file to see that each line is whole and none is missing.
 */
#include "common/output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/alloc.h"
#include "common/random.h"
#include "common/strings.h"

namespace {

constexpr const char* PADDING =
    "a long line a long line a long line a long line a long line a long line a long line";

TEST(StringHelpers, CompareBlankPrefixAndNothing) {
  // The prefix test asks whether a begins with b, not the reverse, and unlike the equality test it
  // respects case: "Clear Hash" equals "CLEAR HASH" but does not have it as a prefix.
  struct {
    const char* a;
    const char* b;
    bool equal_nocase, has_prefix;
  } cases[] = {
      {"Hash", "hash", true, false},
      {"Clear Hash", "CLEAR HASH", true, false},
      {"Hash", "Hash ", false, false},
      {"Hash ", "Hash", false, true},
      {"go depth 3", "go ", false, true},
      {"go", "go ", false, false},
      {"", "", true, true},
      {"Queen", "Quee", false, true},
      {"UCI_Elo", "uci_elo", true, false},
      {"ab", "AC", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(string_equal_nocase(c.a, c.b), c.equal_nocase) << c.a << " / " << c.b;
    EXPECT_EQ(string_has_prefix(c.a, c.b), c.has_prefix) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(string_is_blank(nullptr));
  EXPECT_TRUE(string_is_blank(""));
  // Blank means null or without characters here, so a single space does not count.
  EXPECT_FALSE(string_is_blank(" "));
  struct {
    const char* text;
    bool nothing;
  } names[] = {{nullptr, true},     {"", true},     {"<empty>", true}, {"<EMPTY>", true},
               {"<empty> ", false}, {"/tb", false}, {" ", false}};
  for (const auto& n : names) {
    EXPECT_EQ(string_names_nothing(n.text), n.nothing) << (n.text ? n.text : "(null)");
  }
}

TEST(StringHelpers, ReplaceCopyOwnsAFreshCopy) {
  // Starting from null covers the first fill, and the later calls cover replacing a copy already
  // held. The caller owns the final copy and releases it with my_free.
  char* owned = nullptr;
  char source[] = "book_small.bin";
  string_replace_copy(&owned, source);
  ASSERT_NE(owned, nullptr);
  EXPECT_NE(owned, source);
  source[0] = 'X';
  EXPECT_STREQ(owned, "book_small.bin") << "the copy does not alias its source";
  string_replace_copy(&owned, "");
  EXPECT_STREQ(owned, "");
  string_replace_copy(&owned, "a path with blanks");
  EXPECT_STREQ(owned, "a path with blanks");
  my_free(owned);
}

TEST(RandomBelow, StaysInRangeAndReachesEveryValue) {
  random_seed(12345);
  for (int n : {1, 2, 7, 100}) {
    std::vector<int> seen(static_cast<std::size_t>(n), 0);
    // With 200 draws per value on average, a fair generator misses a given value out of 100 with a
    // chance of 0.99^20000, practically zero. The fixed seed makes the outcome repeatable.
    for (int i = 0; i < 200 * n; ++i) {
      const int r = random_below(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
      ++seen[static_cast<std::size_t>(r)];
    }
    for (int v = 0; v < n; ++v) EXPECT_GT(seen[static_cast<std::size_t>(v)], 0) << v << " of " << n;
  }
  random_seed(99);
  const int first = random_below(1000);
  random_seed(99);
  EXPECT_EQ(random_below(1000), first) << "the seed decides the sequence";
}

TEST(MyMalloc, ReturnsWritableMemoryEvenForZeroBytes) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20}) {
    auto* memory = static_cast<unsigned char*>(my_malloc(size));
    ASSERT_NE(memory, nullptr);
    // A request for zero bytes must still return a non-null pointer, which plain malloc does not
    // promise, but there is no byte in it to write.
    if (size > 0) {
      memory[0] = 1;
      memory[size - 1] = 2;
    }
    my_free(memory);
  }
}

}  // namespace

// Lines sent from several threads at once (a helper thread saying a table is unusable while the
// main thread prints its lines) reach the interface whole: never a piece of one inside another.
TEST(UciSend, LinesFromSeveralThreadsNeverInterleave) {
  constexpr int THREADS = 4;
  constexpr int LINES = 2000;
  char name[] = "/tmp/vornak_output_XXXXXX";
  // mkstemp overwrites the X's in place, so name must be a writable array; it then holds the real
  // path for reading and unlinking.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, STDOUT_FILENO);
    // Without buffering, nothing written through stdout is left to lose when _Exit ends the child
    // without flushing.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<std::thread> senders;
    for (int t = 0; t < THREADS; ++t) {
      senders.emplace_back([t] {
        for (int i = 0; i < LINES; ++i) uci_send("info string sender %d line %d %s", t, i, PADDING);
      });
    }
    for (std::thread& s : senders) s.join();
    std::_Exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Opening by name gives a fresh read position, whereas fd shares its offset with the child and
  // stands after the text written.
  std::ifstream in(name);
  std::string line;
  int whole = 0;
  const std::regex form(std::string("info string sender [0-3] line [0-9]+ ") + PADDING);
  while (std::getline(in, line)) {
    ASSERT_TRUE(std::regex_match(line, form)) << "a broken line: " << line.substr(0, 80);
    ++whole;
  }
  EXPECT_EQ(whole, THREADS * LINES);
  close(fd);
  unlink(name);
}
