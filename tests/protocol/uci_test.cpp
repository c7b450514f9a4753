// The command loop as an interface sees it: build/vornak driven through pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

namespace fs = std::filesystem;

const char* const BANNER = "Vornak Ascend 3.2.1 x64 UCI by the Vornak Ascend developers";

// A fresh empty directory for one engine run (its log file lands there).
struct scratch_dir {
  fs::path path;
  scratch_dir() {
    char pattern[] = "/tmp/vornak-uci-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made != nullptr) path = made;
  }
  ~scratch_dir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path / "vornak.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool has_log() const { return fs::exists(path / "vornak.log"); }
};

// Sends the commands, closes the input and collects all output and the exit status.
struct run_result {
  std::vector<std::string> lines;
  std::string errors;
  int status;
};

run_result run_engine(const std::vector<std::string>& commands, const std::string& dir = "") {
  engine_process engine(dir);
  EXPECT_TRUE(engine.started());
  for (const std::string& c : commands) engine.send(c);
  engine.close_input();
  run_result result;
  result.lines = engine.read_all();
  result.status = engine.wait();
  result.errors = engine.error_text();
  return result;
}

// The announced rows of the option table, in order: name, type, default, extra.
struct announced_option {
  const char* name;
  const char* type;
  const char* value;
  const char* extra;
};
const announced_option ANNOUNCED[] = {
    {"Hash", "spin", "16", "min 4 max 16384"},
    {"Clear Hash", "button", "", ""},
    {"NalimovPath", "string", "<empty>", ""},
    {"NalimovCache", "spin", "8", "min 1 max 1024"},
    {"Threads", "spin", "1", "min 1 max 16"},
    {"Ponder", "check", "false", ""},
    {"OwnBook", "check", "true", ""},
    {"MultiPV", "spin", "1", "min 1 max 256"},
    {"UCI_EngineAbout", "string", "the Vornak Ascend developers", ""},
    {"UCI_ShowCurrLine", "check", "false", ""},
    {"UCI_ShowRefutations", "check", "false", ""},
    {"UCI_LimitStrength", "check", "false", ""},
    {"UCI_Elo", "spin", "2600", "min 1000 max 2600"},
    {"BookFile", "string", "book_small.bin", ""},
    {"BookMode", "combo", "Normal", "var Normal var Tournament var Random"},
    {"Persistent Hash", "check", "false", ""},
    {"Time Allocation", "spin", "100", "min 0 max 400"},
    {"Syzygy", "check", "true", ""},
    {"Syzygy Depth", "spin", "4", "min 0 max 20"},
    {"SyzygyPath", "string", "<empty>", ""},
    {"EGTB", "check", "true", ""},
    {"EGTB Depth", "spin", "8", "min 0 max 20"},
    {"Learning", "check", "false", ""},
    {"LearnFile", "string", "learn.bin", ""},
    {"Material", "spin", "100", "min 0 max 400"},
    {"Piece Activity", "spin", "100", "min 0 max 400"},
    {"King Safety", "spin", "100", "min 0 max 400"},
    {"Pawn Structure", "spin", "100", "min 0 max 400"},
    {"Passed Pawns", "spin", "100", "min 0 max 400"},
    {"Pawn", "spin", "100", "min 0 max 400"},
    {"Knight", "spin", "100", "min 0 max 400"},
    {"Bishop", "spin", "100", "min 0 max 400"},
    {"Rook", "spin", "100", "min 0 max 400"},
    {"Queen", "spin", "100", "min 0 max 400"},
    {"Bishop Pair", "spin", "100", "min 0 max 400"},
    {"Contempt Factor", "spin", "0", "min -1000 max 1000"},
    {"Log", "check", "false", ""},
};

// The listing line of a row, in the format its extra and default texts choose.
std::string option_line(const announced_option& o, const std::string& value) {
  std::string line = std::string("option name ") + o.name + " type " + o.type;
  if (*o.extra != '\0') return line + " default " + value + " " + o.extra;
  if (*o.value == '\0') return line;
  return line + " default " + value;
}

std::vector<std::string> expected_uci_reply(const std::string& changed_name = "",
                                            const std::string& changed_value = "") {
  std::vector<std::string> lines = {"id name Vornak Ascend 3.2.1 x64",
                                    "id author the Vornak Ascend developers"};
  for (const announced_option& o : ANNOUNCED) {
    lines.push_back(option_line(o, o.name == changed_name ? changed_value : o.value));
  }
  lines.push_back("uciok");
  return lines;
}

std::vector<std::string> without_banner(std::vector<std::string> lines) {
  if (!lines.empty() && lines.front() == BANNER) lines.erase(lines.begin());
  return lines;
}

TEST(UciProtocol, IdentityAndOptionListing) {
  const run_result r = run_engine({"uci", "quit"});
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.front(), BANNER);
  EXPECT_EQ(without_banner(r.lines), expected_uci_reply());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::size(ANNOUNCED), 37u);
}

