// The command loop as an interface sees it: build/vornak driven through pipes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "shell/engine.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The 32-bit builds name no word size and allow less hash.
const std::string VERSION = engine_word_bits() == 32 ? "3.2.1" : "3.2.1 x64";
// The exact first line of a run, compared as a whole. It is built from VERSION and must stay below
// it, because both are constructed in the order of their definitions.
const std::string BANNER = "Vornak Ascend " + VERSION + " UCI by the Vornak Ascend developers";
// ANNOUNCED keeps a pointer into this string, so it must be defined before that table and must not
// change afterwards.
const std::string HASH_RANGE = engine_word_bits() == 32 ? "min 4 max 1024" : "min 4 max 16384";

// A fresh empty directory for one engine run (its log file lands there).
struct scratch_dir : test_support::scratch_dir {
  // Gives the log in file order with the "< " and "> " marks left on. A log that does not exist
  // yields an empty list, the same as an empty file, so a test that cares about the difference
  // asks has_log().
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path / "vornak.log");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows build's log
      lines.push_back(line);
    }
    return lines;
  }
  bool has_log() const { return fs::exists(path / "vornak.log"); }
};

// Sends the commands, closes the input and collects all output and the exit status.
struct run_result {
  std::vector<std::string> lines;
  std::string errors;
  // What engine_process::wait() returned; the tests take 0 for a normal end.
  int status;
};

// Sends the whole script without waiting for any answer, which suits commands whose result does
// not depend on when they arrive. Tests that must act in the middle of a search drive
// engine_process themselves and use read_until(). An empty dir is passed on as it is.
run_result run_engine(const std::vector<std::string>& commands, const std::string& dir = "") {
  engine_process engine(dir);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a result.
  EXPECT_TRUE(engine.started());
  for (const std::string& c : commands) engine.send(c);
  // Many scripts hold no "quit", and for them the end of input is what makes the engine finish. It
  // therefore has to come before the output is collected to its end.
  engine.close_input();
  run_result result;
  result.lines = engine.read_all();
  // Waiting comes after the output has been read: a process that blocks on a full pipe cannot
  // exit, so the opposite order could hang on a long answer.
  result.status = engine.wait();
  result.errors = engine.error_text();
  return result;
}

// The announced rows of the option table, in order: name, type, default, extra.
struct announced_option {
  const char* name;
  const char* type;
  // "<empty>" is text the engine is expected to print for a string option without a value, whereas
  // "" means that the row has no default part at all, as for a button.
  const char* value;
  // What follows the default: the range of a spin or the choices of a combo, and "" for the other
  // types.
  const char* extra;
};
// The listing is compared line by line, so the order of the rows counts as much as their texts. A
// new option needs a row at the place where the engine prints it, and the number checked in
// IdentityAndOptionListing has to follow.
const announced_option ANNOUNCED[] = {
    {"Hash", "spin", "16", HASH_RANGE.c_str()},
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
    {"UCI_AnalyseMode", "check", "false", ""},  // announced, so that interfaces send it
    {"UCI_Chess960", "check", "false", ""},
    {"UCI_LimitStrength", "check", "false", ""},
    {"UCI_Elo", "spin", "2600", "min 1000 max 2600"},
    {"BookFile", "string", "book_small.bin", ""},
    {"BookMode", "combo", "Normal", "var Normal var Tournament var Random"},
    {"Persistent Hash", "check", "false", ""},
    {"Time Allocation", "spin", "100", "min 0 max 400"},
    {"Move Overhead", "spin", "10", "min 0 max 5000"},
    {"UCI_ShowWDL", "check", "false", ""},
    {"Syzygy", "check", "true", ""},
    {"Syzygy Depth", "spin", "4", "min 0 max 20"},
    {"SyzygyPath", "string", "<empty>", ""},
    {"Syzygy50MoveRule", "check", "true", ""},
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
  // A row with a range or choices gets its default in front of them: Hash becomes "option name
  // Hash type spin default 16 min 4 max 16384" on a 64-bit build.
  if (*o.extra != '\0') return line + " default " + value + " " + o.extra;
  // Looks at the row's own default, not at the value passed in: a row that has neither default nor
  // extra is a button, and its line ends after the type.
  if (*o.value == '\0') return line;
  return line + " default " + value;
}

