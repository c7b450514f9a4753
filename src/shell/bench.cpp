/*
 * Searches a fixed list of positions to one depth and prints node counts and speed. bench_run
 * switches off input polling and the book, then bench_search feeds each position through
 * dispatch_line as a new game, a position and a "go depth" line. The results come back through
 * shared state: total_nodes() and the first line of session.go.search, read before the next search
 * starts. engine_startup has to run first, because it installs the input poll and initialises the
 * options that bench_run changes.
 */
#include "shell/bench.h"

#include <cstdio>

#include "board/move.h"
#include "common/options.h"
#include "common/output.h"
#include "platform/clock.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/stats.h"
#include "shell/engine.h"
#include "shell/go.h"
#include "shell/session.h"

namespace {

// The node total depends on this list, so adding, removing or editing a position gives a new
// signature.
constexpr const char* const POSITIONS[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    // Middlegames.
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p4ppp/1pn1pn2/q1p5/2P5/P1BP1NP1/4PPBP/R2Q1RK1 w - - 0 15",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7",
    // Endgames.
    "8/8/4k3/8/2p5/8/2K5/8 w - - 0 1",
    "8/5k2/8/3K4/4P3/8/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/1p3k2/p1p2p2/P1P2P2/1P3K2/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1",
    "6k1/p4p1p/1p4p1/8/8/1P4P1/P4P1P/6K1 w - - 0 1",
    "3r2k1/5ppp/8/8/8/8/5PPP/2R3K1 b - - 0 1",
    "8/8/8/4k3/8/8/3QK3/8 w - - 0 1",
    "8/8/8/8/5k2/8/2B1K3/5N2 w - - 0 1",
    "8/1k6/8/2R5/8/8/5r2/1K6 w - - 0 1",
    "2r3k1/5pp1/7p/8/3N4/8/5PPP/3R2K1 w - - 0 1",
    "8/pp3k2/2p5/5P2/6K1/8/PP6/8 w - - 0 1",
    "r5k1/5ppp/1p6/p1p5/2P5/1P4P1/P4P1P/3R2K1 w - - 0 1",
    "5k2/8/4PK2/8/8/8/8/8 w - - 0 1",
    "8/8/3k4/3b4/8/2K5/3P4/8 w - - 0 1",
    "8/6k1/6p1/8/5PK1/8/8/8 w - - 0 1",
};

constexpr int COMMAND_SIZE = 256;

// One bench search through the command dispatcher, exactly as the UCI commands would run it, with
// its lines kept off the output; returns the wall-clock seconds it took.
double bench_search(const char* fen, int depth) {
  char command[COMMAND_SIZE];
  quiet_output = true;
  // For the first position the engine is not prepared yet, so this line is dropped; the "position"
  // line then prepares it, which allocates and clears the table.
  dispatch_line("ucinewgame");
  std::snprintf(command, sizeof command, "position fen %s", fen);
  dispatch_line(command);
  std::snprintf(command, sizeof command, "go depth %d", depth);
  // The clock starts after the position is set, so the table allocation of the first round does
  // not count as search time.
  const double start = tick_seconds();
  dispatch_line(command);
  const double seconds = tick_seconds() - start;
  // Output has to be on again before the return, or the caller's result lines would be lost too.
  quiet_output = false;
  return seconds;
}

}  // namespace

std::span<const char* const> bench_positions() { return POSITIONS; }

int bench_default_depth() { return VORNAK_BENCH_DEPTH; }

void bench_run(int depth) {
  // No commands are read: standard input may be a terminal, closed or at its end.
  search_set_input_poll(nullptr);
  option_set(option_id::own_book, "false");  // a book move would skip the search
  const int count = static_cast<int>(bench_positions().size());
  long long total = 0;
  double seconds = 0.0;
  for (int i = 0; i < count; ++i) {
    const char* fen = bench_positions()[i];
    seconds += bench_search(fen, depth);
    const long long nodes = static_cast<long long>(total_nodes());
    total += nodes;
    char best[MOVE_TEXT_SIZE] = "0000";
    if (session.go.search.lines[0].move != MOVE_NONE) {
      move_text(static_cast<move>(session.go.search.lines[0].move), NOTATION_STANDARD, best,
                sizeof best);
    }
    uci_send("Position %2d/%d: %12lld nodes  bestmove %-5s  %s", i + 1, count, nodes, best, fen);
  }
  uci_send("Nodes searched: %lld", total);
  // A total time of 0 gives 0 rather than a division by zero; 3000000 nodes in 1.5 seconds give
  // 2000000.
  uci_send("Nodes/second: %.0f", seconds > 0.0 ? static_cast<double>(total) / seconds : 0.0);
}
