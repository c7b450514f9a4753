// Perft counts at shallow depths, and properties checked at every node of shallow trees.
#include "board/perft.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board_test_util.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/psq.h"

using namespace board_test;

namespace {

// The tool test further down passes this string to the perft program and expects 48 root moves and
// 2039 nodes at depth two, so changing it means changing those literals as well as its row in the
// reference counts.
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const ENDGAME = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
// White starts in check here: the b6 bishop sees g1 through c5, d4, e3 and f2. That leaves just 6
// legal moves at depth one and puts the evasion checks to work at the root.
const char* const PROMOTIONS = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const char* const BUGGY = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
const char* const QUIET =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// Sorting lets two generators be compared whatever order they emit moves in. Duplicates are kept,
// so a move generated twice still makes the lists differ.
std::vector<move> sorted_moves(const move_list& list) {
  std::vector<move> v(list.moves, list.moves + list.size);
  std::sort(v.begin(), v.end());
  return v;
}

// Plays the move, asks whether the given side's king is attacked, and takes the move back. The
// king's square is read after the move, so king moves and castles need no special case. With the
// mover's own side the answer is legality; with the other side it is whether the move gives check.
bool king_attacked_after(board& b, move m, colour king_side) {
  undo_info undo;
  make_move(b, m, undo);
  const bool attacked = square_attacked(b, b.piece_list[king_side][0], king_side ^ 1);
  unmake_move(b, m, undo);
  return attacked;
}

// The board before a move and after its unmake: equal except history slots past key_count.
bool same_board(const board& a, const board& b) {
  // The raw comparison stops where key_history begins, so a board field declared after that array
  // would go unnoticed. Fields before it must come back byte for byte, not merely equivalent.
  if (std::memcmp(&a, &b, offsetof(board, key_history)) != 0) return false;
  return std::memcmp(a.key_history, b.key_history, sizeof(hash_key) * a.key_count) == 0;
}

// Compares the specialised generators and predicates at a node with plain answers derived from
// generate_moves and king_attacked_after. The counters let a test confirm that its trees reached
// checks, quiet checks and castling checks, since a comparison of empty lists would pass without
// proving anything.
struct node_checker {
  int nodes = 0;
  int checked_nodes = 0;
  int quiet_check_moves = 0;
  int castle_check_moves = 0;
  // Off by default because it tries 65536 move values at each node checked.
  bool check_every_move_value = false;