// The complete answer to "uci" with at most one row changed. The default arguments change nothing,
// because no row has an empty name. The name must be spelled as in the table: a command may say
// "log", but the row to change is "Log".
std::vector<std::string> expected_uci_reply(const std::string& changed_name = "",
                                            const std::string& changed_value = "") {
  std::vector<std::string> lines = {"id name Vornak Ascend " + VERSION,
                                    "id author the Vornak Ascend developers"};
  for (const announced_option& o : ANNOUNCED) {
    lines.push_back(option_line(o, o.name == changed_name ? changed_value : o.value));
  }
  lines.push_back("uciok");
  return lines;
}

// Removes the banner from the front and from nowhere else, so a banner that is repeated or worded
// differently stays in the list and makes the comparison fail. A test that needs the banner to be
// there must look at the first line itself, since its absence is accepted here.
std::vector<std::string> without_banner(std::vector<std::string> lines) {
  if (!lines.empty() && lines.front() == BANNER) lines.erase(lines.begin());
  return lines;
}

TEST(UciProtocol, IdentityAndOptionListing) {
  const run_result r = run_engine({"uci", "quit"});
  ASSERT_FALSE(r.lines.empty());
  // Checked on its own because without_banner() would let a run without a banner pass.
  EXPECT_EQ(r.lines.front(), BANNER);
  EXPECT_EQ(without_banner(r.lines), expected_uci_reply());
  EXPECT_EQ(r.status, 0);
  // The comparison above holds as long as engine and table agree; this number also fails when both
  // gain or lose a row together.
  EXPECT_EQ(std::size(ANNOUNCED), 42u);
}

// A row gives the command and the one listing line it should change. The value is shown as it was
// sent, "yes" for a check and 99 for a spin that ends at 16, while an empty value leaves the
// default in place.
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
  };
  for (const auto& c : cases) {
    // A new engine for each row, so no setting carries over. The full listing is compared, which
    // also catches a command that changes an option other than its own.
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
    // The added "isready" proves two things: its readyok shows that the engine kept reading after
    // the ignored commands, and whatever those commands printed would stand before it.
    commands.push_back("isready");
    const run_result r = run_engine(commands);
    std::vector<std::string> expected = c.reply;
    // Comes after the row's own reply, so the row that sends "isready" itself expects two readyok
    // lines.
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
    // front() of an empty vector is undefined, so the test has to stop here when nothing was
    // printed.
    ASSERT_FALSE(r.lines.empty()) << c.what;
    EXPECT_EQ(r.lines.front(), BANNER) << c.what;
    EXPECT_EQ(without_banner(r.lines), c.reply) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(UciProtocol, OverLongLineIsReadAsSeveralLines) {
  // 65535 characters fill one line; what follows is the next line.
  const std::string padding(65535, 'x');
  // The first string is cut after its 65535 x's, which form an unknown command, and the "isready"
  // behind them is read as a line of its own. The 200000 y's make three full pieces of 65535 and
  // one of 3395, all unknown and unanswered. The last "isready" gives the second readyok.
  const run_result r = run_engine({padding + "isready", std::string(200000, 'y'), "isready"});
  EXPECT_EQ(without_banner(r.lines), (std::vector<std::string>{"readyok", "readyok"}));
  EXPECT_EQ(r.status, 0);
}

// Whether a command is logged depends on the setting at the moment it is read, before it is
// carried out. The command that turns the log on is therefore absent, while the one that turns it
// off is the last line recorded until the log is on again.
TEST(UciProtocol, LogFileMarksInputAndOutputLines) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const run_result r = run_engine(
      {"setoption name Log value true", "isready", "uci", "setoption name Log value false",
       "isready", "setoption name Log value true", "debug speed"},
      dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  std::vector<std::string> expected = {"< isready", "> readyok", "< uci"};
  for (const std::string& line : expected_uci_reply()) {
    // The listing shows "Log" as it was then: true.
    expected.push_back("> " + (line == "option name Log type check default false"
                                   ? std::string("option name Log type check default true")
                                   : line));
  }
  // The "isready" sent while the log was off and the command that turned it on again leave no
  // trace, so "debug speed" follows directly.
  expected.push_back("< setoption name Log value false");
  expected.push_back("< debug speed");
  expected.push_back("> info string parse_debug(): Missing argument");
  EXPECT_EQ(dir.log_lines(), expected);
}

// The same "debug speed" error that the test above finds in the log must still reach the output
// here. Setting Log to false explicitly must not create the file either.
TEST(UciProtocol, NoLogFileWhenLogIsOff) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const run_result r =
      run_engine({"uci", "isready", "setoption name Log value false", "debug speed"}, dir.path);
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "info string parse_debug(): Missing argument");
  EXPECT_FALSE(dir.has_log());
  // Wider than has_log(): a file of any other name would fail too.
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// Both runs use the same directory. If the second one truncated the file, a single pair of lines
// would be left instead of two.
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

