// fuzz_session: plays one command stream (standard input) against an engine the way an interface
// would, and aborts when the engine misbehaves, so that a fuzzer counts the stream as a crash.
//
//   fuzz_session [--engine PROGRAM] [--search-wait S] [--answer-wait S] [--bounded-wait S] < stream
//
// The stream is cut into the lines the engine reads (65535-byte pieces, a carriage return before
// the line feed dropped, text ending at a NUL byte). After a line that starts a search, the lines
// the engine acts on while searching ("stop", "ponderhit", "isready", "uci", "quit") and
// unknown ones follow at once; then the driver waits for "bestmove", sends "stop" after
// --search-wait (a search with a depth up to 5 or a move time up to 2 s must end by itself within
// --bounded-wait plus its move time), and judges the move against the position the engine shows
// with "debug eval". Faults: a signal (sanitizer reports abort), an exit status other than 0 or 1,
// no bestmove within --answer-wait of "stop", an iteration that reprints its lines without end, a
// bestmove without a search, an illegal bestmove or ponder move, no "readyok" at the end, and no
// exit after the end of input. Exit status 1 is the engine's fatal
// exit for bad input and ends the session without a fault.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "referee.h"

namespace {

constexpr std::size_t ENGINE_LINE_MAX = 65535;  // the engine's input line; longer ones split
constexpr long HASH_MB_LIMIT = 256;             // a bigger table only costs memory and time
constexpr int READ_CHUNK = 65536;
constexpr int EXIT_FATAL = 1;
constexpr int FEN_FIELDS = 6;
constexpr int FEN_RANK_SEPARATORS = 7;
constexpr long long SELF_ENDING_DEPTH = 5;
constexpr long long SELF_ENDING_MOVETIME_MS = 2000;
// Principal-variation lines one iteration may print: MultiPV lines times the window's re-searches
// stay far below it; a window that never settles reprints its lines without end.
constexpr int ITERATION_LINES_MAX = 20000;

struct settings {
  std::string engine = "build/vornak";
  double search_wait = 0.2;
  double answer_wait = 5.0;
  double ready_wait = 20.0;
  double bounded_wait = 10.0;
};

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void fault(const std::string& reason) {
  std::fprintf(stderr, "fuzz_session: FAULT: %s\n", reason.c_str());
  std::fflush(stderr);
  std::abort();
}

// The lines as the engine's reader delivers them.
std::vector<std::string> engine_lines(const std::string& stream) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < stream.size()) {
    std::size_t feed = stream.find('\n', start);
    const bool has_feed = feed != std::string::npos;
    if (!has_feed) feed = stream.size();
    std::string whole = stream.substr(start, feed - start);
    start = feed + 1;
    std::size_t piece_start = 0;
    for (;;) {
      const std::size_t left = whole.size() - piece_start;
      if (left >= ENGINE_LINE_MAX) {
        lines.push_back(whole.substr(piece_start, ENGINE_LINE_MAX));
        piece_start += ENGINE_LINE_MAX;
        if (left == ENGINE_LINE_MAX && !has_feed) break;
        continue;
      }
      std::string last = whole.substr(piece_start);
      if (!last.empty() && last.back() == '\r') last.pop_back();
      lines.push_back(last);
      break;
    }
  }
  return lines;
}

// What the engine's dispatcher sees: the text up to the first NUL byte.
std::string command_text(const std::string& line) { return line.substr(0, line.find('\0')); }

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool starts_search(const std::string& command) { return starts_with(command, "go "); }

// Commands that act only while no search runs: the batch sent into a search ends before them.
bool needs_idle_engine(const std::string& command) {
  return starts_with(command, "go ") || starts_with(command, "position ") ||
         starts_with(command, "setoption ") || starts_with(command, "debug ") ||
         command == "ucinewgame";
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Lines the driver leaves out: the speed benchmark (a long search "stop" does not end) and
// transposition tables beyond a few hundred megabytes.
bool left_out(const std::string& command) {
  if (starts_with(command, "debug ") && command.find("speed") != std::string::npos) return true;
  if (!starts_with(command, "setoption ")) return false;
  const std::string text = lower(command);
  if (text.find("hash") == std::string::npos) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    std::size_t j = i;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j - i > 4 || std::atol(text.substr(i, j - i).c_str()) > HASH_MB_LIMIT) return true;
    i = j;
  }
  return false;
}

