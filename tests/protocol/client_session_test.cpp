// A client's whole session on build/vornak, played the way a client library plays it: the option
// handshake in several orders, a game on the clock, pondering ended by ponderhit and by stop,
// analysis (infinite, MultiPV, UCI_AnalyseMode, a tablebase ending) and quit, from a writable
// and from a read-only working directory. Every line printed must be one a client can read, with
// every move legal where it stands (uci_reply_check); the engine answers readyok after every step
// and exits 0 at quit; it leaves in its directory exactly the files its options ask for.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "board/movegen.h"
#include "referee.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "support/shared_data.h"
#include "uci_reply_check.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr double ANSWER_SECONDS = 30.0;   // detects a hang; the sanitizer build is slow
constexpr double ANALYSIS_SECONDS = 1.5;  // past the first second: currmove, currline, refutation
constexpr int UNPRIVILEGED_USER = 65534;  // "nobody": what root runs the read-only session as
constexpr std::size_t LEARN_FILE_SIZE = 786432;
constexpr int GAME_PLIES = 10;
constexpr long long CLOCK_MS = 6000;
constexpr long long INCREMENT_MS = 100;
constexpr int MULTIPV_LINES = 3;
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black steps out of check; then Qd2xc3+ leaves a queen against a bare king: a tablebase win.
const char* const TABLEBASE_POSITION = "position fen 8/8/8/3k4/8/2q5/3Q4/4K3 b - - 0 1 moves d5e5";
const char* const TABLEBASE_WIN = "d2c3";

// Markers in a setup script for the session's option commands.
const std::string ALL = "<all options>";
const std::string ALL_LAST_FIRST = "<all options, last first>";
const std::string FIRST_HALF = "<first half>";
const std::string SECOND_HALF_LAST_FIRST = "<second half, last first>";

struct setup_order {
  const char* name;
  std::vector<std::string> script;
  bool log;  // "Log" is among the options
};
const setup_order ORDERS[] = {
    {"Interface", {"uci", ALL, "isready", "ucinewgame", "isready"}, false},
    {"OptionsBeforeUci", {ALL_LAST_FIRST, "uci", "isready", "ucinewgame", "isready"}, false},
    {"OptionsAfterIsready",
     {"uci", "isready", ALL, "isready", "setoption name Clear Hash", "ucinewgame", "isready"},
     false},
    {"InterleavedWithLog",
     {FIRST_HALF, "uci", "isready", SECOND_HALF_LAST_FIRST, "uci", "isready", "ucinewgame",
      "isready"},
     true},
};

struct directory_kind {
  const char* name;
  bool read_only;
};
const directory_kind DIRECTORIES[] = {{"Writable", false}, {"ReadOnly", true}};

void PrintTo(const directory_kind& kind, std::ostream* out) { *out << kind.name; }
void PrintTo(const setup_order& order, std::ostream* out) { *out << order.name; }