// The engines run in one directory and so write to the same vornak.log. Each sends lines made of
// its own letter, which lets the reader tell whether a logged line is whole and comes from a
// single engine.
TEST(UciProtocol, EnginesSharingALogNeverInterleaveLongLines) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  constexpr int ENGINES = 4;
  constexpr int LINES = 150;
  constexpr std::size_t LENGTH = 8000;  // well past a stream buffer
  // Held by pointer, so that growth of the vector does not move an engine_process that is already
  // running.
  std::vector<std::unique_ptr<engine_process>> engines;
  for (int e = 0; e < ENGINES; ++e) {
    engines.push_back(std::make_unique<engine_process>(dir.path.string()));
    ASSERT_TRUE(engines.back()->started());
    engines.back()->send("setoption name Log value true");
  }
  // One line to each engine in turn, so that the four have work at the same time and their writes
  // to the log can meet.
  for (int i = 0; i < LINES; ++i) {
    for (int e = 0; e < ENGINES; ++e)
      engines[e]->send(std::string(LENGTH, static_cast<char>('a' + e)));
  }
  for (auto& engine : engines) {
    // Commands are read in order, so this readyok arrives after the engine has taken in all its
    // long lines. The exit that follows makes the log complete before it is read.
    engine->send("isready");
    EXPECT_EQ(engine->read_until("readyok").back(), "readyok");
    engine->close_input();
    EXPECT_EQ(engine->wait(), 0);
  }
  int long_lines = 0;
  for (const std::string& line : dir.log_lines()) {
    if (line == "< isready" || line == "> readyok") continue;
    // The 2 is the "< " mark in front of the 8000 letters. Being fatal, this check also guarantees
    // that line[2] exists in the next one.
    ASSERT_EQ(line.size(), LENGTH + 2) << "a line was cut or joined";
    // From index 2 on, every character must equal the first letter. A line of the right length
    // made from an "a" piece and a "b" piece passes the length check and fails here.
    ASSERT_EQ(line.find_first_not_of(line[2], 2), std::string::npos) << "pieces of two lines";
    ++long_lines;
  }
  // 4 engines with 150 lines each make 600; this catches lines that were lost altogether, which
  // the checks on single lines cannot see.
  EXPECT_EQ(long_lines, ENGINES * LINES);
}

// The first line of "debug eval" is the position's FEN (board display).
std::string fen_after(const std::string& position_command) {
  const run_result r = run_engine({position_command, "debug eval"});
  for (const std::string& line : without_banner(r.lines)) {
    // An illegal move in the command prints an "info string" line before the board, so such lines
    // are skipped to reach the FEN.
    if (line.rfind("info string", 0) != 0) return line;
  }
  return "";
}