class engine_child {
 public:
  explicit engine_child(const std::string& program) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) fault("pipe failed");
    pid_ = fork();
    if (pid_ < 0) fault("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // A fuzzer's fork-server descriptors must not reach the engine.
      for (int fd = 3; fd < 256; ++fd) close(fd);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    fcntl(to_, F_SETFL, fcntl(to_, F_GETFL) | O_NONBLOCK);
  }
  ~engine_child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Writes the line and a feed, reading output meanwhile; false when the engine stopped reading.
  bool send(const std::string& line) {
    if (to_ < 0) return false;
    const std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
      pollfd watch[2] = {{to_, POLLOUT, 0}, {from_, POLLIN, 0}};
      if (poll(watch, from_ >= 0 ? 2 : 1, 1000) < 0 && errno != EINTR) return false;
      if (watch[1].revents != 0 && from_ >= 0) pump();
      if (watch[0].revents & (POLLERR | POLLHUP)) return false;
      if ((watch[0].revents & POLLOUT) == 0) continue;
      const ssize_t n = write(to_, data.data() + done, data.size() - done);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void close_input() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }

  // Next output line within the timeout; false on timeout or end of output.
  bool read_line(std::string& line, double timeout) {
    const double deadline = now_seconds() + timeout;
    for (;;) {
      const std::size_t feed = output_.find('\n');
      if (feed != std::string::npos) {
        line = output_.substr(0, feed);
        output_.erase(0, feed + 1);
        return true;
      }
      if (from_ < 0) return false;
      const double left = deadline - now_seconds();
      if (left <= 0) return false;
      pollfd watch{from_, POLLIN, 0};
      const int ready = poll(&watch, 1, static_cast<int>(left * 1000.0) + 1);
      if (ready > 0) pump();
    }
  }

  bool output_ended() const { return from_ < 0 && output_.find('\n') == std::string::npos; }

  // Exit status (0..255), or -signal; faults when the engine does not exit within the timeout.
  int wait_exit(double timeout) {
    const double deadline = now_seconds() + timeout;
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        if (WIFSIGNALED(status)) return -WTERMSIG(status);
        return WEXITSTATUS(status);
      }
      if (now_seconds() > deadline) fault("the engine did not exit");
      std::string ignored;
      if (!read_line(ignored, 0.01)) usleep(1000);
    }
  }

 private:
  void pump() {
    char chunk[READ_CHUNK];
    const ssize_t got = read(from_, chunk, sizeof chunk);
    if (got > 0) {
      output_.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      close(from_);
      from_ = -1;
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string output_;
};

// The engine has gone: a fatal exit (status 1) or "quit" (status 0) ends the session cleanly.
[[noreturn]] void engine_gone(engine_child& engine) {
  const int status = engine.wait_exit(10.0);
  if (status == 0 || status == EXIT_FATAL) std::exit(0);
  fault(status < 0 ? "the engine died of signal " + std::to_string(-status)
                   : "the engine exited with status " + std::to_string(status));
}

bool looks_like_fen(const std::string& line) {
  int fields = 1, separators = 0;
  for (char c : line) {
    fields += c == ' ';
    separators += fields == 1 && c == '/';
  }
  return fields == FEN_FIELDS && separators == FEN_RANK_SEPARATORS;
}

// The engine writes moves in lower case; the referee would also take an upper-case promotion.
bool plays_legal(game_position& game, const std::string& text) {
  for (char c : text)
    if (std::isupper(static_cast<unsigned char>(c))) return false;
  return game_play(game, text);
}

// Asks the engine for its position and checks the bestmove line against it.
void judge_bestmove(engine_child& engine, const std::string& answer, const settings& s) {
  char words[3][64] = {};
  const int n = std::sscanf(answer.c_str(), "bestmove %63s ponder %63s", words[0], words[1]);
  if (n < 1) fault("malformed bestmove line: " + answer);
  if (!engine.send("debug eval")) engine_gone(engine);
  std::string line, fen;
  const double deadline = now_seconds() + s.answer_wait;
  while (fen.empty()) {
    if (!engine.read_line(line, deadline - now_seconds())) {
      if (engine.output_ended()) engine_gone(engine);
      fault("no position shown after \"debug eval\"");
    }
    if (starts_with(line, "bestmove")) fault("a second bestmove: " + line);
    if (looks_like_fen(line)) fen = line;
  }
  game_position game;
  game_start(game, fen);
  const std::string best = words[0];
  move_list legal;
  generate_legal_moves(legal, game.b);
  if (legal.size == 0) {
    if (best != "0000") fault("bestmove " + best + " without a legal move in " + fen);
    return;
  }
  if (!plays_legal(game, best)) fault("illegal bestmove " + best + " in " + fen);
  if (n == 2 && !plays_legal(game, words[1]))
    fault("illegal ponder move " + std::string(words[1]) + " after " + best + " in " + fen);
}

// How long a search may run before the driver stops it; a search with a small depth or move time
// must end by itself within that time (negative: it may be stopped after the search wait).
double own_end_wait(const std::string& command, const settings& s) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < command.size()) {
    const std::size_t end = command.find_first_of(" \t", start);
    const std::size_t stop = end == std::string::npos ? command.size() : end;
    if (stop > start) words.push_back(command.substr(start, stop - start));
    start = stop + 1;
  }
  long long depth = -1, movetime = -1;
  bool held = false;
  // Each keyword that takes an argument takes the next word, whatever it is ("go movestogo depth
  // 0" sets no depth), as the engine reads it.
  static const char* const with_argument[] = {"wtime", "btime", "winc", "binc",     "movestogo",
                                              "depth", "nodes", "mate", "movetime", "perft"};
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "searchmoves") break;  // every later word is a move
    if (w == "infinite" || w == "ponder") held = true;
    bool takes_argument = false;
    for (const char* k : with_argument) takes_argument = takes_argument || w == k;
    if (!takes_argument || i + 1 >= words.size()) continue;
    const long long v = std::strtoll(words[i + 1].c_str(), nullptr, 10);
    if (w == "depth") depth = v;
    if (w == "movetime") movetime = v;
    ++i;
  }
  if (held) return -1.0;
  if (depth >= 0 && depth <= SELF_ENDING_DEPTH) return s.bounded_wait;
  if (movetime >= 0 && movetime <= SELF_ENDING_MOVETIME_MS)
    return s.bounded_wait + static_cast<double>(movetime) / 1000.0;
  return -1.0;
}

