#include "board/see.h"

#include <gtest/gtest.h>

#include "board/board_test_util.h"
#include "board/makemove.h"
#include "board/move.h"

using namespace board_test;

TEST(StaticExchange, PieceValues) {
  struct {
    piece p;
    int value;
  } cases[] = {{WHITE_PAWN, 100},
               {BLACK_PAWN, 100},
               {WHITE_KNIGHT, 325},
               {BLACK_BISHOP, 330},
               {WHITE_ROOK, 520},
               {BLACK_QUEEN, 1040},
               {WHITE_KING, 10000},
               {EMPTY, 0},
               {EDGE, 0},
               {3, -1},
               {255, -1}};
  for (const auto& c : cases) EXPECT_EQ(piece_value[c.p], c.value) << c.p;
}

TEST(StaticExchange, ExpectedGainsOfExchanges) {
  struct {
    const char* fen;
    const char* move;
    int expected;
  } cases[] = {
      {"4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 100 - 520},        // pawn recaptures
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 325},               // undefended knight
      {"4k3/8/1b6/8/3p4/8/4N3/3RK3 w - - 0 1", "e2d4", 100},            // bishop won back
      {"4k3/8/2p5/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100 - 420},      // rear rook x-rays in
      {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1d2", 100 - 10000},       // king into defence
      {"4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -325},              // quiet, attacked
      {"4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1h3", 0},                 // quiet, safe
      {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8q", 940},                 // safe promotion
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 520 + 940 - 1040},  // king retakes queen
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},               // en passant
      {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},             // rook x-rays through d5
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},
      {"4k3/8/4p3/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},  // pawn for pawn
      {"4k3/8/4p3/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 1040 - 100},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    const move m = move_parse(c.move, *b);  // pseudo-legal moves, not necessarily legal
    EXPECT_EQ(static_exchange(m, *b), c.expected) << c.fen << " " << c.move;
  }
}

TEST(StaticExchange, CapturePredicatesForOrdering) {
  struct {
    const char* fen;
    const char* move;
    bool winning;
    int order;
    bool capture_or_promotion;
  } cases[] = {
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, 29, true},   // pawn takes queen
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false, 1, true},  // queen takes pawn
      {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", true, 1, true},     // ... undefended
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, 5, true},    // en passant
      {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8q", true, -1, true},
      {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8r", false, -2, true},
      {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8b", false, -3, true},
      {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8n", false, -4, true},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", true, 6 * 3 - 0 + 5, true},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", false, 18 + 5, true},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", true, 0, false},     // quiet, safe
      {"4k3/8/8/1p6/8/8/8/R3K3 w - - 0 1", "a1a4", false, 0, false},  // quiet, attacked
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    const move m = find_move(*b, c.move);
    EXPECT_EQ(capture_is_winning(m, *b), c.winning) << c.fen << " " << c.move;
    if (move_is_capture_or_promotion(m, *b)) {
      EXPECT_EQ(capture_order_value(m, *b), c.order) << c.fen << " " << c.move;
    }
    EXPECT_EQ(move_is_capture_or_promotion(m, *b), c.capture_or_promotion) << c.move;
  }
}

// The sign test stops at the first recapture when that already loses; it must agree with the full
// exchange on every move, next to the promotion ranks, through x-rays and with the king in it, and
// in the positions one move on from each.
TEST(StaticExchange, LossTestAgreesWithTheFullExchange) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
      "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
      "3r1rk1/p4ppp/1pn1pn2/q1p5/2P5/P1BP1NP1/4PPBP/R2Q1RK1 w - - 0 15",
      "1r1q1rk1/2P1P3/8/3p4/2Q1R3/8/1p3ppp/R1B3K1 w - - 0 1",  // captures onto the last ranks
      "3r2k1/1b1r1p2/8/3p4/2BQ4/2N5/1B1R4/3R2K1 w - - 0 1",    // batteries on d5
      "2n1k3/1P1b4/8/8/8/8/8/2Q1K3 w - - 0 1",  // the queen is won back by a promotion
      "4k3/8/2p5/3p4/4K3/8/8/8 w - - 0 1",      // king among the recapturers
  };
  undo_info undo;
  for (const char* fen : fens) {
    auto b = from_fen(fen);
    auto list = new_list(), replies = new_list();
    generate_moves(*list, *b);
    for (int i = 0; i < list->size; ++i) {
      const move m = list->moves[i];
      EXPECT_EQ(exchange_loses(m, *b), static_exchange(m, *b) < 0) << fen << " " << text_of(m);
      make_move(*b, m, undo);
      generate_moves(*replies, *b);
      for (int j = 0; j < replies->size; ++j) {
        const move r = replies->moves[j];
        EXPECT_EQ(exchange_loses(r, *b), static_exchange(r, *b) < 0)
            << fen << " " << text_of(m) << " " << text_of(r);
      }
      unmake_move(*b, m, undo);
    }
  }
}