// A token that is not a legal move ends the list, and the moves before it stay played: "e2e4 e7e5x
// g1f3" leaves the position after e2e4, and "e2e4e7e5" is one bad token that leaves the start
// position. Extra blanks between tokens do no harm, and a promotion needs its piece letter in
// lower case, as in a7a8q.
TEST(UciProtocol, PositionCommandWalksItsMoveList) {
  // The board writes 1 as the full-move number whatever the game's length.
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  struct {
    const char* command;
    std::string fen;
  } cases[] = {
      {"position startpos", start},
      {"position anything at all", start},
      {"position startpos moves e2e4 e7e5",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
      {"position startpos moves e2e4  e7e5 ",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1", "8/P6k/8/8/8/8/8/K7 w - - 0 1"},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8q h7g6",
       "Q7/8/6k1/8/8/8/8/K7 w - - 1 1"},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n", "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
      {"position startpos moves e2e4 e2e5 d2d4",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"position startpos moves e2e4 e7e5x g1f3",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"position startpos moves e2e4e7e5", start},
      {"position startpos moves e7e5", start},  // not White's move
  };
  for (const auto& c : cases) EXPECT_EQ(fen_after(c.command), c.fen) << c.command;
}

TEST(UciProtocol, IllegalMoveTokenIsNamedAndTheRestIgnored) {
  const run_result r = run_engine({"position startpos moves e2e4 e2e5 d2d4", "isready"});
  const std::vector<std::string> lines = without_banner(r.lines);
  // Two lines in all: one message for the bad move and the readyok. d2d4 gets no message of its
  // own, although it would not be legal for Black either.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("info string"), std::string::npos);
  EXPECT_NE(lines[0].find("e2e5"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("d2d4"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "readyok");
}

TEST(UciProtocol, LongMoveListStaysWithinTheBoard) {
  // 2400 knight moves: far more positions than the key history holds. Every move is played and
  // the knights end on their start squares (the half-move clock is the board's to bound).
  std::string command = "position startpos moves";
  for (int i = 0; i < 600; ++i) command += " g1f3 g8f6 f3g1 f6g8";
  const run_result r = run_engine({command, "debug eval"});
  const std::vector<std::string> lines = without_banner(r.lines);
  ASSERT_FALSE(lines.empty());
  // The compared text stops in front of the two counters. 2400 is an even number of plies and no
  // king or rook has moved, so it is White's turn and all castling rights remain.
  EXPECT_EQ(lines.front().rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ", 0), 0u)
      << lines.front();
  EXPECT_EQ(r.status, 0);
}

// Interfaces take an empty line for a fault: no command's answer holds one.
TEST(UciProtocol, NoAnswerHoldsAnEmptyLine) {
  scratch_dir dir;  // no default book here: the first search says so
  engine_process engine(dir.path.string());
  ASSERT_TRUE(engine.started());
  // One engine goes through all steps, so settings and position carry over from one to the next.
  // The text in last must not begin an earlier line of the same answer, or reading stops there and
  // the remaining lines are counted for the next step.
  const struct {
    std::vector<std::string> commands;
    const char* last;  // the start of the answer's last line
  } steps[] = {
      {{"uci"}, "uciok"},
      {{"setoption name UCI_ShowWDL value true", "setoption name Foo value 1",
        "position fen 8/8/8 w - - 0 1", "isready"},
       "readyok"},
      {{"go perft 2"}, "Nodes searched"},
      {{"debug eval"}, "info string eval"},
      {{"position startpos moves e2e4", "go depth 4"}, "bestmove"},
      {{"setoption name BookFile value " + dir.path.string(), "isready"}, "readyok"},
      {{"setoption name Evaluation"}, "info string eval"},
  };
  int lines_read = 0;
  for (const auto& step : steps) {
    for (const std::string& command : step.commands) engine.send(command);
    const std::vector<std::string> lines = engine.read_until(step.last);
    ASSERT_FALSE(lines.empty()) << step.commands.back();
    EXPECT_EQ(lines.back().rfind(step.last, 0), 0u) << step.commands.back();
    for (const std::string& line : lines) EXPECT_NE(line, "") << "after " << step.commands.back();
    lines_read += static_cast<int>(lines.size());
  }
  // Shows that the loop really saw answers. The listing gives 45 lines, 2 for the id, 42 options
  // and uciok, so passing 60 takes the answers of other steps as well.
  EXPECT_GT(lines_read, 60);
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
}

// The last line depends on the position: a value when the side to move is not in check, and the
// check message in its place otherwise. The moves f2f3 e7e5 g2g4 d8h4 put White's king in check
// from h4.
TEST(UciProtocol, DebugEvalShowsTheBoardAndItsValue) {
  const run_result quiet = run_engine({"position startpos", "debug eval"});
  std::vector<std::string> lines = without_banner(quiet.lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("info string eval =      ", 0), 0u) << lines.back();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "white to play"), lines.end());

  const run_result check =
      run_engine({"position startpos moves f2f3 e7e5 g2g4 d8h4", "debug eval"});
  lines = without_banner(check.lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Board is in check!");
  // The "Evaluation" button does the same.
  const run_result button =
      run_engine({"position startpos moves f2f3 e7e5 g2g4 d8h4", "setoption name Evaluation"});
  EXPECT_EQ(without_banner(button.lines), without_banner(check.lines));
}

TEST(UciProtocol, EvaluationButtonWorksBeforeAndAfterPreparation) {
  // The button may be the very first command: it must evaluate as "debug eval" does.
  const run_result reference = run_engine({"debug eval"});
  const std::vector<std::string> expected = without_banner(reference.lines);
  ASSERT_FALSE(expected.empty());
  // Makes sure that the reference is an evaluation; otherwise the runs below could agree with it
  // on some other output.
  ASSERT_EQ(expected.back().rfind("info string eval =      ", 0), 0u) << expected.back();
  const std::vector<std::vector<std::string>> sequences = {
      {"setoption name Evaluation"},
      {"uci", "setoption name evaluation"},
      {"isready", "setoption name Evaluation"},
  };
  // Each run first loses the answer of its leading command, the listing or the readyok. What is
  // left must equal the reference line for line, board included.
  for (const std::vector<std::string>& commands : sequences) {
    const run_result r = run_engine(commands);
    std::vector<std::string> lines = without_banner(r.lines);
    if (commands.front() == "uci") {
      const auto ok = std::find(lines.begin(), lines.end(), "uciok");
      ASSERT_NE(ok, lines.end());
      // ok points at uciok itself, so the end of the erased range is one further to take it out
      // too.
      lines.erase(lines.begin(), ok + 1);
    }
    if (commands.front() == "isready") {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "readyok");
      lines.erase(lines.begin());
    }
    EXPECT_EQ(r.status, 0) << commands.back();
    EXPECT_EQ(lines, expected) << commands.front();
  }
}

// The last line of "debug eval" after the commands.
std::string eval_line_after(const std::vector<std::string>& commands) {
  std::vector<std::string> all = commands;
  all.push_back("debug eval");
  const run_result r = run_engine(all);
  // With no answer to "debug eval" this would be the banner, so callers check that the line begins
  // as an evaluation.
  return r.lines.empty() ? "" : r.lines.back();
}

// Sends the same two commands in both orders and expects the same final line. An engine that kept
// sums computed with the old weights would give a different value when the position came first.
TEST(UciProtocol, WeightChangeAppliesToThePositionAlreadySet) {
  // The piece-square sums of the current position follow a rebuild of the tables: the order of
  // "position" and the weight change does not matter.
  const std::string position =
      "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  for (const char* name : {"Piece Activity", "King Safety", "Pawn Structure"}) {
    // 0 and 400 are the ends of the range these options announce, both far from the default of
    // 100.
    for (const char* value : {"0", "400"}) {
      const std::string setoption = std::string("setoption name ") + name + " value " + value;
      const std::string before = eval_line_after({setoption, position});
      ASSERT_EQ(before.rfind("info string eval =", 0), 0u) << before;
      EXPECT_EQ(eval_line_after({position, setoption}), before) << setoption;
    }
  }
}

// A closed descriptor is not an empty input: at a normal end of input the engine exits with 0,
// while here the read itself fails and it must exit with 1 and a message. The shell's "<&-" brings
// this about, and the quotes keep paths with blanks in one piece.
TEST(UciProtocol, ReadErrorOnStandardInputIsFatal) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path errors = dir.path / "errors.txt";
  // Standard input closed before the engine starts: its first read fails.
  const std::string command =
      std::string("'") + VORNAK_BUILD_DIR + "/vornak' <&- >/dev/null 2>'" + errors.string() + "'";
  const int status = std::system(command.c_str());
  // std::system() returns a wait status and not the exit code. WEXITSTATUS has a meaning only
  // after a normal exit, so this check has to come first and has to be fatal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(errors);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("my_file_read_line(): fgets(): ", 0), 0u) << first;
}