// Whether the user (SAME_USER: this process) may reach the path in the access mode.
bool usable_by(int user, const std::string& path, int mode) {
  if (user == engine_process::SAME_USER) return access(path.c_str(), mode) == 0;
  const pid_t child = fork();
  if (child == 0) {
    const auto id = static_cast<uid_t>(user);
    const bool became = setgroups(0, nullptr) == 0 && setgid(id) == 0 && setuid(id) == 0;
    _exit(became && access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string position_command(const game_position& game) {
  std::string line = "position startpos";
  if (!game.moves.empty()) line += " moves";
  for (const std::string& m : game.moves) line += " " + m;
  return line;
}

std::string any_legal_move(const game_position& game) {
  board b = game.b;
  move_list list;
  generate_legal_moves(list, b);
  char text[MOVE_TEXT_SIZE] = "";
  if (list.size > 0) move_text(list.moves[0], NOTATION_STANDARD, text, sizeof text);
  return text;
}

// The option values every order leaves the engine with.
struct option_setting {
  std::string name;
  std::string value;
};
std::vector<option_setting> session_options(const std::string& syzygy, bool log) {
  std::vector<option_setting> options = {
      {"Hash", "32"},
      {"Threads", "2"},
      {"Ponder", "true"},
      {"Move Overhead", "20"},
      {"UCI_ShowCurrLine", "true"},
      {"UCI_ShowRefutations", "true"},
      {"UCI_ShowWDL", "true"},
      {"BookMode", "Tournament"},
      {"Contempt Factor", "-10"},
  };
  if (!syzygy.empty()) options.push_back({"SyzygyPath", syzygy});
  if (log) options.push_back({"Log", "true"});
  return options;
}

// One engine and the strict reader of its output; faults are gathered per step.
class client_session {
 public:
  client_session(const std::string& dir, int user, const std::string& syzygy, bool log)
      : engine_(dir, "", {}, user), syzygy_(syzygy), options_(session_options(syzygy, log)) {
    game_start(game_, START_FEN);
  }

  bool alive() const { return alive_; }
  // Runs one step; what went wrong in it is one failure naming the step.
  void run(const char* step, const std::function<void()>& body) {
    body();
    if (faults_.empty()) return;
    std::string report;
    for (std::size_t i = 0; i < faults_.size() && i < 8; ++i) report += "\n  " + faults_[i];
    ADD_FAILURE() << step << ": " << faults_.size() << " fault(s)" << report;
    faults_.clear();
  }

  void setup(const setup_order& order) {
    const std::size_t half = options_.size() / 2;
    for (const std::string& item : order.script) {
      if (item == ALL)
        set_options(0, options_.size(), false);
      else if (item == ALL_LAST_FIRST)
        set_options(0, options_.size(), true);
      else if (item == FIRST_HALF)
        set_options(0, half, false);
      else if (item == SECOND_HALF_LAST_FIRST)
        set_options(half, options_.size(), true);
      else if (item == "uci")
        uci();
      else if (item == "isready")
        ready();
      else
        send(item);
      if (!alive_) return;
    }
  }

  // A new listing shows every option the session set with its value.
  void listing() {
    if (!uci()) return;
    for (const option_setting& o : options_) {
      bool listed = false;
      for (const uci_check::option_declaration& d : checker_.listing())
        if (d.name == o.name) listed = d.value == o.value;
      if (!listed) fault("option " + o.name + " not listed with the value " + o.value);
    }
  }

  // Self-play on the clock; each bestmove goes into the next position command.
  void game() {
    send("ucinewgame");
    if (!ready()) return;
    long long clock_ms[2] = {CLOCK_MS, CLOCK_MS};
    for (int ply = 0; ply < GAME_PLIES && game_verdict(game_).outcome == game_outcome::ongoing;
         ++ply) {
      const int side = game_.b.side_to_move;
      send(position_command(game_));
      const auto start = clock_type::now();
      send(go_with_clock("go", clock_ms));
      const std::string best = await_bestmove();
      const auto used =
          std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
      clock_ms[side] = std::max(0LL, clock_ms[side] - used.count() + INCREMENT_MS);
      if (best.empty() || !game_play(game_, best) || !ready()) return;
    }
  }

  // Pondering on the expected reply, which the opponent then plays.
  void ponder_hit() {
    if (!ponder_on_guess()) return;
    send("ponderhit");
    const std::string best = await_bestmove();
    if (!best.empty() && game_play(game_, best)) ready();
  }

  // Pondering on a reply the opponent does not play: stopped, its move thrown away.
  void ponder_miss() {
    const game_position before = game_;
    if (!ponder_on_guess()) return;
    send("stop");
    await_bestmove();
    game_ = before;
    ready();
  }

  // "isready" is answered during the search, which goes on until "stop".
  void infinite() {
    send(position_command(game_));
    send("go infinite");
    read_for(ANALYSIS_SECONDS / 2);
    if (!alive_) return;
    send("isready");
    if (!read_until("readyok")) return end_with("no readyok during the search");
    if (!checker_.searching()) fault("the search ended before stop");
    read_for(ANALYSIS_SECONDS / 2);
    send("stop");
    if (!await_bestmove().empty()) ready();
  }

  void multipv() {
    send("setoption name MultiPV value " + std::to_string(MULTIPV_LINES));
    send(position_command(game_));
    send("go movetime " + std::to_string(static_cast<int>(ANALYSIS_SECONDS * 1000)));
    if (await_bestmove().empty()) return;
    if (checker_.last_search().highest_multipv != MULTIPV_LINES)
      fault("MultiPV " + std::to_string(MULTIPV_LINES) + " showed " +
            std::to_string(checker_.last_search().highest_multipv) + " line(s)");
    send("setoption name MultiPV value 1");
    ready();
  }

  // Analysis mode switches learning on while it lasts.
  void analyse_mode() {
    send("setoption name UCI_AnalyseMode value true");
    if (!ready()) return;
    analyse(position_command(game_));
    if (!alive_) return;
    send("setoption name UCI_AnalyseMode value false");
    ready();
  }

  // A 5-man ending whose captures lead into the shared 4-man tables.
  void tablebases() {
    if (syzygy_.empty()) return;
    analyse(TABLEBASE_POSITION);
    if (!alive_) return;
    const uci_check::search_record& r = checker_.last_search();
    if (r.highest_tbhits == 0) fault("no tablebase hit in the tablebase ending");
    if (r.last_score <= 0) fault("the won ending not scored as a win");
    if (r.bestmove != TABLEBASE_WIN) fault("the win " + std::string(TABLEBASE_WIN) + " not played");
    ready();
  }

  // Searches longer than a second show what the session's options ask for.
  void shown() {
    for (const char* key : {"currline", "currmove", "currmovenumber", "wdl", "hashfull"})
      if (checker_.lines_with(key) == 0) fault(std::string("no info line with ") + key);
  }

  void quit() {
    send("quit");
    for (const std::string& line : engine_.read_all(ANSWER_SECONDS))
      note(checker_.check(line), line);
    const int status = engine_.wait(ANSWER_SECONDS);
    if (status != 0) fault("exit status " + std::to_string(status) + " at quit");
    const std::string errors = engine_.error_text();
    if (!errors.empty()) fault("standard error: " + errors);
  }

 private:
  void send(const std::string& line) {
    note(checker_.command(line), line);
    engine_.send(line);
  }
  void note(const std::string& problem, const std::string& line) {
    if (!problem.empty()) fault(problem + ": \"" + line + "\"");
  }
  void fault(const std::string& what) { faults_.push_back(what); }
  // The engine stopped answering: what it left behind, and no further steps.
  void end_with(const std::string& why) {
    const int status = engine_.wait(2.0);
    fault(why + " (exit status " + std::to_string(status) + ", standard error: \"" +
          engine_.error_text() + "\")");
    alive_ = false;
  }

  void set_options(std::size_t from, std::size_t to, bool last_first) {
    for (std::size_t k = from; k < to; ++k) {
      const option_setting& o = options_[last_first ? to - 1 - (k - from) : k];
      send("setoption name " + o.name + " value " + o.value);
    }
  }

  // Checks every line up to the one that begins with the prefix; false when none came.
  bool read_until(const std::string& prefix, double seconds = ANSWER_SECONDS) {
    const auto deadline = clock_type::now() + std::chrono::duration<double>(seconds);
    std::string line;
    while (engine_.read_line(line,
                             std::chrono::duration<double>(deadline - clock_type::now()).count())) {
      note(checker_.check(line), line);
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  // Checks the lines of the next seconds; an end of output before then is the engine's end.
  void read_for(double seconds) {
    const auto deadline = clock_type::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
      const double left = std::chrono::duration<double>(deadline - clock_type::now()).count();
      if (left <= 0) return;
      if (!engine_.read_line(line, left)) break;
      note(checker_.check(line), line);
    }
    if (clock_type::now() < deadline) end_with("the engine ended during a search");
  }
  bool uci() {
    send("uci");
    if (!read_until("uciok")) end_with("no uciok");
    return alive_;
  }
  bool ready() {
    send("isready");
    if (!read_until("readyok")) end_with("no readyok");
    return alive_;
  }
  std::string await_bestmove() {
    if (!read_until("bestmove")) {
      end_with("no bestmove");
      return "";
    }
    return checker_.last_search().bestmove;
  }
  std::string go_with_clock(const std::string& go, const long long clock_ms[2]) {
    return go + " wtime " + std::to_string(clock_ms[WHITE]) + " btime " +
           std::to_string(clock_ms[BLACK]) + " winc " + std::to_string(INCREMENT_MS) + " binc " +
           std::to_string(INCREMENT_MS);
  }
  // Plays the last search's ponder move (any legal move when it named none) and ponders.
  bool ponder_on_guess() {
    std::string guess = checker_.last_search().ponder;
    if (guess.empty()) guess = any_legal_move(game_);
    if (!game_play(game_, guess)) {
      fault("no move to ponder on");
      return false;
    }
    send(position_command(game_));
    const long long clock_ms[2] = {CLOCK_MS, CLOCK_MS};
    send(go_with_clock("go ponder", clock_ms));
    read_for(ANALYSIS_SECONDS);
    return alive_;
  }
  void analyse(const std::string& position) {
    send(position);
    send("go infinite");
    read_for(ANALYSIS_SECONDS);
    if (!alive_) return;
    send("stop");
    await_bestmove();
  }

  engine_process engine_;
  uci_check::reply_checker checker_;
  std::string syzygy_;
  std::vector<option_setting> options_;
  game_position game_;
  std::vector<std::string> faults_;
  bool alive_ = true;
};

// A directory the engine's user may not write to, for the length of the test.
struct read_only_guard {
  fs::path path;
  explicit read_only_guard(const fs::path& dir) : path(dir) { chmod(path.c_str(), 0555); }
  ~read_only_guard() { chmod(path.c_str(), 0755); }
};

class ClientSession : public testing::TestWithParam<std::tuple<directory_kind, setup_order>> {};

TEST_P(ClientSession, LivesThroughItAndWritesOnlyWhatItsOptionsAsk) {
  const auto& [kind, order] = GetParam();
  test_support::scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  // Root ignores directory permissions: the read-only session then runs as an unprivileged user.
  const int user = kind.read_only && geteuid() == 0 ? UNPRIVILEGED_USER : engine_process::SAME_USER;
  if (!usable_by(user, engine_program(), R_OK | X_OK))
    GTEST_SKIP() << engine_program() << " is not readable and executable for user " << user;
  std::unique_ptr<read_only_guard> guard;
  if (kind.read_only) {
    guard = std::make_unique<read_only_guard>(dir.path);
    if (usable_by(user, dir.path.string(), W_OK))
      GTEST_SKIP() << "cannot make " << dir.path << " read-only for the engine's user";
  }
  std::string syzygy = test_support::shared_file("syzygy");
  if (syzygy.empty()) {
    std::printf(
        "shared data directory syzygy not found (set VORNAK_SHARED or provide "
        "../shared): the tablebase step is left out\n");
  } else if (!usable_by(user, syzygy, R_OK | X_OK)) {
    std::printf("%s is not readable for user %d: the tablebase step is left out\n", syzygy.c_str(),
                user);
    syzygy.clear();
  }

  client_session session(dir.path.string(), user, syzygy, order.log);
  const std::pair<const char*, void (client_session::*)()> steps[] = {
      {"listing", &client_session::listing},
      {"game", &client_session::game},
      {"ponderhit", &client_session::ponder_hit},
      {"ponder miss", &client_session::ponder_miss},
      {"infinite", &client_session::infinite},
      {"MultiPV", &client_session::multipv},
      {"UCI_AnalyseMode", &client_session::analyse_mode},
      {"tablebases", &client_session::tablebases},
      {"quit", &client_session::quit},
  };
  session.run("setup", [&] { session.setup(order); });
  for (const auto& [name, body] : steps) {
    if (!session.alive()) break;
    session.run(name, [&, body = body] { (session.*body)(); });
  }

  // Analysis mode switched learning on, so quit saved the learning file; nothing else is owed.
  std::vector<std::string> expected;
  if (!kind.read_only) {
    expected.push_back("learn.bin");
    if (order.log) expected.push_back("vornak.log");
  }
  EXPECT_EQ(dir.names(), expected);
  if (dir.has("learn.bin")) {
    EXPECT_EQ(fs::file_size(dir.path / "learn.bin"), LEARN_FILE_SIZE);
  }
}

std::string session_name(
    const testing::TestParamInfo<std::tuple<directory_kind, setup_order>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Orders, ClientSession,
                         testing::Combine(testing::ValuesIn(DIRECTORIES),
                                          testing::ValuesIn(ORDERS)),
                         session_name);

}  // namespace