  void check_node(board& b) {
    ++nodes;
    const std::string fen = fen_of(b);
    ASSERT_EQ(rebuild_mismatch(b), "") << fen;
    const colour me = b.side_to_move;
    auto all = new_list();
    generate_moves(*all, b);

    // Stage generators together give exactly the pseudo-legal moves.
    auto staged = new_list();
    // With true this stage also emits promotions by a plain push, such as a7a8q, which
    // generate_quiet_moves leaves out; with false they would be missing from the union. The stages
    // append to one list, so an overlap between two of them shows up as a duplicate.
    generate_captures(*staged, b, true);
    generate_en_passant(*staged, b);
    generate_quiet_moves(*staged, b);
    generate_castles(*staged, b);
    ASSERT_EQ(sorted_moves(*staged), sorted_moves(*all)) << fen;

    // The capture stage keeps the full generator's order (search results depend on it).
    auto captures = new_list();
    generate_captures(*captures, b, false);
    // An en passant capture lands on an empty square, so the occupied-target test leaves it out,
    // just as the capture stage leaves it to generate_en_passant. This comparison is unsorted on
    // purpose: order counts as well as content.
    std::vector<move> full_order;
    for (int i = 0; i < all->size; ++i) {
      const move m = all->moves[i];
      // A Chess960 castle may go to its own rook's square: it captures nothing.
      if (b.squares[move_to(m)] != EMPTY && !move_is_castle(m)) full_order.push_back(m);
    }
    ASSERT_EQ(std::vector<move>(captures->moves, captures->moves + captures->size), full_order)
        << fen;

    // Legal moves: generate_legal_moves and the evasions equal the make-and-test filter.
    // (Castling out of check is never legal; the castle generator leaves that to its callers.)
    const bool checked = in_check(b);
    // The reference list is built by making each pseudo-legal move and looking at the mover's
    // king, independently of any pin or evasion logic, so it can judge both legal generators.
    auto legal = new_list();
    for (int i = 0; i < all->size; ++i) {
      const move m = all->moves[i];
      if (checked && move_is_castle(m)) continue;
      if (!king_attacked_after(b, m, me)) legal->moves[legal->size++] = m;
    }
    auto generated = new_list();
    generate_legal_moves(*generated, b);
    ASSERT_EQ(sorted_moves(*generated), sorted_moves(*legal)) << fen;
    check_info info;
    compute_checks(b, info);
    if (info.count > 0) {
      ++checked_nodes;
      auto evasions = new_list();
      generate_evasions(*evasions, b, info, true, false);
      ASSERT_EQ(sorted_moves(*evasions), sorted_moves(*legal)) << fen;
      auto any = new_list();
      // With the last argument true only the yes or no result is compared, and what ends up in the
      // list is not examined.
      EXPECT_EQ(generate_evasions(*any, b, info, true, true), legal->size > 0) << fen;
      EXPECT_EQ(is_checkmate(b), legal->size == 0) << fen;
      // Without the legal filter the evasions still include every legal reply.
      auto loose = new_list();
      // The unfiltered list may hold extra, illegal moves, so the test asks for inclusion of the
      // legal ones and not for equality.
      generate_evasions(*loose, b, info, false, false);
      for (int i = 0; i < legal->size; ++i) EXPECT_TRUE(move_in_list(*loose, legal->moves[i]));
    } else {
      // Without a check a side that has no legal move is stalemated, so the answer must be false
      // however many moves there are.
      EXPECT_FALSE(is_checkmate(b));
    }

    // Checking moves: move_gives_check and the quiet-check generator against making the move.
    // A king stepping next to the other king "checks" only in an illegal move; those are not
    // expected from the quiet-check generator, every other quiet checking move is.
    auto quiet_checks = new_list();
    auto illegal_king_checks = new_list();
    for (int i = 0; i < all->size; ++i) {
      const move m = all->moves[i];
      const bool gives = king_attacked_after(b, m, me ^ 1);
      ASSERT_EQ(move_gives_check(m, b), gives) << fen << " " << text_of(m);
      // Captures and special moves are still tested against move_gives_check above, but they do
      // not belong to the quiet-check generator's output. Castles get a comparison of their own
      // below.
      if (!gives || move_is_special(m) || b.squares[move_to(m)] != EMPTY) continue;
      const bool king_next_to_king =
          move_from(m) == b.piece_list[me][0] && distance(move_to(m), b.piece_list[me ^ 1][0]) == 1;
      // Both kinds of check are recorded, because the illegal ones are tolerated later if the
      // generator happens to emit them.
      move_list& target = king_next_to_king ? *illegal_king_checks : *quiet_checks;
      target.moves[target.size++] = m;
    }
    // Castles that give check: exactly those the castle-check generator finds.
    auto castle_checks = new_list();
    generate_castle_checks(*castle_checks, b);
    std::vector<move> checking_castles;
    for (int i = 0; i < all->size; ++i) {
      const move m = all->moves[i];
      if (move_is_castle(m) && king_attacked_after(b, m, me ^ 1)) checking_castles.push_back(m);
    }
    std::sort(checking_castles.begin(), checking_castles.end());
    castle_check_moves += castle_checks->size;
    ASSERT_EQ(sorted_moves(*castle_checks), checking_castles) << fen;

    auto generated_checks = new_list();
    generate_quiet_checks(*generated_checks, b);
    // Every ordinary quiet check is required. A king step next to the other king is added only
    // when the generator produced it, so such a move may be present or absent without failing the
    // comparison.
    std::vector<move> expected = sorted_moves(*quiet_checks);
    for (move m : sorted_moves(*generated_checks)) {
      if (move_in_list(*illegal_king_checks, m)) expected.push_back(m);
    }
    std::sort(expected.begin(), expected.end());
    quiet_check_moves += generated_checks->size;
    ASSERT_EQ(sorted_moves(*generated_checks), expected) << fen;

    if (check_every_move_value) check_pseudo_legality(b, *all);
  }

