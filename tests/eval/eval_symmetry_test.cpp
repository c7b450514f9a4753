// Colour symmetry: exchanging colours and mirroring ranks leaves the side to move's score alone.
//
// One rule is not colour-symmetric by construction: the king-attack path table keeps, per attacker
// kind and king delta, only the first two offsets in a fixed step order (downward steps first).
// A position whose flipped score differs must therefore show such an attacker, and with king
// safety switched off every position must be exactly symmetric.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/caches.h"
#include "eval/evaluate.h"
#include "eval/king_safety.h"
#include "eval_fixture.h"

namespace {

constexpr int PLIES_PER_GAME = 100;
constexpr int GAMES_PER_ROOT = 6;

class EvalSymmetryTest : public EvalFixture {
 protected:
  // Positions of a perft tree to the given depth, at most `limit` per root.
  static void collect_tree(board& b, int depth, std::vector<std::string>& out, std::size_t limit) {
    if (out.size() >= limit) return;
    out.push_back(fen_of(b));
    if (depth == 0) return;
    move_list list;
    generate_legal_moves(list, b);
    for (int i = 0; i < list.size && out.size() < limit; i += 1 + i % 3) {
      undo_info undo;
      make_move(b, list.moves[i], undo);
      collect_tree(b, depth - 1, out, limit);
      unmake_move(b, list.moves[i], undo);
    }
  }

  // Positions along reproducible random games: unbalanced material and advanced pawns.
  static void collect_games(const char* root, unsigned& seed, std::vector<std::string>& out) {
    for (int game = 0; game < GAMES_PER_ROOT; ++game) {
      board b = from_fen(root);
      for (int ply = 0; ply < PLIES_PER_GAME; ++ply) {
        move_list list;
        generate_legal_moves(list, b);
        if (list.size == 0) break;
        seed = seed * 1103515245u + 12345u;
        undo_info undo;
        make_move(b, list.moves[(seed >> 8) % static_cast<unsigned>(list.size)], undo);
        out.push_back(fen_of(b));
      }
    }
  }

  static std::string fen_of(const board& b) {
    char fen[FEN_BUFFER_SIZE];
    board_write_fen(b, fen);
    return fen;
  }

  // Offset with its rank part mirrored (a1 side up).
  static int mirror_offset(int offset) {
    const int dr = (offset + 8 + 16 * 8) / 16 - 8;
    const int df = offset - 16 * dr;
    return -16 * dr + df;
  }

  static int zone_kind_of(piece p) {
    if (p & KNIGHT_FLAG) return 0;
    if ((p & QUEEN_FLAGS) == QUEEN_FLAGS) return 3;
    return (p & ROOK_FLAG) ? 2 : 1;
  }

  // Some attacker's path list is not the mirror image of its counterpart's in the flipped board.
  static bool has_asymmetric_path(const board& b) {
    for (colour c = WHITE; c <= BLACK; ++c) {
      const square king = b.piece_list[1 - c][0];
      for (const int* p = b.piece_list[c] + 1; *p != 0; ++p) {
        const int kind = zone_kind_of(b.squares[*p]);
        const int* list = king_approach[kind][king - *p + DELTA_OFFSET].data();
        const int mirrored_delta = (king ^ 0xF0) - (*p ^ 0xF0);
        const int* other = king_approach[kind][mirrored_delta + DELTA_OFFSET].data();
        for (int i = 0; i < APPROACH_SLOTS; ++i) {
          const int expected = list[i] == 0 ? 0 : mirror_offset(list[i]);
          if (other[i] != expected) return true;
        }
      }
    }
    return false;
  }

  static std::vector<std::string> positions() {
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
    std::vector<std::string> out;
    unsigned seed = 12345;
    for (const char* root : roots) {
      board b = from_fen(root);
      std::vector<std::string> tree;
      collect_tree(b, 2, tree, 40);
      out.insert(out.end(), tree.begin(), tree.end());
      collect_games(root, seed, out);
    }
    return out;
  }

  static bool symmetric(const std::string& fen) {
    const board b = from_fen(fen);
    const board f = from_fen(flip_fen(fen));
    eval_caches_clear();
    const int v = evaluate(b, 0);
    eval_caches_clear();
    return evaluate(f, 0) == v && evaluate_full(f, 0) == -evaluate_full(b, 0);
  }
};

TEST_F(EvalSymmetryTest, FlippedPositionsScoreTheSameForTheSideToMove) {
  const std::vector<std::string> all = positions();
  ASSERT_GE(all.size(), 1000u);
  int exact = 0, explained = 0;
  for (const std::string& fen : all) {
    if (symmetric(fen)) {
      ++exact;
      continue;
    }
    EXPECT_TRUE(has_asymmetric_path(from_fen(fen)))
        << "asymmetric without an asymmetric attack path: " << fen << "  vs  " << flip_fen(fen);
    ++explained;
  }
  RecordProperty("positions", static_cast<int>(all.size()));
  RecordProperty("exact", exact);
  RecordProperty("path_asymmetric", explained);
  EXPECT_GE(exact, static_cast<int>(all.size()) * 9 / 10);
}

TEST_F(EvalSymmetryTest, WithoutKingSafetyEveryPositionIsSymmetric) {
  option_set_text("King Safety", "0");
  set_term_weight(0, TERM_KING);
  pst_build();
  for (const std::string& fen : positions())
    EXPECT_TRUE(symmetric(fen)) << fen << "  vs  " << flip_fen(fen);
}

}  // namespace