// Legal moves of a position in UCI text, from the board library itself.
std::vector<std::string> legal_move_texts(const char* fen) {
  board b;
  board_from_fen(b, fen);
  move_list list;
  generate_legal_moves(list, b);
  std::vector<std::string> texts;
  for (int i = 0; i < list.size; ++i) {
    char text[MOVE_TEXT_SIZE];
    // A move is added only when move_text() reports success; the buffer is not initialised and
    // would hold no usable text otherwise.
    if (move_text(list.moves[i], NOTATION_STANDARD, text, sizeof text)) texts.emplace_back(text);
  }
  return texts;
}

// Compares beginnings only, so "info depth 1" also matches "info depth 12". Where a number must
// match exactly, the callers end the prefix with a blank, as in "default 1 ".
bool any_starts_with(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// "move: count" for each legal move, counted by the board library itself.
std::vector<std::string> divided_counts(const char* fen, int depth) {
  // Being static, the same board serves all calls, which is why it is set from the FEN before
  // anything is read from it.
  static board b;
  board_from_fen(b, fen);
  move_list list;
  generate_legal_moves(list, b);
  std::vector<std::string> lines;
  for (int i = 0; i < list.size; ++i) {
    undo_info undo;
    make_move(b, list.moves[i], undo);
    // At depth 1 the move is itself the leaf and counts 1. With depth 2 from the start position
    // each of the 20 moves gives 20, the number of Black's replies.
    const unsigned long long below = depth > 1 ? perft(b, depth - 1) : 1;
    // The board must be back in its first state before the next move of the list is made, because
    // the list was generated for that state.
    unmake_move(b, list.moves[i], undo);
    char text[MOVE_TEXT_SIZE];
    move_text(list.moves[i], NOTATION_STANDARD, text, sizeof text);
    lines.push_back(std::string(text) + ": " + std::to_string(below));
  }
  return lines;
}

// With UCI_Chess960 a castle is read and written as the king taking its own rook, and the
// castling field may name the rooks (counts from another engine's perft in its Chess960 mode).
TEST(UciProtocol, Chess960CastlingInTheMoveListAndInPerft) {
  // One engine runs the whole script, so the order matters: the option is set before the positions
  // that are to be read in its mode. After it is switched off, the first "go perft 1" still counts
  // the position with the king on g1, which shows the same castle in both notations.
  const run_result r = run_engine({
      "setoption name UCI_Chess960 value true",
      "position fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1 moves b1a1 b8h8",
      "go perft 2",
      "position fen 4k3/8/8/8/8/8/8/6KR w H - 0 1",
      "go perft 1",
      "setoption name UCI_Chess960 value false",
      "go perft 1",
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1",
      "go perft 1",
  });
  const std::vector<std::string> lines = without_banner(r.lines);
  // Looks for a complete line anywhere in the output, since the answers of four perft commands
  // stand in one list.
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // Both castles of the move list were played: 489 leaves two plies on.
  EXPECT_TRUE(has("Nodes searched: 489"));
  EXPECT_TRUE(has("g1h1: 1"));  // the king stays on g1, the rook goes to f1
  EXPECT_TRUE(has("g1g1: 1"));  // the same castle written as the king's move
  // Standard chess again: e1g1 is castling, after which Black has 36 replies.
  EXPECT_TRUE(has("Nodes searched: 36"));
  // Read as a plain king move, b1a1 would put the king on its own rook and be refused with this
  // message.
  EXPECT_FALSE(has("info string illegal move b1a1: rest of the move list ignored"));
  EXPECT_EQ(r.status, 0);
}

// Both numbers are the leaves of "go perft 1", that is, the legal moves at the root. Their
// difference is the number of castles that the mode adds.
struct castling_field_case {
  const char* fen;
  int standard;  // root moves with UCI_Chess960 off
  int chess960;  // and on
  const char* why;
};

// A standard FEN keeps its meaning: with UCI_Chess960 off, KQkq grant only a king on the e-file
// with its rook in the corner, and a letter that does not fit is dropped; with it on, they are
// X-FEN's outermost rooks. Rook file letters (Shredder-FEN) name the rooks in both modes.
TEST(UciProtocol, KqkqAreStandardWithoutChess960AndXFenWithIt) {
  // In the first row 24 - 22 = 2, the castles with the rooks on b1 and h1; the second row names
  // these rooks and has 24 in both modes. In the third row 15 - 14 = 1, the castle with the rook
  // on g1. At the start the pieces between king and rooks rule out castling, so the modes agree.
  const castling_field_case cases[] = {
      {"qr3k1r/pppppppp/8/8/8/8/PPPPPPPP/QR3K1R w KQkq - 0 1", 22, 24,
       "king on f1: no standard castling, both Chess960 castles"},
      {"qr3k1r/pppppppp/8/8/8/8/PPPPPPPP/QR3K1R w HBhb - 0 1", 24, 24, "the rooks named"},
      {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", 14, 15, "the short rook on g1, not in the corner"},
      {START_FEN, 20, 20, "the start position alike"},
  };
  for (const castling_field_case& c : cases) {
    for (const bool chess960 : {false, true}) {
      // The option goes first because the castling field is interpreted when the position is read.
      const run_result r = run_engine({
          std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false"),
          std::string("position fen ") + c.fen,
          "go perft 1",
      });
      const std::vector<std::string> lines = without_banner(r.lines);
      const std::string expected =
          "Nodes searched: " + std::to_string(chess960 ? c.chess960 : c.standard);
      // The full line is compared, so a count of 2 cannot pass for 24.
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
          << c.fen << (chess960 ? " with" : " without") << " UCI_Chess960: " << c.why;
      EXPECT_EQ(r.status, 0);
    }
  }
}

// The expected answer comes from the board library, one line per root move in the order of its
// move generator, followed by the total. The order is therefore part of what is compared.
TEST(UciProtocol, GoPerftCountsEachRootMoveAndSearchesNothing) {
  const char* const after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  // Black is mated on the back rank and has no move: divided_counts() returns nothing, and the
  // expected answer is the single line "Nodes searched: 0".
  const char* const mated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
  const struct {
    std::string position;
    const char* fen;
    std::string go;
    int depth;
  } cases[] = {
      {"position startpos", START_FEN, "go perft 4", 4},
      {"position startpos moves e2e4", after_e4, "go perft 3", 3},
      {"position startpos", START_FEN, "go wtime 1000 perft 1", 1},
      {std::string("position fen ") + mated, mated, "go perft 2", 2},
  };
  for (const auto& c : cases) {
    // A search afterwards shows that the command left the engine ready for the next one.
    const run_result r = run_engine({c.position, c.go, "isready", "go depth 1"});
    const std::vector<std::string> lines = without_banner(r.lines);
    std::vector<std::string> expected = divided_counts(c.fen, c.depth);
    unsigned long long total = 0;
    // Takes the number behind the first blank: "e2e4: 20" adds 20.
    for (const std::string& line : expected) total += std::stoull(line.substr(line.find(' ') + 1));
    expected.push_back("Nodes searched: " + std::to_string(total));
    expected.push_back("readyok");
    // Must be fatal, as begin() + expected.size() would otherwise point past the end of a shorter
    // output.
    ASSERT_GE(lines.size(), expected.size()) << c.go;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected)
        << c.position << " / " << c.go;
    // The one bestmove belongs to the "go depth 1" at the end of the script; a perft that also
    // started a search would add a second.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }),
              1)
        << "only the search after it plays a move: " << c.go;
    EXPECT_EQ(r.status, 0);
  }
  // From the start position: 20 moves and the known count four plies deep.
  const run_result r = run_engine({"go perft 4"});
  const std::vector<std::string> lines = without_banner(r.lines);
  // No position command was sent, so the engine has to begin with the start position: 20 root
  // moves and the total make 21 lines, and the total has index 20.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[20], "Nodes searched: 197281");
  // Depth 0 counts the position itself.
  EXPECT_EQ(without_banner(run_engine({"go perft 0"}).lines),
            (std::vector<std::string>{"Nodes searched: 1"}));
}