TEST(UciProtocol, ListingShowsTheCurrentValueAfterSetoption) {
  struct {
    const char* command;
    const char* name;
    const char* value;
  } cases[] = {
      {"setoption name MultiPV value 3", "MultiPV", "3"},
      {"setoption name log value yes", "Log", "yes"},
      {"setoption name BookFile value a b c.bin", "BookFile", "a b c.bin"},
      {"setoption name BookMode value Random", "BookMode", "Random"},
      {"setoption name Threads value 99", "Threads", "99"},  // stored as given, read clamped
      {"setoption name Hash value ", "Hash", "16"},
      {"setoption name SyzygyPath value ", "SyzygyPath", "<empty>"},
      {"setoption name Clear Hash", "Hash", "16"},
      {"setoption name Clear Hash ", "Hash", "16"},
  };
  for (const auto& c : cases) {
    const run_result r = run_engine({c.command, "uci"});
    EXPECT_EQ(without_banner(r.lines), expected_uci_reply(c.name, c.value)) << c.command;
    EXPECT_EQ(r.status, 0) << c.command;
  }
}

// Each sequence is followed by "isready": the reply lines before "readyok" must be exactly these.
TEST(UciProtocol, DispatchConditionsAndIgnoredCommands) {
  struct {
    const char* what;
    std::vector<std::string> commands;
    std::vector<std::string> reply;
  } cases[] = {
      {"stop with nothing running prints nothing", {"stop"}, {}},
      {"ponderhit with nothing running prints nothing", {"ponderhit"}, {}},
      {"a bare go is ignored", {"go"}, {}},
      {"unknown and padded commands are ignored",
       {"hello", " uci", "uci ", "UCI", "isready ", "quit ", "debug", "position"},
       {}},
      {"ucinewgame before preparation does nothing", {"ucinewgame"}, {}},
      {"debug words other than speed and eval are ignored", {"debug on", "debug   off"}, {}},
      {"isready answers each time", {"isready"}, {"readyok"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> commands = c.commands;
    commands.push_back("isready");
    const run_result r = run_engine(commands);
    std::vector<std::string> expected = c.reply;
    expected.push_back("readyok");
    EXPECT_EQ(without_banner(r.lines), expected) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.errors, "") << c.what;
  }
}

TEST(UciProtocol, EndOfInputAndQuitExitWithStatusZero) {
  struct {
    const char* what;
    std::vector<std::string> commands;
    std::vector<std::string> reply;
  } cases[] = {
      {"end of input at once", {}, {}},
      {"quit ends before later commands", {"quit", "isready"}, {}},
      {"end of input after commands", {"isready", "isready"}, {"readyok", "readyok"}},
  };
  for (const auto& c : cases) {
    const run_result r = run_engine(c.commands);
    ASSERT_FALSE(r.lines.empty()) << c.what;
    EXPECT_EQ(r.lines.front(), BANNER) << c.what;
    EXPECT_EQ(without_banner(r.lines), c.reply) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(UciProtocol, OverLongLineIsReadAsSeveralLines) {
  // 65535 characters fill one line; what follows is the next line.
  const std::string padding(65535, 'x');
  const run_result r = run_engine({padding + "isready", std::string(200000, 'y'), "isready"});
  EXPECT_EQ(without_banner(r.lines), (std::vector<std::string>{"readyok", "readyok"}));
  EXPECT_EQ(r.status, 0);
}

TEST(UciProtocol, LogFileMarksInputOutputAndFatalLines) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const run_result r = run_engine(
      {"setoption name Log value true", "isready", "uci", "setoption name Log value false",
       "isready", "setoption name Log value true", "debug speed"},
      dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "parse_debug(): Missing argument\n");
  std::vector<std::string> expected = {"< isready", "> readyok", "< uci"};
  for (const std::string& line : expected_uci_reply()) {
    // The listing shows "Log" as it was then: true.
    expected.push_back("> " + (line == "option name Log type check default false"
                                   ? std::string("option name Log type check default true")
                                   : line));
  }
  expected.push_back("< setoption name Log value false");
  expected.push_back("< debug speed");
  expected.push_back("# parse_debug(): Missing argument");
  EXPECT_EQ(dir.log_lines(), expected);
}

TEST(UciProtocol, NoLogFileWhenLogIsOff) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const run_result r =
      run_engine({"uci", "isready", "setoption name Log value false", "debug speed"}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(dir.has_log());
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(UciProtocol, LogFileIsAppendedAcrossRuns) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  for (int run = 0; run < 2; ++run) {
    const run_result r = run_engine({"setoption name Log value 1", "isready"}, dir.path);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(dir.log_lines(),
            (std::vector<std::string>{"< isready", "> readyok", "< isready", "> readyok"}));
}

}  // namespace
