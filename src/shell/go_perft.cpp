/*
 * Runs the move-tree count on a copy of the session's board, then sends each root move's share and
 * the total.
 */
#include "shell/go_perft.h"

#include "board/move.h"
#include "board/perft.h"
#include "board/types.h"
#include "common/output.h"
#include "shell/position.h"
#include "shell/session.h"

void go_perft(int depth) {
  static perft_split split;
  static board b;
  b = session.position;
  unsigned long long total = 1;
  if (depth >= 1) {
    // A depth above MAX_DEPTH is cut to it; split pairs moves[i] with counts[i].
    total = perft_divide(b, depth < MAX_DEPTH ? depth : MAX_DEPTH, split);
    for (int i = 0; i < split.size; ++i) {
      char text[MOVE_TEXT_SIZE];
      move_text(split.moves[i], session.castling, text, sizeof text);
      uci_send("%s: %llu", text, split.counts[i]);
    }
  }
  uci_send("Nodes searched: %llu", total);
}
