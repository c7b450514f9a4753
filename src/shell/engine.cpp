/*
 * Reads lines from standard input and runs them as commands. engine_main starts the engine once,
 * then loops on my_file_read_line, which logs a line and hands it to dispatch_line; that finds the
 * command in a table, tests its condition and calls its handler. Slow set-up waits in
 * engine_prepare until a handler needs it. During a search the input poll, process_pending_input,
 * enters the same dispatcher again, so the conditions look at the flags in the shared session to
 * keep out commands that would disturb the search.
 */
#include "shell/engine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/attack.h"
#include "common/options.h"
#include "common/output.h"
#include "common/random.h"
#include "common/strings.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "knowledge/book.h"
#include "knowledge/learn.h"
#include "knowledge/nalimov.h"
#include "knowledge/syzygy.h"
#include "platform/file_open.h"
#include "platform/stdin_reader.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/parallel.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/tt.h"
#include "shell/book_setup.h"
#include "shell/go.h"
#include "shell/position.h"
#include "shell/session.h"
#include "shell/setoption.h"
#include "shell/thread_setup.h"

engine_session session;

namespace {

// Neither a search nor a held bestmove nor the benchmark: commands that start, change or prepare
// a search may run.
bool engine_idle() {
  return !session.go.search_running && !session.go.bestmove_pending && !session.benchmark_running;
}

// ---- command handlers ----

void command_debug(const char* line) {
  engine_prepare();
  parse_debug(line);
}

void command_go(const char* line) {
  engine_prepare();
  parse_go(line);
  quit_if_requested();
}

void command_isready(const char*) {
  // The reply comes after preparation, so an interface that waits for it does not run into the
  // table allocation later. During a search only the reply is sent.
  if (!session.go.search_running && !session.go.bestmove_pending) engine_prepare();
  uci_send("readyok");
}

void command_ponderhit(const char*) { go_ponderhit(); }

void command_position(const char* line) {
  engine_prepare();
  handle_position(line);
}

// With helper threads a running search is stopped and unwound first: the threads are ended
// once every one of them has left the tree, when the search returns to its caller.
void command_quit(const char*) {
  if ((session.go.search_running || session.benchmark_running) && configured_threads() > 1) {
    go_quit_once_returned();
    return;
  }
  // With one thread this may be reached from the input poll inside a search; the process ends here
  // and the search is never returned to.
  engine_quit();
}

void command_setoption(const char* line) { handle_setoption(line); }

void command_stop(const char*) { go_stop(); }

void command_uci(const char*) {
  uci_send("id name %s %s", ENGINE_NAME, version_text());
  uci_send("id author %s", AUTHORS_CREDIT);
  announce_options();
  uci_send("uciok");
}

void command_ucinewgame(const char*) {
  // Clearing comes first: it would wipe the learned entries that the replay stores in the table.
  tt_clear();
  if (option_bool(option_id::learning)) learn_replay(tt_store);
}

// ---- conditions ----

bool always() { return true; }
bool no_search() { return !session.go.search_running && !session.benchmark_running; }
bool idle() { return engine_idle(); }
// Before preparation there is no table to clear, and with "PersistentHash" semantics chosen by the
// option the old entries are kept.
bool new_game_allowed() {
  return engine_idle() && session.ready && !option_bool(option_id::persistent_hash);
}

// A prefix ends in a blank and needs arguments after it, so a bare "go" matches nothing. Exact
// matching keeps "uci" from catching "ucinewgame".
enum class match_kind { prefix, exact };

struct command {
  const char* text;
  match_kind match;
  bool (*allowed)();
  void (*action)(const char* line);
};

// Tested in this order; a command whose condition fails is dropped.
constexpr command commands[] = {
    {"debug ", match_kind::prefix, no_search, command_debug},
    {"go ", match_kind::prefix, idle, command_go},
    {"isready", match_kind::exact, always, command_isready},
    {"ponderhit", match_kind::exact, always, command_ponderhit},
    {"position ", match_kind::prefix, idle, command_position},
    {"quit", match_kind::exact, always, command_quit},
    {"setoption ", match_kind::prefix, idle, command_setoption},
    {"stop", match_kind::exact, always, command_stop},
    {"uci", match_kind::exact, always, command_uci},
    {"ucinewgame", match_kind::exact, new_game_allowed, command_ucinewgame},
};

bool command_matches(const command& c, const char* line) {
  return c.match == match_kind::exact ? std::strcmp(line, c.text) == 0
                                      : string_has_prefix(line, c.text);
}

// ---- debug ----

// The fixed-depth benchmark of "debug speed <threads>".
void debug_speed(const char* threads_word) {
  if (threads_word == nullptr) {
    uci_send("info string parse_debug(): Missing argument");
    return;
  }
  const bool book_was_on = option_bool(option_id::own_book);
  if (book_was_on) option_set(option_id::own_book, "false");
  option_set(option_id::threads, threads_word);
  uci_send("Using %d thread(s)", option_int(option_id::threads));
  tt_clear();
  search_threads_setup();
  search_state_clear(session.go.search);
  nalimov_counters_reset();
  syzygy_counters_reset();
  // The limits are part of the state cleared above, so they are set after the clear.
  session.go.search.limits.depth_limited = true;
  session.go.search.limits.depth_limit = SPEED_DEPTH;
  // While this is set, the conditions let only "isready", "ponderhit", "quit", "stop" and "uci"
  // through from the input poll.
  session.benchmark_running = true;
  quiet_output = true;
  search_start(session.go.search, session.position, session.castling);
  // A "quit" put off during the benchmark is carried out here, before any result is reported.
  quit_if_requested();
  update_search_stats();
  quiet_output = false;
  session.benchmark_running = false;
  report_best_move();
  if (book_was_on) option_set(option_id::own_book, "true");
}

// Splits at runs of blanks; returns the number of words (at most max_words).
int split_words(char* text, char** words, int max_words) {
  int count = 0;
  char* p = text;
  while (*p != '\0' && count < max_words) {
    while (*p == ' ') *p++ = '\0';
    // Without this test, blanks at the end of the text would add an empty word.
    if (*p == '\0') break;
    words[count++] = p;
    while (*p != '\0' && *p != ' ') ++p;
  }
  return count;
}

}  // namespace

