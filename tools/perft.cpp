// perft [--chess960] [--divide] DEPTH [FEN]: counts the leaf nodes of the legal move tree.
#include "board/perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/move.h"
#include "board/movegen.h"
#include "fen_check.h"
#include "platform/clock.h"

namespace {

// Reads the flags, a depth and an optional FEN, sets up one board and prints the leaf count with
// time and speed. Bad input goes to usage_error, which exits with status 2, so the code after each
// check can rely on the values. Flags must come before the depth, since everything after it is
// joined into the FEN.
constexpr int MAX_PERFT_DEPTH = 32;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: perft [--chess960] [--divide] DEPTH [FEN]\n"
    "Counts the leaves of the legal move tree DEPTH plies (0-32) below FEN (default the start\n"
    "position); --divide also prints each root move's count. Castling rights may name the rooks\n"
    "by file (Shredder-FEN, \"HAha\"); --chess960 reads KQkq as X-FEN (the outermost rook on\n"
    "that side of the king) and writes castling as the king taking its rook (e1h1).\n"
    "Exit status: 0 done, 2 bad arguments.\n";

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "perft: %s\n%s", message.c_str(), USAGE);
  std::exit(EXIT_USAGE);
}

int read_depth(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // An empty argument also leaves end on a terminator, hence the first test; "12x" stops at the x.
  // On overflow strtol returns an extreme value, which the range test rejects.
  if (*text == '\0' || *end != '\0' || value < 0 || value > MAX_PERFT_DEPTH) {
    usage_error("DEPTH needs a whole number from 0 to " + std::to_string(MAX_PERFT_DEPTH) +
                ", not '" + text + "'");
  }
  return static_cast<int>(value);
}

unsigned long long divide(board& b, int depth, bool chess960) {
  static perft_split split;
  const unsigned long long total = perft_divide(b, depth, split);
  for (int i = 0; i < split.size; ++i) {
    char text[MOVE_TEXT_SIZE];
    // The text is made from b after the count, so b must be back at the root position by then.
    move_text_on(split.moves[i], b, chess960, text, sizeof text);
    std::printf("%s: %llu\n", text, split.counts[i]);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && (std::strcmp(argv[arg], "--help") == 0 || std::strcmp(argv[arg], "-h") == 0)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  bool by_move = false, chess960 = false;
  // A single dash ends the loop, so "-1" reaches read_depth and fails its range test.
  for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
    if (std::strcmp(argv[arg], "--divide") == 0) {
      by_move = true;
    } else if (std::strcmp(argv[arg], "--chess960") == 0) {
      chess960 = true;
    } else {
      usage_error(std::string("unknown flag '") + argv[arg] + "'");
    }
  }
  if (arg >= argc) usage_error("DEPTH is missing");
  const int depth = read_depth(argv[arg++]);
  std::string fen;
  // An unquoted FEN arrives as several arguments; single spaces rejoin them.
  for (; arg < argc; ++arg) {
    if (!fen.empty()) fen += ' ';
    fen += argv[arg];
  }
  if (fen.empty()) fen = START_FEN;
  std::string reason;
  if (!fen_is_valid(fen, reason, chess960)) usage_error("bad FEN '" + fen + "': " + reason);
  fen = fen_complete(fen);
  // Measured after completion, on the text the board is set up from.
  if (fen.size() >= FEN_BUFFER_SIZE) usage_error("the FEN is too long");

  static board b;
  board_from_fen(b, fen.c_str(), chess960);

  const double start = tick_seconds();
  // At depth 0 the root is the only leaf, so the count stays 1 and --divide lists no moves.
  unsigned long long nodes = 1;
  if (depth > 0) nodes = by_move ? divide(b, depth, chess960) : perft(b, depth);
  const double elapsed = tick_seconds() - start;
  std::printf("nodes %llu time %.3f s nps %.0f\n", nodes, elapsed,
              elapsed > 0 ? static_cast<double>(nodes) / elapsed : 0.0);
  return 0;
}
