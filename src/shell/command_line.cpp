/*
 * Picks the start mode: bench for "bench" alone or with a valid depth, UCI for anything else.
 * Unusable arguments get a usage line on stderr, which keeps stdout free for the protocol.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/types.h"
#include "shell/bench.h"

namespace {

// A whole number from 1 to the deepest iteration.
bool read_depth(const char* text, int& depth) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Rejects text without digits and trailing characters such as "12x". The range is tested on the
  // long, before narrowing, so huge numbers fail too.
  if (end == text || *end != '\0' || value < 1 || value > MAX_DEPTH) return false;
  depth = static_cast<int>(value);
  return true;
}

}  // namespace

start_mode read_command_line(int argc, const char* const* argv, int& bench_depth) {
  if (argc <= 1) return start_mode::uci;
  if (std::strcmp(argv[1], "bench") == 0) {
    if (argc == 2) {
      bench_depth = bench_default_depth();
      return start_mode::bench;
    }
    if (argc == 3 && read_depth(argv[2], bench_depth)) return start_mode::bench;
  }
  std::fprintf(stderr,
               "usage: vornak [bench [DEPTH]] (DEPTH 1-%d, default %d); other arguments are "
               "ignored: starting UCI\n",
               MAX_DEPTH, bench_default_depth());
  return start_mode::uci;
}
