// Colour symmetry: exchanging colours and mirroring ranks leaves the side to move's score alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "eval_fixture.h"

namespace {

class EvalSymmetryTest : public EvalFixture {
 protected:
  // Positions of a perft tree to the given depth, at most `limit` per root.
  static void collect(board& b, int depth, std::vector<std::string>& out, std::size_t limit) {
    if (out.size() >= limit) return;
    char fen[FEN_BUFFER_SIZE];
    board_write_fen(b, fen);
    out.emplace_back(fen);
    if (depth == 0) return;
    move_list list;
    generate_legal_moves(list, b);
    for (int i = 0; i < list.size && out.size() < limit; i += 1 + i % 3) {
      undo_info undo;
      make_move(b, list.moves[i], undo);
      collect(b, depth - 1, out, limit);
      unmake_move(b, list.moves[i], undo);
    }
  }
};

TEST_F(EvalSymmetryTest, FlippedPositionsScoreTheSameForTheSideToMove) {
  const char* roots[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "8/8/1k6/8/2pP4/8/5BK1/8 b - d3 0 1",
      "8/5k2/8/8/8/8/1P6/4K3 w - - 0 1",
      "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1",
      "2k5/8/2P5/8/8/4K3/8/R6r w - - 0 1",
      "4k3/1p1b4/8/8/8/8/P1P1P3/2B1K3 w - - 0 1",
  };
  std::vector<std::string> positions;
  for (const char* root : roots) {
    board b = from_fen(root);
    std::vector<std::string> tree;
    collect(b, 2, tree, 40);
    positions.insert(positions.end(), tree.begin(), tree.end());
  }
  ASSERT_GE(positions.size(), 300u);
  int checked = 0;
  for (const std::string& fen : positions) {
    const board b = from_fen(fen);
    const board f = from_fen(flip_fen(fen));
    eval_caches_clear();
    const int v = evaluate(b, 0);
    eval_caches_clear();
    EXPECT_EQ(evaluate(f, 0), v) << fen << "  vs  " << flip_fen(fen);
    EXPECT_EQ(evaluate_full(f, 0), -evaluate_full(b, 0)) << fen;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(positions.size()));
}

}  // namespace