  // Tests both stored-move predicates against list membership for each possible value, including
  // flag combinations that no generator emits. Castles are added to the quiet list because
  // quiet_move_is_pseudo_legal accepts them; promotions by a push stay out because it rejects
  // those.
  void check_pseudo_legality(const board& b, const move_list& all) {
    auto quiet = new_list();
    generate_quiet_moves(*quiet, b);
    generate_castles(*quiet, b);
    // The counter is wider than a move: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
      const move m = static_cast<move>(value);
      ASSERT_EQ(move_is_pseudo_legal(m, b), move_in_list(all, m)) << fen_of(b) << " " << value;
      ASSERT_EQ(quiet_move_is_pseudo_legal(m, b), move_in_list(*quiet, m))
          << fen_of(b) << " " << value;
    }
  }

  // Checks the node before descending, so leaves at depth 0 are covered too. From the start
  // position, depth 2 visits 1 + 20 + 400 = 421 nodes. Only legal moves are followed, so no
  // visited position has a king that can be captured.
  void walk(board& b, int depth) {
    check_node(b);
    // A failed ASSERT returns only from the function it stands in, so the recursion has to look
    // for the failure itself, or it would carry on through the rest of the tree.
    if (::testing::Test::HasFatalFailure() || depth == 0) return;
    auto list = new_list();
    generate_legal_moves(*list, b);
    for (int i = 0; i < list->size; ++i) {
      const move m = list->moves[i];
      // One copy per ply stays alive during the recursion, and it lives on the heap to spare the
      // stack.
      auto before = std::make_unique<board>(b);
      undo_info undo;
      make_move(b, m, undo);
      walk(b, depth - 1);
      // The move is taken back even when something failed deeper down, so the caller gets its
      // board restored before the failure is passed up.
      unmake_move(b, m, undo);
      ASSERT_TRUE(same_board(*before, b)) << fen_of(b) << " " << text_of(m);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
};

// Distinct, deterministic piece-square values so that the incremental sums are really tested.
class PerftProperties : public ::testing::Test {
 protected:
  // The table is global and boards take their sums from it, so a test must build its boards after
  // this has run, as the test bodies do.
  void SetUp() override {
    std::memcpy(saved_, piece_square_table, sizeof saved_);
    for (int p = 0; p < PIECE_KINDS; ++p) {
      for (int i = 0; i < 64; ++i) {
        // For piece 2 on square 3 the opening value is (74 + 33) % 97 = 10 and the endgame value
        // (106 + 21) % 89 - 40 = -2. Both moduli are primes above 64, so one piece has a different
        // value on each square, and a move that forgets to update a sum cannot go unnoticed by
        // chance.
        piece_square_table[p][i][STAGE_OPENING] = static_cast<std::int16_t>((p * 37 + i * 11) % 97);
        piece_square_table[p][i][STAGE_ENDGAME] =
            static_cast<std::int16_t>((p * 53 + i * 7) % 89 - 40);
      }
    }
  }
  // Puts the real values back, since other tests in the same process read the same table.
  void TearDown() override { std::memcpy(piece_square_table, saved_, sizeof saved_); }

 private:
  // Must have the same dimensions as piece_square_table, because both copies take their length
  // from this array.
  std::int16_t saved_[PIECE_KINDS][64][2];
};

// Chess960 counts to depth 5, from a second implementation (another engine's perft in its
// Chess960 mode): twelve start arrays (Scharnagl numbers 0, 959 and ten drawn at random), fourteen
// positions reached by random play with castling rights still open, and twelve set up around
// the castling rules (the rook hiding the king's destination, the king already on its
// destination, the rook on it, the king's long way from b1 to g1, a crossed square attacked, a
// destination blocked, a crossed square attacked only on the rook's path, both sides' rights).
struct chess960_counts {
  const char* fen;
  // Entry d holds the count for depth d + 1.
  std::vector<unsigned long long> counts;
};
// The castling field names the rook's file, as in HFhf, because the rooks need not start in the
// corners. First counts differ between start arrays: a knight in the corner has one jump, giving
// 19 moves, while bnrbnkrq has 21 because its f1 king can castle with the g1 rook at once.
const chess960_counts CHESS960_COUNTS[] = {
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", {20, 400, 9006, 201143, 4975808}},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1", {20, 400, 9006, 201143, 4973573}},
    {"qrnbnkbr/pppppppp/8/8/8/8/PPPPPPPP/QRNBNKBR w HBhb - 0 1", {20, 400, 8950, 198623, 4877156}},
    {"rbbnknrq/pppppppp/8/8/8/8/PPPPPPPP/RBBNKNRQ w GAga - 0 1", {20, 400, 9032, 203045, 5054554}},
    {"bnrbnkrq/pppppppp/8/8/8/8/PPPPPPPP/BNRBNKRQ w GCgc - 0 1", {21, 441, 10179, 233585, 5863166}},
    {"rkrbqnbn/pppppppp/8/8/8/8/PPPPPPPP/RKRBQNBN w CAca - 0 1", {19, 361, 7729, 164162, 3904382}},
    {"rkqrnbbn/pppppppp/8/8/8/8/PPPPPPPP/RKQRNBBN w DAda - 0 1", {19, 361, 7782, 166301, 3956472}},
    {"nnqbrkbr/pppppppp/8/8/8/8/PPPPPPPP/NNQBRKBR w HEhe - 0 1", {19, 361, 7710, 163874, 3899268}},
    {"qnrkbbrn/pppppppp/8/8/8/8/PPPPPPPP/QNRKBBRN w GCgc - 0 1", {20, 400, 8902, 197276, 4801330}},
    {"rkrnbbqn/pppppppp/8/8/8/8/PPPPPPPP/RKRNBBQN w CAca - 0 1", {19, 361, 7803, 167148, 3988261}},
    {"bbqrkrnn/pppppppp/8/8/8/8/PPPPPPPP/BBQRKRNN w FDfd - 0 1", {19, 361, 7706, 163770, 3922345}},
    {"rbqkbnrn/pppppppp/8/8/8/8/PPPPPPPP/RBQKBNRN w GAga - 0 1", {19, 361, 7746, 165334, 3974144}},
    {"1rkbbqnr/pp1ppppp/n7/2p5/6P1/4P1QN/PPPP1P1P/RNKBB1R1 b Ah - 3 8",
     {21, 601, 13397, 411248, 10043041}},
    {"n1rkbbr1/p1pppp1p/1p3q2/3n2p1/4P3/1N1N4/PPPPBPPP/1R1KBRQ1 w Bg - 4 7",
     {30, 1059, 30625, 1037789, 30656622}},
    {"1r1kb2q/ppppp1rp/n2n1ppb/8/8/P1PN1QP1/1P1PPPBP/RN1KB1R1 w GA - 6 8",
     {32, 887, 31102, 887466, 32273637}},
    {"br1nqkrb/1p1ppppp/2p5/p7/n4P2/1N2N3/PPPPP1PP/BR2QKRB b GBgb - 1 5",
     {20, 567, 12403, 366907, 8674126}},
    {"bb1qrk1r/pp1ppppp/1n6/2p5/5n2/3N4/PPPPPPPP/BB1QRNKR w HE - 6 6",
     {21, 664, 14557, 457281, 11026916}},
    {"qrb1k1nr/pppp2p1/4n2p/4pp2/2P5/b2P1N2/PP1BPPPP/Q1RNKBR1 b hb - 5 6",
     {32, 920, 28783, 836847, 26318934}},
    {"r1k1qbbr/pppppppp/4N3/8/nN2n3/2P5/PP1PPPPP/1RKQ1BBR w HBh - 15 9",
     {31, 958, 30147, 901435, 28713721}},
    {"rkbb2r1/pppp1ppp/4pn2/2q5/1Pn2N2/P2N4/2PPPPPP/RKBBQR2 w Aa - 1 9",
     {24, 1039, 25670, 1049548, 27626900}},
    {"nr2kr1b/p1pppppq/b1n4B/1p6/3P4/PNP3P1/1P2PPBP/1N1RKRQ1 w FDf - 5 9",
     {34, 1124, 36996, 1241564, 40009675}},
    {"2rb1krq/p1ppppp1/2nn3p/1p6/8/2N2b2/PPPPPPPP/BR1BKRQ1 b gc - 5 6",
     {31, 614, 19765, 411532, 13555823}},
    {"bbr1q1kr/pppppppp/3n1n2/2N5/4P3/8/PPPP1PPP/BBN1RQKR w Hh - 5 5",
     {33, 795, 26460, 679399, 23317014}},
    {"rkbr1b1q/pppppppp/8/8/5n1P/3nNPN1/PPPPP1PQ/RKBR1B2 b Aa - 2 8",
     {32, 684, 21355, 503425, 15508242}},
    {"bnrnkb1r/1ppppp1p/8/p6q/N7/8/PPPPPPPP/B1RK1BQR w hc - 2 6",
     {18, 571, 11880, 401391, 9418311}},
    {"rknq1r1b/pppppppb/2n5/2N4p/8/2N5/PPPPPPPP/1RKQ1RBB b fa - 3 8",
     {28, 810, 21632, 623361, 17433135}},
    {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", {7, 84, 1190, 18483, 299776}},
    {"1r2k3/8/8/8/8/8/8/R2K4 w A - 0 1", {15, 213, 3177, 51309, 826280}},
    {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {12, 53, 948, 5571, 102638}},
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {13, 58, 1033, 5689, 105989}},
    {"4k3/8/8/8/7b/8/8/1KR5 w C - 0 1", {16, 171, 2916, 33108, 570206}},
    {"4k3/8/8/8/8/8/8/1KR5 w C - 0 1", {17, 73, 1303, 7087, 130211}},
    {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", {12, 53, 945, 5549, 102165}},
    {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", {15, 70, 1370, 8280, 176794}},
    {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", {5, 57, 821, 12489, 201102}},
    {"1rk2r2/8/8/8/8/8/8/R1K2R2 b FAfb - 0 1", {24, 491, 11610, 257855, 6232488}},
    {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", {24, 479, 11099, 242723, 5689344}},
    {"1r4kr/8/8/8/8/8/8/1R4KR b HBhb - 0 1", {24, 479, 10954, 237166, 5499831}},
};

// The counts of the table up to a budget of nodes per depth.
void expect_chess960_counts(unsigned long long budget) {
  for (const auto& c : CHESS960_COUNTS) {
    auto b = from_fen(c.fen);
    // A row ends at its first count above the budget. With 500000 the first row runs to depth 4
    // (201143) and skips 4975808, the position n1rkbbr1 stops at depth 3, and sparse rows such as
    // rR1K4 with 299776 run to depth 5.
    for (size_t d = 0; d < c.counts.size() && c.counts[d] <= budget; ++d) {
      EXPECT_EQ(perft(*b, static_cast<int>(d) + 1), c.counts[d]) << c.fen << " depth " << d + 1;
    }
  }
}

}  // namespace

TEST(Perft, Chess960CountsToAHalfMillionNodes) { expect_chess960_counts(500000); }

// Every depth of the table (about 370 million nodes): run with --gtest_also_run_disabled_tests.
TEST(Perft, DISABLED_Chess960CountsToDepthFive) { expect_chess960_counts(~0ULL); }

TEST(Perft, ShallowCountsOfTheReferencePositions) {
  struct {
    const char* fen;
    // Rows differ in length, from three depths to five, and the loop below follows each row's own
    // size.
    std::vector<unsigned long long> counts;
  } cases[] = {
      {START_FEN, {20, 400, 8902, 197281}},      {KIWIPETE, {48, 2039, 97862, 4085603}},
      {ENDGAME, {14, 191, 2812, 43238, 674624}}, {PROMOTIONS, {6, 264, 9467, 422333}},
      {BUGGY, {44, 1486, 62379, 2103487}},       {QUIET, {46, 2079, 89890}},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    for (size_t d = 0; d < c.counts.size(); ++d) {
      EXPECT_EQ(perft(*b, static_cast<int>(d) + 1), c.counts[d]) << c.fen << " depth " << d + 1;
    }
  }
}

TEST_F(PerftProperties, EveryNodeOfShallowTreesKeepsTheInvariants) {
  struct {
    const char* fen;
    int depth;
  } cases[] = {
      {START_FEN, 2},
      {KIWIPETE, 2},
      {ENDGAME, 3},
      {PROMOTIONS, 3},
      {BUGGY, 2},
      {QUIET, 2},
      {"4k3/1P6/8/2Pp4/8/8/6p1/4K2R w K d6 0 1", 3},
      {"r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1", 2},
      {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1", 4},
      {"8/8/2b5/3pP3/4K3/8/8/7k w - d6 0 1", 3},
      {"3r4/6b1/8/8/r2K4/8/8/7k w - - 0 1", 2},
      // Chess960 castling: the king onto its rook's square and back, the rook onto the king's.
      {"1r2k1r1/8/8/8/8/8/8/R4KR1 w GAgb - 0 1", 3},
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 2},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", 3},
      {"2r1k2r/8/8/8/8/8/8/1R1K3R b HBhc - 0 1", 2},
      {"3k4/8/8/8/8/8/8/1R2K3 w B - 0 1", 2},  // the castle checks along the d-file
  };
  int checked_nodes = 0;
  int quiet_checks = 0;
  int castle_checks = 0;
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    // A fresh checker for each position makes the node count below its own: more than one node
    // shows that the walk got past the root.
    node_checker checker;
    checker.walk(*b, c.depth);
    ASSERT_FALSE(HasFatalFailure()) << c.fen;
    EXPECT_GT(checker.nodes, 1) << c.fen;
    checked_nodes += checker.checked_nodes;
    quiet_checks += checker.quiet_check_moves;
    castle_checks += checker.castle_check_moves;
  }
  // The trees must reach positions in check and positions with quiet and castling checks.
  EXPECT_GT(checked_nodes, 0);
  EXPECT_GT(quiet_checks, 0);
  EXPECT_GT(castle_checks, 0);
  std::printf("[ info ] %d nodes in check, %d quiet checks generated\n", checked_nodes,
              quiet_checks);
}

TEST_F(PerftProperties, PseudoLegalityAgreesWithGenerationForEverySixteenBitValue) {
  const char* fens[] = {START_FEN,
                        KIWIPETE,
                        ENDGAME,
                        PROMOTIONS,
                        BUGGY,
                        QUIET,
                        "4k3/1P6/8/2Pp4/8/8/6p1/4K2R w K d6 0 1",
                        "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1"};
  for (const char* fen : fens) {
    auto b = from_fen(fen);
    node_checker checker;
    checker.check_every_move_value = true;
    // Calls check_node directly instead of walk, since the full sweep over move values is too
    // costly for a whole tree.
    checker.check_node(*b);
    ASSERT_FALSE(HasFatalFailure()) << fen;
    // And one ply further, after every legal move of the root.
    auto list = new_list();
    generate_legal_moves(*list, *b);
    // The step of 8 samples the root moves: with the 20 moves of the start position, indices 0, 8
    // and 16 are played.
    for (int i = 0; i < list->size; i += 8) {
      undo_info undo;
      make_move(*b, list->moves[i], undo);
      checker.check_node(*b);
      unmake_move(*b, list->moves[i], undo);
      ASSERT_FALSE(HasFatalFailure()) << fen << " " << text_of(list->moves[i]);
    }
  }
}

TEST(Perft, ToolPrintsDividedCountsAndTotal) {
  // The FEN is not quoted, so the shell splits it at its spaces and the tool has to accept the
  // fields as separate arguments.
  const std::string command = std::string(VORNAK_BUILD_DIR) + "/perft --divide 2 " + KIWIPETE;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  unsigned long long sum = 0;
  int moves = 0;
  std::string last;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // Kept for each line read, so that after the loop it holds the closing line with the total.
    last = line;
    char text[16];
    unsigned long long nodes = 0;
    // Both conversions succeed only on lines such as "e2a6: 44". On "nodes 2039" the set matches
    // just the n, the colon then fails against the o, and the result is 1, so the total is not
    // added to the sum.
    if (std::sscanf(line, "%15[a-h1-8qrbn]: %llu", text, &nodes) == 2) {
      sum += nodes;
      ++moves;
    }
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(moves, 48);
  EXPECT_EQ(sum, 2039u);
  unsigned long long total = 0;
  ASSERT_EQ(std::sscanf(last.c_str(), "nodes %llu", &total), 1) << last;
  EXPECT_EQ(total, 2039u);
  EXPECT_NE(last.find("nps"), std::string::npos);
}

TEST(Perft, ToolWritesChess960CastlingAsTheKingTakingItsRook) {
  // The same castle, king b1 with rook c1, is written in two ways: as the king's move onto its
  // rook with the flag, and as the king's move to its destination g1 without it.
  const struct {
    const char* flags;
    const char* castle;
  } cases[] = {{"--chess960 --divide", "b1c1: 1\n"}, {"--divide", "b1g1: 1\n"}};
  for (const auto& c : cases) {
    const std::string command =
        std::string(VORNAK_BUILD_DIR) + "/perft " + c.flags + " 1 4k3/8/8/8/8/8/8/1KR5 w C - 0 1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) output += line;
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_NE(output.find(c.castle), std::string::npos) << command << "\n" << output;
    // The trailing space keeps a longer number such as 170 from matching. The count agrees with
    // the first entry for this position in the Chess960 table.
    EXPECT_NE(output.find("nodes 17 "), std::string::npos) << output;
  }
}

TEST(Perft, DivideSplitsTheCountByRootMove) {
  for (const char* fen : {START_FEN, KIWIPETE, PROMOTIONS}) {
    auto b = from_fen(fen);
    for (int depth = 1; depth <= 3; ++depth) {
      // Being static, the same object serves every position and depth, so perft_divide must start
      // it afresh; entries left over from an earlier call would break the size comparison below.
      static perft_split split;
      const unsigned long long total = perft_divide(*b, depth, split);
      EXPECT_EQ(total, perft(*b, depth)) << fen << " depth " << depth;
      move_list list;
      generate_legal_moves(list, *b);
      ASSERT_EQ(split.size, list.size) << fen;
      for (int i = 0; i < split.size; ++i) {
        // The split must follow the order of generate_legal_moves, not merely contain the same
        // moves.
        EXPECT_EQ(split.moves[i], list.moves[i]) << fen;
        undo_info undo;
        make_move(*b, split.moves[i], undo);
        // At depth 1 nothing remains to be searched below the root move, which therefore counts as
        // a single leaf.
        const unsigned long long below = depth > 1 ? perft(*b, depth - 1) : 1;
        unmake_move(*b, split.moves[i], undo);
        EXPECT_EQ(split.counts[i], below) << fen << " " << text_of(split.moves[i]);
      }
    }
  }
}

TEST(Perft, ToolRejectsBadArgumentsWithItsUsage) {
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--help", 0, "usage: perft [--chess960] [--divide] DEPTH [FEN]"},
      {"--chess 2", 2, "perft: unknown flag '--chess'"},
      {"", 2, "perft: DEPTH is missing"},
      {"abc", 2, "perft: DEPTH needs a whole number from 0 to 32, not 'abc'"},
      {"3x", 2, "not '3x'"},
      {"-1", 2, "not '-1'"},
      {"--divide 33", 2, "not '33'"},
      {"2 8/8/8/8/8/8/8/8 w - - 0 1", 2, "perft: bad FEN '8/8/8/8/8/8/8/8 w - - 0 1'"},
      {"2 rnbqkbnr/pppppppp w KQkq - 0 1", 2, "perft: bad FEN"},
  };
  for (const auto& c : cases) {
    // popen captures standard output only, so 2>&1 is needed to see messages written to the error
    // stream. An empty argument string reaches the tool as no argument at all, which is how the
    // missing DEPTH case arises.
    const std::string command = std::string(VORNAK_BUILD_DIR) + "/perft " + c.arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit, so a tool killed by a signal fails here.
    // A tool that cannot be found makes the shell exit with 127, which the next comparison
    // catches.
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
    // Applies to --help as well, so the usage text must not contain "nodes " either.
    EXPECT_EQ(output.find("nodes "), std::string::npos) << c.arguments << " counted anyway";
  }
}