// Waits for the bestmove of the running search, stopping it when it takes long.
void await_bestmove(engine_child& engine, const settings& s, const std::string& go,
                    double own_end) {
  std::string line;
  const bool must_end = own_end >= 0.0;
  double deadline = now_seconds() + (must_end ? own_end : s.search_wait);
  bool stopped = false;
  int iteration_lines = 0;
  for (;;) {
    if (engine.read_line(line, deadline - now_seconds())) {
      if (starts_with(line, "bestmove")) {
        judge_bestmove(engine, line, s);
        return;
      }
      int depth = 0, length = 0;
      const bool iteration_start =
          std::sscanf(line.c_str(), "info depth %d%n", &depth, &length) == 1 &&
          static_cast<std::size_t>(length) == line.size();
      if (iteration_start) iteration_lines = 0;
      if (starts_with(line, "info multipv ") && ++iteration_lines > ITERATION_LINES_MAX)
        fault("an iteration printed more than " + std::to_string(ITERATION_LINES_MAX) +
              " lines: " + go);
      continue;
    }
    if (engine.output_ended()) engine_gone(engine);
    if (must_end) fault("a search with a small depth or move time did not end by itself: " + go);
    if (stopped) fault("no bestmove within the answer wait after \"stop\"");
    if (!engine.send("stop")) engine_gone(engine);
    stopped = true;
    deadline = now_seconds() + s.answer_wait;
  }
}

// Reads what the engine printed since the last check; a bestmove outside a search is a fault.
void drain_idle_output(engine_child& engine) {
  std::string line;
  while (engine.read_line(line, 0.0)) {
    if (starts_with(line, "bestmove")) fault("bestmove without a search: " + line);
  }
}

void finish(engine_child& engine, const settings& s) {
  if (!engine.send("isready")) engine_gone(engine);
  std::string line;
  const double deadline = now_seconds() + s.ready_wait;
  for (;;) {
    if (!engine.read_line(line, deadline - now_seconds())) {
      if (engine.output_ended()) engine_gone(engine);
      fault("no readyok at the end of the session");
    }
    if (starts_with(line, "bestmove")) fault("bestmove without a search: " + line);
    if (line == "readyok") break;
  }
  engine.close_input();
  // The readyok may be the answer to an earlier "isready" of the stream, sent before a line that
  // ended the process through the fatal exit: that exit is no fault here either.
  const int status = engine.wait_exit(s.ready_wait);
  if (status != 0 && status != EXIT_FATAL)
    fault("exit status " + std::to_string(status) + " at the end of input");
}

bool parse_arguments(int argc, char** argv, settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (a == "--engine") {
      s.engine = value;
    } else if (a == "--search-wait") {
      s.search_wait = std::atof(value);
    } else if (a == "--answer-wait") {
      s.answer_wait = std::atof(value);
    } else if (a == "--bounded-wait") {
      s.bounded_wait = std::atof(value);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  settings s;
  if (!parse_arguments(argc, argv, s)) {
    std::fprintf(stderr,
                 "usage: fuzz_session [--engine PROGRAM] [--search-wait S] [--answer-wait S] "
                 "[--bounded-wait S] < stream\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::string stream((std::istreambuf_iterator<char>(std::cin)),
                           std::istreambuf_iterator<char>());
  std::vector<std::string> lines = engine_lines(stream);
  engine_child engine(s.engine);
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string command = command_text(lines[i]);
    if (left_out(command)) {
      ++i;
      continue;
    }
    if (!engine.send(lines[i])) engine_gone(engine);
    ++i;
    if (!starts_search(command)) {
      drain_idle_output(engine);
      continue;
    }
    while (i < lines.size() && !needs_idle_engine(command_text(lines[i]))) {
      if (!engine.send(lines[i])) engine_gone(engine);
      ++i;
    }
    await_bestmove(engine, s, command, own_end_wait(command, s));
  }
  finish(engine, s);
  return 0;
}
