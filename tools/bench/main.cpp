// bench: a fixed-depth search of fixed positions through UCI; the total node count is the
// engine's behaviour signature.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/types.h"
#include "fen_check.h"
#include "shell/bench.h"
#include "signature.h"
#include "uci_engine.h"

namespace {

// The statuses promised at the end of USAGE, so the two must change together. Status 1 also covers
// a positions file that cannot be read or is malformed.
constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_ENGINE = 3;
// In seconds. This limit applies to opening the engine and again to each new game, while
// SEARCH_TIMEOUT is granted to each position, not to the whole run.
constexpr double READY_TIMEOUT = 30;
constexpr double SEARCH_TIMEOUT = 600;
constexpr double QUIT_GRACE = 2;
constexpr int MAX_ENGINE_THREADS = 16;

constexpr const char* USAGE =
    "usage: bench [--engine PROGRAM] [--depth N] [--positions K] [--threads T] [--record FILE]\n"
    "             [--fens FILE]\n"
    "Searches the bench positions to a fixed depth with default options (no book) and prints\n"
    "each position's nodes and seconds, the total nodes (the signature) and the nodes per second.\n"
    "--engine runs PROGRAM instead of the vornak beside bench; --depth defaults to the recorded\n"
    "signature's depth; --positions K searches only the first K positions; --threads T sets\n"
    "\"Threads\" (the signature holds for one thread only: T > 1 may not record); --record writes\n"
    "the signature file; --fens FILE searches the positions of FILE instead, one \"DEPTH FEN\" a\n"
    "line ('#' comments), each to its own depth unless --depth is given. Exit status: 0 done,\n"
    "1 a file cannot be read, is malformed or cannot be written, 2 bad arguments, 3 the engine\n"
    "failed.\n";

struct bench_settings {
  std::string engine;
  int depth = bench_default_depth();
  int positions = 0;  // 0: all
  int threads = 1;
  // Tells a typed --depth from the default, which the value of depth alone cannot show. Only a
  // typed depth overrides the depths in a --fens file.
  bool depth_given = false;
  std::string record_path;
  std::string fens_path;
};

// One position to search and the depth to search it to.
struct bench_position {
  std::string fen;
  int depth;
};

// Does not return, so callers need no error path of their own. Arguments are parsed before the
// engine is opened, so there is no engine to close here.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "bench: %s\n%s", message.c_str(), USAGE);
  std::exit(EXIT_USAGE);
}

// build/vornak beside this program.
std::string default_engine() {
  char path[4096];
  // readlink does not terminate what it writes, so one byte is kept back for the zero added below.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "vornak";
  path[n] = '\0';
  std::string self = path;
  std::size_t slash = self.find_last_of('/');
  // The slash is kept: "/x/build/bench" becomes "/x/build/vornak". Without a slash, npos + 1 wraps
  // to 0 and only the program name is left.
  return self.substr(0, slash + 1) + "vornak";
}

// The whole text must be the number: "12x" leaves end at the 'x' and is refused, as is an empty
// text. A number too big for long is clamped by strtol to its largest or smallest value, which the
// range check then refuses. A return therefore means a value from 1 to most.
int read_count(const std::string& flag, const char* text, int most) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 1 || value > most) {
    usage_error(flag + " needs a whole number from 1 to " + std::to_string(most));
  }
  return static_cast<int>(value);
}

bench_settings parse_arguments(int argc, char** argv) {
  bench_settings s;
  s.engine = default_engine();
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Tested before the check for a missing value, because help is the one option that takes none.
    if (flag == "--help" || flag == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    }
    // A last argument with nothing after it may be a known flag or a stray word; this point does
    // not tell them apart, so the message names both.
    if (i + 1 >= argc) usage_error("unknown argument or missing value: '" + flag + "'");
    const char* value = argv[++i];
    if (flag == "--engine") {
      s.engine = value;
    } else if (flag == "--depth") {
      s.depth = read_count(flag, value, MAX_DEPTH);
      s.depth_given = true;
    } else if (flag == "--positions") {
      // Bounded by the length of the list, which positions_to_search relies on when it indexes the
      // first K entries.
      s.positions = read_count(flag, value, static_cast<int>(bench_positions().size()));
    } else if (flag == "--threads") {
      s.threads = read_count(flag, value, MAX_ENGINE_THREADS);
    } else if (flag == "--record") {
      s.record_path = value;
    } else if (flag == "--fens") {
      s.fens_path = value;
    } else {
      usage_error("unknown argument '" + flag + "'");
    }
  }
  // The conflicts are checked after the loop, so the order of the flags does not matter.
  if (s.threads > 1 && !s.record_path.empty())
    usage_error("a signature is recorded with one thread (several search in no fixed order)");
  if (!s.fens_path.empty() && !s.record_path.empty())
    usage_error("a signature is recorded on the bench positions only");
  return s;
}

[[noreturn]] void file_failure(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "bench: '%s': %s\n", path.c_str(), what.c_str());
  std::exit(EXIT_WRITE_FAILED);
}