// After "go infinite" the engine still answers "uci" and "isready" but drops commands that would
// change or replace the search. Both phases of a held search are covered, since a finished search
// whose bestmove is waiting must refuse them just as a running one does.
TEST(UciProtocol, HeldSearchDropsCommandsUntilStop) {
  struct {
    const char* what;
    const char* fen;
  } cases[] = {
      // Bare kings: the infinite search reaches its depth cap at once and its bestmove waits.
      {"finished, bestmove pending", "8/8/8/8/8/8/k7/7K w - - 0 1"},
      // The start position: the search is still running when the commands arrive.
      {"still running", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
  };
  for (const auto& c : cases) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(std::string("position fen ") + c.fen);
    engine.send("go infinite");
    // Waiting for the first depth makes sure that the search has begun before the commands arrive;
    // sent earlier, they could not show what happens during one.
    std::vector<std::string> lines = engine.read_until("info depth 1");
    ASSERT_TRUE(any_starts_with(lines, "info depth 1")) << c.what;
    for (const char* dropped :
         {"go depth 1", "position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1",
          "setoption name MultiPV value 4", "ucinewgame", "debug eval", "uci", "isready"}) {
      engine.send(dropped);
    }
    // "isready" was sent last, so its readyok marks the point where the other commands have been
    // read too, and their answers, if any, are among these lines.
    lines = engine.read_until("readyok");
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back(), "readyok") << c.what << ": isready answers at once";
    EXPECT_FALSE(any_starts_with(lines, "bestmove")) << c.what << ": no bestmove before stop";
    EXPECT_TRUE(any_starts_with(lines, "uciok")) << c.what << ": uci answers during a search";

    engine.send("stop");
    lines = engine.read_until("bestmove");
    ASSERT_FALSE(lines.empty()) << c.what;
    const std::string best = lines.back();
    ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << c.what;
    // "bestmove " has 9 characters. In "bestmove e2e4 ponder e7e5" the next blank is at 13, so 13
    // - 9 = 4 characters are taken. Without a ponder move find() gives npos, the count becomes
    // huge and substr() stops at the end of the line.
    const std::string played = best.substr(9, best.find(' ', 9) - 9);
    const std::vector<std::string> legal = legal_move_texts(c.fen);
    EXPECT_NE(std::find(legal.begin(), legal.end(), played), legal.end())
        << c.what << ": " << best << " belongs to the searched position";

    engine.send("stop");  // nothing left to stop: no output
    engine.send("isready");
    // The list must hold readyok and nothing else, so a bestmove printed a second time would show
    // up here.
    EXPECT_EQ(engine.read_until("readyok"), std::vector<std::string>{"readyok"}) << c.what;
    engine.send("uci");
    lines = engine.read_until("uciok");
    EXPECT_TRUE(any_starts_with(lines, "option name MultiPV type spin default 1 "))
        << c.what << ": the setoption during the search was dropped";
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0) << c.what;
  }
}