const char* version_text() {
  if constexpr (sizeof(void*) == 8) return "3.2.1 x64";
  return VERSION_BASE;
}

void engine_startup() {
  // Unbuffered output reaches an interface at once, even when it reads through a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  log_set_opener(file_open_regular_for_appending);
  random_seed(static_cast<unsigned>(std::time(nullptr)));
  std::printf("%s %s UCI by %s\n", ENGINE_NAME, version_text(), AUTHORS_CREDIT);
  options_init();
  tt_clear();  // no table yet: nothing to clear
  book_release();
  learn_clear();
  tb_init();
  syzygy_startup();
  session.ready = false;
  session.go = {};
  quiet_output = false;
  session.learning_explicit = false;
  search_state_clear(session.go.search);
  search_set_input_poll(process_pending_input);
  board_from_fen(session.position, START_FEN);
}

void engine_main() {
  engine_startup();
  for (;;) my_file_read_line();
}

void my_file_read_line() {
  const read_status status = stdin_read_line(session.input_line);
  if (status == read_status::end_of_input) {
    std::fflush(stdout);
    std::exit(0);
  }
  if (status == read_status::error) {
    fatal_error("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
  }
  log_line("< ", session.input_line);
  dispatch_line(session.input_line);
}

void dispatch_line(const char* line) {
  for (const command& c : commands) {
    if (!command_matches(c, line)) continue;
    if (c.allowed()) c.action(line);
    return;
  }
}

// Reading ends once a stop is requested. A "position" sent right after "stop" thus stays in the
// input for the main loop; read here, it would be dropped because the engine is not idle yet.
void process_pending_input() {
  while (!stop_request.load(std::memory_order_relaxed) && stdin_has_input()) my_file_read_line();
}

void engine_prepare() {
  if (session.ready) return;
  session.ready = true;
  if (option_bool(option_id::own_book)) book_load();
  // The value goes in unclamped because tt_alloc has its own rule: below the minimum it takes the
  // default size. The table must exist before learn_read, since tt_store does nothing without one.
  tt_alloc(option_int_unclamped(option_id::hash));
  if (option_bool(option_id::learning)) {
    learn_clear();
    learn_read(option_text(option_id::learn_file), tt_store);
  }
  eval_prepare();
  nalimov_prepare();
  syzygy_prepare(option_text(option_id::syzygy_path));
  // The split-point locks need no set-up.
  search_threads_setup();
}

void engine_quit() {
  // The helper threads are ended before the learn file is saved and the process exits.
  threads_exit();
  // Before preparation the table was never loaded: saving it would wipe the file.
  if (session.ready && option_bool(option_id::learning))
    learn_save(option_text(option_id::learn_file));
  std::fflush(stdout);
  std::exit(0);
}

// Called where a search has returned to its caller, so that engine_quit ends the threads when none
// is still in the tree.
void quit_if_requested() {
  if (session.go.quit_pending) engine_quit();
}

void parse_debug(const char* line) {
  constexpr int MAX_WORDS = 64;
  // A copy is needed because split_words writes into its text, and because a poll during the
  // benchmark reads new lines into session.input_line, where `line` may point. The static buffer
  // is not reused meanwhile: "debug" is refused during a search or benchmark.
  static char text[INPUT_BUFFER_SIZE];
  std::snprintf(text, sizeof text, "%s", line);
  char* words[MAX_WORDS];
  const int count = split_words(text, words, MAX_WORDS);
  for (int i = 1; i < count; ++i) {
    if (std::strcmp(words[i], "speed") == 0) {
      debug_speed(i + 1 < count ? words[i + 1] : nullptr);
      // Skips the thread count: in "debug speed 4 eval" the word after "4" is looked at next, so
      // the evaluation follows the benchmark.
      ++i;
    } else if (std::strcmp(words[i], "eval") == 0) {
      print_eval(session.position);
    }
  }
}

void print_eval(const board& b) {
  board_disp(b, option_bool(option_id::uci_chess960));
  if (in_check(b)) {
    uci_send("Board is in check!");
    return;
  }
  const int value = evaluate(b, 0);
  // Hundredths become units with a sign: a value of 137 prints as +1.37.
  uci_send("info string eval =      %+2.2f", value / 100.0);
}
