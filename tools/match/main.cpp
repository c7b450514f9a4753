// match: plays games between two UCI engines and reports the score and the Elo difference.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "match.h"

namespace {

// These values are promised in the "Exit status" part of the usage text, so change both together.
constexpr int EXIT_FILE = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_ENGINE = 3;
constexpr const char* DEFAULT_TIME_CONTROL = "10+0.1";

constexpr const char* USAGE =
    "usage: match --engine cmd=PROGRAM [name=NAME] [proto=uci|xboard] [dir=DIR] [arg=ARG]...\n"
    "                      [option.NAME=VALUE]...\n"
    "             --engine ...\n"
    "             [--tc [MOVES/]SECONDS[+INC] | --st SECONDS | --nodes N | --depth N]\n"
    "             [--games N] [--concurrency K] [--openings FILE] [--pgn FILE]\n"
    "             [--timemargin SECONDS] [--hang-timeout SECONDS] [--start-timeout SECONDS]\n"
    "             [--maxplies N] [--event TEXT] [--chess960]\n"
    "Each opening is played once with each colour; --games defaults to two per opening.\n"
    "An opening whose castling rights name rook files (Shredder-FEN, \"HAha\") is played as\n"
    "Chess960, and with --chess960 every opening is (KQkq then read as X-FEN): both engines get\n"
    "UCI_Chess960 and castle as the king taking its own rook.\n"
    "A side that oversteps its clock or move time by more than --timemargin (default 0.1 s)\n"
    "loses on time.\n"
    "Exit status: 0 played, 1 an openings or PGN file cannot be used, 2 bad arguments, 3 an\n"
    "engine cannot be used.\n";

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "match: %s\n%s", message.c_str(), USAGE);
  std::exit(EXIT_USAGE);
}

std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// At most nine digits are accepted, so atoi cannot overflow an int. `value` is written even when
// it falls outside 1 to `most`, so use it only after a true result.
bool read_positive_int(const std::string& text, int most, int& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text.c_str());
  return value >= 1 && value <= most;
}

// A number of seconds below a million; zero only when allowed.
bool read_seconds(const std::string& text, bool zero_allowed, double& value) {
  // strtod leaves `end` at the first character it could not use, so "5x" fails. Empty text needs
  // its own test, since there `end` already points at the terminator and the value is 0. NaN and
  // infinity fail the comparisons.
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && (value > 0 || (zero_allowed && value == 0)) &&
         value < 1e6;
}

// Reads "key=value" words up to the next "--" flag.
int parse_engine(int argc, char** argv, int at, engine_config& config) {
  std::string command;
  std::vector<std::string> extra_args;
  // Any word starting with "--" ends this engine's settings, so a program argument of that form
  // has to be written as arg=--something.
  for (; at < argc && std::string(argv[at]).rfind("--", 0) != 0; ++at) {
    const std::string word = argv[at];
    // Splits at the first '=' only, so a value may contain more of them: "arg=--threads=4" gives
    // the key "arg" and the value "--threads=4".
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) usage_error("engine setting '" + word + "' is not KEY=VALUE");
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "cmd") {
      command = value;
    } else if (key == "name") {
      config.name = value;
    } else if (key == "proto") {
      if (value != "uci" && value != "xboard") usage_error("proto= is uci or xboard, not " + value);
      config.protocol = value == "xboard" ? protocol_kind::xboard : protocol_kind::uci;
    } else if (key == "dir") {
      config.dir = value;
    } else if (key == "arg") {
      extra_args.push_back(value);
    } else if (key.rfind("option.", 0) == 0 && key.size() > 7) {
      // The prefix "option." is 7 characters long; the size test above turns away an option with
      // an empty name.
      config.options.emplace_back(key.substr(7), value);
    } else {
      usage_error("unknown engine setting '" + key + "'");
    }
  }
  // The command is split only after all settings are read, so the arg= words follow the command's
  // own words wherever they stood on the command line. A repeated cmd= replaces the earlier one.
  config.argv = split_command(command);
  if (config.argv.empty()) usage_error("an --engine needs cmd=PROGRAM");
  for (const std::string& a : extra_args) config.argv.push_back(a);
  // Without a name, or with an empty one, the engine is called after its program: "/opt/a/engine"
  // becomes "engine".
  if (config.name.empty()) config.name = base_name(config.argv[0]);
  return at;
}

// Moves `at` onto the value, not past it; the `++at` at the end of the loop in parse_arguments
// does the last step. The value is taken as it stands, even if it begins with "--".
std::string need_value(int argc, char** argv, int& at) {
  const std::string flag = argv[at];
  if (at + 1 >= argc) usage_error(flag + " needs a value");
  return argv[++at];
}

