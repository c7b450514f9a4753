// glaurung_games ENGINE_A ENGINE_B FIRST COUNT: plays games FIRST..FIRST+COUNT-1 between two UCI
// engines at 10 s + 0.1 s per move, refereed by our own board. Game g starts from opening g / 2
// (of a fixed list) with engine A White in even games. One result line per game on stdout.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attack.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "platform/clock.h"

namespace {

constexpr double BASE_SECONDS = 10.0;
constexpr double INCREMENT_SECONDS = 0.1;
constexpr double START_TIMEOUT = 10.0;
constexpr double MOVE_GRACE = 0.0;  // no time added to a clock: a flag fall is a loss
// Plies are counted from the end of the opening line, so the opening's own moves do not use up the
// limit.
constexpr int MAX_PLIES = 600;      // adjudicated a draw after this many plies
// The clock counts single moves of either side, so 100 stands for fifty moves by each.
constexpr int FIFTY_MOVE_CLOCK = 100;

// Short, common opening lines; each is played once with each colour.
const char* const OPENINGS[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4", "e2e4 c7c5 b1c3 b8c6 g2g3 g7g6",
    "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6", "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6", "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7", "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6", "g1f3 d7d5 g2g3 g8f6 f1g2 e7e6",
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5", "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6",
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6", "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6",
    "e2e4 e7e5 f2f4 e5f4 g1f3 g7g5", "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6",
    "d2d4 d7d5 c1f4 g8f6 e2e3 c7c5", "c2c4 c7c5 g1f3 g8f6 b1c3 b8c6",
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4", "d2d4 g8f6 g1f3 e7e6 c1g5 c7c5",
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4", "b2b3 e7e5 c1b2 b8c6 e2e3 g8f6",
    "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5",
};
constexpr int OPENING_COUNT = sizeof OPENINGS / sizeof OPENINGS[0];

// The driver's view of one child process: in is written to reach the engine's standard input, out
// is read for its standard output, and buffer holds bytes already read but not yet returned as
// lines.
struct engine {
  int pid = -1;
  int in = -1;
  int out = -1;
  std::string buffer;
};

bool start_engine(engine& e, const char* path) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
  const int pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 2);
    // The child gives up the parent's ends. Keeping the write end of its own input open would stop
    // it from ever seeing end of input there.
    close(to_child[1]);
    close(from_child[0]);
    execl(path, path, static_cast<char*>(nullptr));
    // Reached only when the program could not be started. The parent then sees the output end and
    // setup fails while waiting for "uciok".
    _exit(127);
  }
  close(to_child[0]);
  // With this copy of the write end closed, reading returns 0 once the engine has gone, instead of
  // waiting for the timeout.
  close(from_child[1]);
  e.pid = pid;
  e.in = to_child[1];
  e.out = from_child[0];
  return true;
}

void send(engine& e, const std::string& line) {
  const std::string text = line + "\n";
  // A failed write is not reported here; a dead engine shows up at the next read as end of output.
  if (write(e.in, text.data(), text.size()) < 0) return;
}

