/*
 * Supplies the evaluation tests with positions and with pawn attack sets. Each root is walked
 * several times by random legal moves, and the board is written out as FEN at the start and after
 * every move, so the list holds at most 8 * 6 * 15 = 720 texts, with the roots repeated. One
 * generator runs through all the walks, so changing a root or a length also changes the walks
 * after it. The list is built on the first request and then shared by reference.
 */
#include "term_support.h"

#include <memory>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace term_support {
namespace {

constexpr const char* ROOTS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/pp3ppp/8/2P5/8/8/PP3PPP/4K3 w - - 0 1",
    "2r3k1/5ppp/8/3P4/8/8/5PPP/3R2K1 b - - 0 1",
};
constexpr int WALKS_PER_ROOT = 6;
constexpr int WALK_LENGTH = 14;

// A small linear congruential generator: the walk must be the same on every run.
struct walk_random {
  unsigned state;
  // n must not be zero. The result uses the upper bits, since the low bits of such a generator
  // repeat after short periods.
  unsigned next(unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  }
};

std::string fen_of(const board& b) {
  char text[FEN_BUFFER_SIZE];
  board_write_fen(b, text);
  return text;
}

std::vector<std::string> build() {
  std::vector<std::string> out;
  walk_random rng{2026};
  auto b = std::make_unique<board>();
  auto list = std::make_unique<move_list>();
  for (const char* root : ROOTS) {
    for (int walk = 0; walk < WALKS_PER_ROOT; ++walk) {
      board_from_fen(*b, root);
      out.push_back(fen_of(*b));
      for (int ply = 0; ply < WALK_LENGTH; ++ply) {
        generate_legal_moves(*list, *b);
        // Mate or stalemate ends the walk early; drawing from an empty list would divide by zero.
        if (list->size == 0) break;
        undo_info undo;
        make_move(*b, list->moves[rng.next(static_cast<unsigned>(list->size))], undo);
        out.push_back(fen_of(*b));
      }
    }
  }
  return out;
}

}  // namespace

pawn_attack_sets pawn_attacks_of(const board& b) {
  const std::uint64_t w = b.pawn_bits[WHITE];
  const std::uint64_t k = b.pawn_bits[BLACK];
  pawn_attack_sets s;
  // The masks stop pawns wrapping round the board edge: e4 (28) attacks f5 (37) and d5 (35), but
  // h4 (31) shifted by 9 would land on a6 (40).
  s.by[WHITE] = ((w & 0xFFFF7F7F7F7F7F7FULL) << 9) | ((w & 0x00FEFEFEFEFEFEFEULL) << 7);
  s.by[BLACK] = ((k >> 9) & 0x007F7F7F7F7F7F7FULL) | ((k & 0x7F7F7F7F7F7F7F00ULL) >> 7);
  return s;
}

const std::vector<std::string>& walk_positions() {
  static const std::vector<std::string> positions = build();
  return positions;
}

}  // namespace term_support
