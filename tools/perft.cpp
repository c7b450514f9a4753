// perft [--divide] DEPTH [FEN]: counts the leaf nodes of the legal move tree.
#include "board/perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "platform/clock.h"

namespace {

constexpr int MAX_PERFT_DEPTH = 32;

unsigned long long divide(board& b, int depth) {
  move_list root;
  generate_legal_moves(root, b);
  unsigned long long total = 0;
  for (int i = 0; i < root.size; ++i) {
    undo_info undo;
    make_move(b, root.moves[i], undo);
    const unsigned long long nodes = depth > 1 ? perft(b, depth - 1) : 1;
    unmake_move(b, root.moves[i], undo);
    char text[MOVE_TEXT_SIZE];
    move_text(root.moves[i], text, sizeof text);
    std::printf("%s: %llu\n", text, nodes);
    total += nodes;
  }
  return total;
}

int usage() {
  std::fprintf(stderr, "usage: perft [--divide] DEPTH [FEN]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  bool by_move = false;
  if (arg < argc && std::strcmp(argv[arg], "--divide") == 0) {
    by_move = true;
    ++arg;
  }
  if (arg >= argc) return usage();
  const int depth = std::atoi(argv[arg++]);
  if (depth < 0 || depth > MAX_PERFT_DEPTH) return usage();
  char fen[FEN_BUFFER_SIZE] = "";
  for (; arg < argc; ++arg) {
    if (fen[0] != '\0') std::strncat(fen, " ", sizeof fen - std::strlen(fen) - 1);
    std::strncat(fen, argv[arg], sizeof fen - std::strlen(fen) - 1);
  }

  board_static_init();
  static board b;
  board_from_fen(b, fen[0] == '\0' ? START_FEN : fen);

  const double start = tick_seconds();
  unsigned long long nodes = 1;
  if (depth > 0) nodes = by_move ? divide(b, depth) : perft(b, depth);
  const double elapsed = tick_seconds() - start;
  std::printf("nodes %llu time %.3f s nps %.0f\n", nodes, elapsed,
              elapsed > 0 ? static_cast<double>(nodes) / elapsed : 0.0);
  return 0;
}