// The second row asks for 99 threads: the benchmark runs with 16, the top of the announced range,
// while the listing afterwards still shows 99 as it was given.
TEST(UciProtocol, DebugSpeedPrintsOnlyItsSummaryButLogsEverything) {
  struct {
    const char* threads;
    const char* announced;
  } cases[] = {{"1", "Using 1 thread(s)"}, {"99", "Using 16 thread(s)"}};
  for (const auto& c : cases) {
    scratch_dir dir;
    ASSERT_FALSE(dir.path.empty());
    engine_process engine(dir.path.string());
    ASSERT_TRUE(engine.started());
    // Turned on before the benchmark, because the log is where its hidden output can be seen.
    engine.send("setoption name Log value true");
    engine.send("position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1");
    engine.send(std::string("debug speed ") + c.threads);
    std::vector<std::string> lines = without_banner(engine.read_until("bestmove", 60.0));
    ASSERT_EQ(lines.size(), 4u) << c.threads;
    EXPECT_EQ(lines[0], c.announced);
    EXPECT_EQ(lines[1].rfind("info time ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("info hashfull ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("bestmove ", 0), 0u) << lines[3];

    engine.send("uci");
    lines = engine.read_until("uciok");
    EXPECT_TRUE(any_starts_with(lines, "option name OwnBook type check default true"))
        << "the book setting is restored";
    EXPECT_TRUE(any_starts_with(
        lines, std::string("option name Threads type spin default ") + c.threads + " "))
        << "the thread count stays set";
    // The engine has to end before its log is read below, so that everything it wrote is in the
    // file.
    engine.send("quit");
    EXPECT_EQ(engine.wait(), 0);

    // The log holds the per-iteration lines that stdout did not show, before the bestmove (a
    // slow run may also log the once-a-second statistics line among them).
    const std::vector<std::string> log = dir.log_lines();
    const auto using_line = std::find(log.begin(), log.end(), std::string("> ") + c.announced);
    ASSERT_NE(using_line, log.end());
    // The search starts at the "Using" line and finds the first bestmove behind it. The two
    // iterators enclose the benchmark's own lines, so a depth line logged elsewhere could not
    // satisfy the check that follows.
    const auto summary = std::find_if(
        using_line, log.end(), [](const std::string& l) { return l.rfind("> bestmove ", 0) == 0; });
    ASSERT_NE(summary, log.end());
    EXPECT_TRUE(std::any_of(using_line, summary, [](const std::string& l) {
      return l.rfind("> info depth 18", 0) == 0;
    })) << "the benchmark's suppressed output is logged";
  }
}

TEST(UciProtocol, DebugSpeedRefusesCommandsThatWouldChangeTheSearch) {
  // Written exactly as the board display prints it, counters included, because it is later
  // compared with the first line of "debug eval".
  const char* fen = "4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1";
  engine_process engine;
  ASSERT_TRUE(engine.started());
  engine.send(std::string("position fen ") + fen);
  engine.send("debug speed 1");
  // Read by the benchmark's input polling: none of these may run inside it.
  for (const char* refused : {"position startpos", "setoption name MultiPV value 5", "go depth 1",
                              "debug eval", "ucinewgame", "stop"}) {
    // Sent without waiting for any output, so that the commands arrive while the benchmark is at
    // work.
    engine.send(refused);
  }
  std::vector<std::string> lines = without_banner(engine.read_until("bestmove", 60.0));
  // A "debug eval" or "go depth 1" that had been carried out would add its own lines to these
  // four.
  ASSERT_EQ(lines.size(), 4u) << "only the benchmark's own four lines";
  EXPECT_EQ(lines[0], "Using 1 thread(s)");
  EXPECT_EQ(lines[3].rfind("bestmove ", 0), 0u) << lines[3];
  engine.send("debug eval");
  lines = engine.read_until("info string eval");
  ASSERT_FALSE(lines.empty());
  // As the first line read after the bestmove, it also shows that no refused command was merely
  // put off: late output would stand in front of the board.
  EXPECT_EQ(lines.front(), fen) << "the position was not replaced";
  engine.send("uci");
  lines = engine.read_until("uciok");
  // The default is still 1, so the request for 5 lines was dropped and not stored for later.
  EXPECT_TRUE(any_starts_with(lines, "option name MultiPV type spin default 1 "));
  engine.send("quit");
  EXPECT_EQ(engine.wait(), 0);
}

}  // namespace