// The positions of a --fens file: "DEPTH FEN" a line, blank lines and '#' comments skipped.
std::vector<bench_position> read_positions_file(const bench_settings& s) {
  std::ifstream in(s.fens_path);
  if (!in) file_failure(s.fens_path, "cannot read");
  std::vector<bench_position> out;
  std::string line;
  // The count goes up for skipped lines too, so the number in an error message is the line's place
  // in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // The depth is a word of its own: "8/8/..." is a FEN without a depth, not depth 8.
    std::istringstream words(line);
    std::string depth_word;
    std::string fen;
    words >> depth_word;
    // Takes the rest of the line, since a FEN has spaces of its own. A line with only a depth
    // leaves fen empty and is refused below.
    std::getline(words >> std::ws, fen);
    const std::string where = "line " + std::to_string(number);
    char* end = nullptr;
    const long depth = std::strtol(depth_word.c_str(), &end, 10);
    // For "8/8/..." strtol stops at the slash, so *end is not zero and the line is refused.
    if (*end != '\0' || depth < 1 || depth > MAX_DEPTH || fen.empty())
      file_failure(s.fens_path, where + " is not \"DEPTH FEN\"");
    std::string reason;
    if (!fen_is_valid(fen, reason)) file_failure(s.fens_path, where + ": " + reason);
    out.push_back({fen, s.depth_given ? s.depth : static_cast<int>(depth)});
  }
  if (out.empty()) file_failure(s.fens_path, "no position");
  return out;
}

// With a file, the depth may differ from one position to the next; from the built-in list, every
// position gets the same s.depth.
std::vector<bench_position> positions_to_search(const bench_settings& s) {
  if (!s.fens_path.empty()) return read_positions_file(s);
  const std::span<const char* const> all = bench_positions();
  const std::size_t count = s.positions > 0 ? static_cast<std::size_t>(s.positions) : all.size();
  std::vector<bench_position> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({all[i], s.depth});
  return out;
}

// Closes the engine by hand because std::exit does not destroy the local objects of main.
[[noreturn]] void engine_failure(engine_handle& engine, const std::string& what) {
  std::fprintf(stderr, "bench: engine '%s': %s\n", engine.config->name.c_str(), what.c_str());
  engine_close(engine, QUIT_GRACE);
  std::exit(EXIT_ENGINE);
}

}  // namespace

int main(int argc, char** argv) {
  const bench_settings s = parse_arguments(argc, argv);
  // Read in full before the engine starts, so a bad line in the file ends the run before any
  // search.
  const std::vector<bench_position> positions = positions_to_search(s);
  engine_config config;
  config.name = s.engine;
  config.argv = {s.engine};
  config.options = {{"OwnBook", "false"}};  // a book move would skip the search
  // Sent only above one thread, so a plain run leaves the engine's own default in place.
  if (s.threads > 1) config.options.push_back({"Threads", std::to_string(s.threads)});
  engine_handle engine;
  std::string error;
  if (!engine_open(engine, config, READY_TIMEOUT, error)) engine_failure(engine, error);

  const std::size_t count = positions.size();
  bench_signature signature;
  signature.depth = s.depth;
  double seconds = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Starts a new game for each position, so that none is searched as the continuation of the one
    // before.
    if (!engine_new_game(engine, READY_TIMEOUT, error)) engine_failure(engine, error);
    go_answer answer = engine_go(engine, "position fen " + positions[i].fen,
                                 "go depth " + std::to_string(positions[i].depth), SEARCH_TIMEOUT);
    // One failed search ends the whole run, since a total that lacks a position would not be a
    // signature.
    if (answer.status != go_status::move) {
      engine_failure(engine, std::string(answer.status == go_status::timeout
                                             ? "no bestmove within the time limit"
                                             : "ended during the search") +
                                 " on position " + std::to_string(i + 1));
    }
    // Adds up search times only, so starting the engine and the new games do not lower the nodes
    // per second.
    seconds += answer.seconds;
    signature.nodes.push_back(answer.report.nodes);
    signature.total += answer.report.nodes;
    std::printf("Position %2zu/%zu: %12lld nodes %8.3f s  bestmove %-5s  %s\n", i + 1, count,
                answer.report.nodes, answer.seconds, answer.bestmove.c_str(),
                positions[i].fen.c_str());
    // Shows each result as soon as its search ends, even when the output goes to a pipe or a file.
    std::fflush(stdout);
  }
  engine_close(engine, QUIT_GRACE);
  // The guard avoids a division by zero when no time was measured. 3000000 nodes in 1.5 s give
  // 2000000.
  const double nps = seconds > 0 ? static_cast<double>(signature.total) / seconds : 0;
  // With a file and no --depth, s.depth holds a default that no search used, so it is not printed.
  if (s.fens_path.empty() || s.depth_given)
    std::printf("Depth: %d\n", s.depth);
  else
    std::printf("Depth: each position's own\n");
  std::printf("Total time (s): %.3f\nNodes per second: %.0f\nTotal nodes: %lld\n", seconds, nps,
              signature.total);
  if (!s.record_path.empty()) {
    std::ofstream out(s.record_path);
    out << signature_text(signature);
    if (!out) {
      std::fprintf(stderr, "bench: cannot write '%s'\n", s.record_path.c_str());
      return EXIT_WRITE_FAILED;
    }
  }
  return 0;
}