// Next line within the timeout; false on timeout or end of output.
bool read_line(engine& e, std::string& line, double timeout) {
  const double deadline = tick_seconds() + timeout;
  for (;;) {
    // Buffered text is searched before polling, because one read can bring several lines and the
    // rest would otherwise wait for new output.
    const std::size_t end = e.buffer.find('\n');
    if (end != std::string::npos) {
      line = e.buffer.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      e.buffer.erase(0, end + 1);
      return true;
    }
    const double left = deadline - tick_seconds();
    if (left <= 0) return false;
    pollfd p = {e.out, POLLIN, 0};
    // The cast rounds down, so the added millisecond keeps a remainder such as 0.4 ms from
    // becoming a zero timeout and a busy loop. A poll that times out returns to the deadline test
    // above.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(e.out, chunk, sizeof chunk);
    if (n <= 0) return false;
    e.buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

// Lines that do not start with the prefix are discarded. The timeout applies to each line anew, so
// an engine that keeps printing can take longer in total.
bool wait_for(engine& e, const char* prefix, double timeout, std::string* found = nullptr) {
  std::string line;
  while (read_line(e, line, timeout)) {
    if (line.compare(0, std::strlen(prefix), prefix) == 0) {
      if (found != nullptr) *found = line;
      return true;
    }
  }
  return false;
}

void stop_engine(engine& e) {
  send(e, "quit");
  close(e.in);
  // Allows 50 * 20 ms, about one second, for a voluntary exit before killing the process. Both
  // paths collect the child with waitpid, so no zombie is left behind.
  for (int i = 0; i < 50; ++i) {
    int status;
    if (waitpid(e.pid, &status, WNOHANG) == e.pid) {
      close(e.out);
      return;
    }
    usleep(20000);
  }
  kill(e.pid, SIGKILL);
  waitpid(e.pid, nullptr, 0);
  close(e.out);
}

bool setup_engine(engine& e, const char* path) {
  if (!start_engine(e, path)) return false;
  send(e, "uci");
  if (!wait_for(e, "uciok", START_TIMEOUT)) return false;
  // Both engines get the same settings: one thread, a 16 MB hash, no book and no pondering. The
  // final "readyok" shows that the options have been read.
  send(e, "setoption name Threads value 1");
  send(e, "setoption name OwnBook value false");
  send(e, "setoption name Hash value 16");
  send(e, "setoption name Ponder value false");
  send(e, "isready");
  return wait_for(e, "readyok", START_TIMEOUT);
}

bool insufficient_material(const board& b) {
  if (b.pawn_count[WHITE] + b.pawn_count[BLACK] > 0) return false;
  const int pieces = b.piece_count[WHITE] + b.piece_count[BLACK];
  // The counts include the kings, so two pieces are bare kings and three are the kings with one
  // extra man.
  if (pieces == 2) return true;
  if (pieces != 3) return false;
  for (colour c = WHITE; c <= BLACK; ++c) {
    for (int i = 1; b.piece_list[c][i] != 0; ++i) {
      const piece p = b.squares[b.piece_list[c][i]];
      // A piece with both the rook and bishop flags is not taken for a bishop, so only a lone
      // bishop or knight makes the draw.
      if ((p & (ROOK_FLAG | BISHOP_FLAG)) == BISHOP_FLAG || (p & KNIGHT_FLAG) != 0) return true;
    }
  }
  return false;
}

// Counts the current position plus earlier equal keys. Steps of two visit only positions with the
// same side to move, and the halfmove clock bounds the search because no position from before a
// capture or pawn move can recur. If the knights go out and back twice, the key matches 4 and 8
// plies back, which makes three.
bool threefold(const board& b) {
  int seen = 1;
  const int limit = b.halfmove_clock < b.key_count ? b.halfmove_clock : b.key_count;
  for (int i = 2; i <= limit; i += 2) {
    if (b.key_history[b.key_count - i] == b.key) ++seen;
  }
  return seen >= 3;
}

struct game_result {
  const char* score;  // from White's view
  std::string reason;
};

// Plays one game to its end. The engine array is indexed by colour, White first, and moves_text
// grows into the full move list that is both sent to the engines and printed with the result.
game_result play_game(engine* white_black[2], const char* opening, std::string& moves_text) {
  board b;
  board_from_fen(b, START_FEN);
  moves_text = opening;
  char copy[256];
  // strtok writes into its argument, so it works on a copy of the string literal.
  std::snprintf(copy, sizeof copy, "%s", opening);
  for (char* word = std::strtok(copy, " "); word != nullptr; word = std::strtok(nullptr, " ")) {
    // Opening moves are played without a legality check, so each line in the list must be legal
    // from the start position.
    const move m = move_parse(word, b);
    undo_info undo;
    make_move(b, m, undo);
  }
  double clock[2] = {BASE_SECONDS, BASE_SECONDS};
  for (int i = 0; i < 2; ++i) {
    send(*white_black[i], "ucinewgame");
    // Waiting for "readyok" lets the engine finish its new-game work before its clock starts to
    // run.
    send(*white_black[i], "isready");
    if (!wait_for(*white_black[i], "readyok", START_TIMEOUT))
      return {i == 0 ? "0-1" : "1-0", "no readyok"};
  }
  for (int ply = 0;; ++ply) {
    move_list legal;
    generate_legal_moves(legal, b);
    const colour us = b.side_to_move;
    // Mate and stalemate are tested before the draw rules, so a mating move that also brings the
    // halfmove clock to 100 still wins.
    if (legal.size == 0) {
      if (in_check(b)) return {us == WHITE ? "0-1" : "1-0", "checkmate"};
      return {"1/2-1/2", "stalemate"};
    }
    if (b.halfmove_clock >= FIFTY_MOVE_CLOCK) return {"1/2-1/2", "fifty moves"};
    if (threefold(b)) return {"1/2-1/2", "repetition"};
    if (insufficient_material(b)) return {"1/2-1/2", "insufficient material"};
    if (ply >= MAX_PLIES) return {"1/2-1/2", "move limit"};
    engine& e = *white_black[us];
    char go[160];
    std::snprintf(go, sizeof go, "go wtime %.0f btime %.0f winc %.0f binc %.0f", clock[0] * 1000,
                  clock[1] * 1000, INCREMENT_SECONDS * 1000, INCREMENT_SECONDS * 1000);
    // The position is sent before the clock is read, so only the time from "go" to "bestmove" is
    // charged.
    send(e, "position startpos moves " + moves_text);
    const double start = tick_seconds();
    send(e, go);
    std::string line;
    // Waiting five seconds past the remaining time separates a late answer from none: with 2.0 s
    // left, a reply after 3.5 s is a loss on time, while silence is reported as a crash or hang.
    const bool answered = wait_for(e, "bestmove", clock[us] + 5.0, &line);
    const double used = tick_seconds() - start;
    clock[us] -= used;
    if (!answered) return {us == WHITE ? "0-1" : "1-0", "no bestmove (crash or hang)"};
    if (clock[us] + MOVE_GRACE < 0) return {us == WHITE ? "0-1" : "1-0", "loss on time"};
    // The increment comes after the flag test, so it cannot rescue a clock that has already run
    // out.
    clock[us] += INCREMENT_SECONDS;
    char text[16] = "";
    // Only the first word is taken, which leaves out a ponder move. Text stays empty when the line
    // holds no move.
    std::sscanf(line.c_str(), "bestmove %15s", text);
    const move m = move_parse(text, b);
    if (m == MOVE_NONE || !move_in_list(legal, m))
      return {us == WHITE ? "0-1" : "1-0", std::string("illegal move ") + text};
    undo_info undo;
    make_move(b, m, undo);
    moves_text += std::string(" ") + text;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: glaurung_games ENGINE_A ENGINE_B FIRST COUNT\n");
    return 2;
  }
  // Without this, writing to an engine that has exited would end the driver instead of losing that
  // engine the game.
  signal(SIGPIPE, SIG_IGN);
  board_static_init();
  const int first = std::atoi(argv[3]);
  const int count = std::atoi(argv[4]);
  for (int g = first; g < first + count; ++g) {
    // Each game runs in two fresh processes, so nothing an engine learned carries over to the
    // next.
    engine a, b;
    if (!setup_engine(a, argv[1]) || !setup_engine(b, argv[2])) {
      std::printf("game %d setup failed\n", g);
      return 1;
    }
    const bool a_white = g % 2 == 0;
    engine* sides[2] = {a_white ? &a : &b, a_white ? &b : &a};
    std::string moves;
    // Games 6 and 7 both use opening 3 with colours exchanged. After 25 openings, at game 50, the
    // list starts again.
    const game_result r = play_game(sides, OPENINGS[(g / 2) % OPENING_COUNT], moves);
    std::printf("game %d white %s result %s reason %s moves %s\n", g, a_white ? "A" : "B", r.score,
                r.reason.c_str(), moves.c_str());
    // Flushing after each game makes its result visible at once, even when the output goes to a
    // file.
    std::fflush(stdout);
    stop_engine(a);
    stop_engine(b);
  }
  return 0;
}
