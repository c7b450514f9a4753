/*
 * Walks the legal move tree depth first on one shared board, pairing each make_move with an
 * unmake_move that uses the same undo record.
 */
#include "board/perft.h"

#include "board/makemove.h"
#include "board/movegen.h"

unsigned long long perft(board& b, int depth) {
  move_list list;
  generate_legal_moves(list, b);
  // Only depth 1 stops here; a depth of 0 would recurse past it.
  if (depth == 1) return static_cast<unsigned long long>(list.size);
  unsigned long long nodes = 0;
  for (int i = 0; i < list.size; ++i) {
    undo_info undo;
    make_move(b, list.moves[i], undo);
    nodes += perft(b, depth - 1);
    unmake_move(b, list.moves[i], undo);
  }
  return nodes;
}

unsigned long long perft_divide(board& b, int depth, perft_split& split) {
  move_list list;
  generate_legal_moves(list, b);
  split.size = list.size;
  unsigned long long total = 0;
  for (int i = 0; i < list.size; ++i) {
    // At depth 1 the root move is itself the leaf, so perft is not called with depth 0.
    unsigned long long nodes = 1;
    if (depth > 1) {
      undo_info undo;
      make_move(b, list.moves[i], undo);
      nodes = perft(b, depth - 1);
      unmake_move(b, list.moves[i], undo);
    }
    split.moves[i] = list.moves[i];
    split.counts[i] = nodes;
    total += nodes;
  }
  return total;
}