// Collects the flags in one pass, then applies defaults and loads the openings. It returns only
// with usable settings: bad arguments, --help and an unreadable openings file all end the process
// here.
match_settings parse_arguments(int argc, char** argv) {
  match_settings s;
  int engines = 0;
  std::string openings_path, error;
  bool have_limit = false;
  for (int at = 1; at < argc;) {
    const std::string flag = argv[at];
    if (flag == "--engine") {
      // Checked before `engines` is used as an index, so a third --engine never reaches the array.
      if (engines == 2) usage_error("more than two engines given");
      at = parse_engine(argc, argv, at + 1, s.engines[engines++]);
      continue;
    }
    if (flag == "--help" || flag == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    }
    if (flag == "--chess960") {
      s.chess960 = true;
      ++at;
      continue;
    }
    // Flags without a value must be handled above this line, because from here on the next word is
    // consumed.
    const std::string value = need_value(argc, argv, at);
    bool ok = true;
    if (flag == "--tc") {
      ok = parse_clock(value, s.tc, error);
      have_limit = true;
    } else if (flag == "--st") {
      ok = parse_move_time(value, s.tc, error);
      have_limit = true;
    } else if (flag == "--nodes" || flag == "--depth") {
      ok = parse_count_limit(value, flag == "--nodes" ? limit_kind::nodes : limit_kind::depth, s.tc,
                             error);
      have_limit = true;
    } else if (flag == "--games") {
      ok = read_positive_int(value, 1000000, s.games);
      // The message is prepared whether or not the number was good; it is read only when `ok` is
      // false.
      error = "--games needs a positive whole number, not '" + value + "'";
    } else if (flag == "--concurrency") {
      ok = read_positive_int(value, 256, s.concurrency);
      error = "--concurrency needs a whole number from 1 to 256, not '" + value + "'";
    } else if (flag == "--maxplies") {
      ok = read_positive_int(value, 100000, s.max_plies);
      error = "--maxplies needs a positive whole number, not '" + value + "'";
    } else if (flag == "--openings") {
      openings_path = value;
    } else if (flag == "--pgn") {
      s.pgn_path = value;
    } else if (flag == "--event") {
      s.event = value;
    } else if (flag == "--timemargin" || flag == "--hang-timeout" || flag == "--start-timeout") {
      // The three flags share one reader and differ only in where the number goes and in whether
      // zero is allowed, which holds for the margin alone.
      double* target = flag == "--timemargin"     ? &s.time_margin
                       : flag == "--hang-timeout" ? &s.hang_timeout
                                                  : &s.start_timeout;
      const bool margin = flag == "--timemargin";
      ok = read_seconds(value, margin, *target);
      error = flag + " needs a " + (margin ? "non-negative" : "positive") +
              " number of seconds, not '" + value + "'";
    } else {
      usage_error("unknown argument '" + flag + "'");
    }
    if (!ok) usage_error(error);
    ++at;
  }
  if (engines != 2) usage_error("two engines are needed (--engine ... --engine ...)");
  // Keeps the two names distinct when the same program plays itself: "engine" and "engine" become
  // "engine" and "engine-2".
  if (s.engines[0].name == s.engines[1].name) s.engines[1].name += "-2";
  if (!have_limit && !parse_clock(DEFAULT_TIME_CONTROL, s.tc, error)) usage_error(error);
  // Done after the loop so that --chess960 affects how the openings file is read wherever it
  // stands among the arguments.
  if (openings_path.empty()) {
    s.openings = builtin_openings();
  } else if (!read_openings_file(openings_path, s.openings, error, s.chess960)) {
    std::fprintf(stderr, "match: %s\n", error.c_str());
    std::exit(EXIT_FILE);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  match_settings settings = parse_arguments(argc, argv);
  std::string error;
  // Both engines are tried before any game starts, so an unusable one ends the run with its own
  // exit status.
  if (!probe_engines(settings, error)) {
    std::fprintf(stderr, "match: %s\n", error.c_str());
    return EXIT_ENGINE;
  }
  match_tally tally;
  // A failed match shares its exit status with an unusable openings file. The match writes its
  // output to the two streams passed in; the tally is not used further here.
  if (!run_match(settings, stdout, stderr, tally, error)) {
    std::fprintf(stderr, "match: %s\n", error.c_str());
    return EXIT_FILE;
  }
  return 0;
}
