/*
 * Checks the square and piece encoding, the reading and writing of FEN text, and the state that a
 * position carries along. Most tests read a FEN into a board, then compare its fields or the FEN
 * written back. Refusals are tested twice: board_read_fen reports them in a fen_refusal, while
 * from_fen ends the process. The last tests play moves on to see that the key history stays
 * bounded and that a copy behaves like its source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "board/attack.h"
#include "board/board.h"
#include "board/board_test_util.h"
#include "board/makemove.h"
#include "board/move.h"

using namespace board_test;

namespace {

// Turns a square list that ends with 0 into names, in list order, so that a test can compare the
// order too. e1 is mailbox 72 and index 4, giving file 4 and rank 0. It relies on the end mark, as
// no count is passed.
std::vector<std::string> names_of(const int* list) {
  std::vector<std::string> names;
  for (; *list != 0; ++list) {
    const int i = index64_of[*list];
    names.push_back(std::string(1, static_cast<char>('a' + (i & 7))) +
                    static_cast<char>('1' + (i >> 3)));
  }
  return names;
}

}  // namespace

TEST(BoardTables, SquareAndPieceTablesAgreeWithTheEncoding) {
  for (int i = 0; i < 64; ++i) {
    const square s = mailbox_of[i];
    // The board sits inside a border four squares wide, on rows of 16: a1 is 4 * 16 + 4 = 68 and
    // h8 is 11 * 16 + 11 = 187.
    EXPECT_EQ(s, (i / 8 + 4) * 16 + (i % 8 + 4));
    EXPECT_EQ(index64_of[s], i);
    EXPECT_EQ(square_is_promote[s], (i / 8 == 0 || i / 8 == 7) ? 1 : 0) << i;
  }
  int real = 0;
  // Counts over the whole mailbox, so a border square that wrongly holds an index would raise the
  // total above 64.
  for (int s = 0; s < BOARD_SIZE; ++s) real += index64_of[s] >= 0;
  EXPECT_EQ(real, 64);
  EXPECT_EQ(mailbox_of[0], A1);
  EXPECT_EQ(mailbox_of[63], H8);
  // The order is the expected index: kinds from pawn to king, white before black. Hence i / 2 is
  // the rank of the kind and i % 2 the colour.
  const piece codes[] = {WHITE_PAWN,   BLACK_PAWN,   WHITE_KNIGHT, BLACK_KNIGHT,
                         WHITE_BISHOP, BLACK_BISHOP, WHITE_ROOK,   BLACK_ROOK,
                         WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING};
  int known = 0;
  for (int p = 0; p < BOARD_SIZE; ++p) known += piece_index[p] >= 0;
  EXPECT_EQ(known, 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(piece_index[codes[i]], i);
    EXPECT_EQ(piece_rank_order[codes[i]], i / 2);
    EXPECT_EQ(colour_of(codes[i]), i % 2);
  }
  EXPECT_EQ(piece_index[EMPTY], -1);
  EXPECT_EQ(piece_index[EDGE], -1);
  // King distance: a1-h8 is 7, a1-b3 is 2, off-board differences hold -1.
  EXPECT_EQ(king_distance[H8 - A1 + DELTA_OFFSET], 7);
  EXPECT_EQ(king_distance[sq("b3") - A1 + DELTA_OFFSET], 2);
  EXPECT_EQ(king_distance[DELTA_OFFSET], 0);
  // No two real squares are 8 apart, because files differ by 7 at most, so this delta must hold
  // the off-board mark.
  EXPECT_EQ(king_distance[8 + DELTA_OFFSET], -1);
}

TEST(BoardFen, StartPositionListsAndFields) {
  auto b = from_fen(START_FEN);
  // The order is part of the contract: king first, then queen, rooks, bishops and knights, and men
  // of one kind from the a-file to the h-file.
  EXPECT_EQ(names_of(b->piece_list[WHITE]),
            (std::vector<std::string>{"e1", "d1", "a1", "h1", "c1", "f1", "b1", "g1"}));
  EXPECT_EQ(names_of(b->pawn_list[WHITE]),
            (std::vector<std::string>{"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"}));
  EXPECT_EQ(names_of(b->piece_list[BLACK]),
            (std::vector<std::string>{"e8", "d8", "a8", "h8", "c8", "f8", "b8", "g8"}));
  EXPECT_EQ(b->man_count, 32);
  EXPECT_EQ(b->piece_count[WHITE], 8);
  EXPECT_EQ(b->pawn_count[BLACK], 8);
  EXPECT_EQ(b->castle_flags, 15);
  EXPECT_EQ(b->ep_square, 0);
  // A clock of 0 reserves no blank keys, so the history starts empty.
  EXPECT_EQ(b->key_count, 0);
  EXPECT_EQ(b->side_to_move, WHITE);
  EXPECT_EQ(b->pawn_bits[WHITE], 0xFF00ULL);
  // Bits follow the 0 to 63 index: rank 2 is bits 8 to 15 and rank 7 is bits 48 to 55.
  EXPECT_EQ(b->pawn_bits[BLACK], 0xFFULL << 48);
  // Files are counted with the border, so a to h are 4 to 11. A rank is a bit, bit 1 being the
  // second rank as seen from the pawn's own side.
  for (int f = 4; f < 12; ++f) {
    EXPECT_EQ(b->pawn_ranks[WHITE][f], 1 << 1);
    EXPECT_EQ(b->pawn_ranks[BLACK][f], 1 << 1);  // relative rank 2 for both
  }
  EXPECT_EQ(b->squares[0], EDGE);
  EXPECT_EQ(b->squares[sq("e4")], EMPTY);
  EXPECT_EQ(b->list_index[sq("e4")], -1);
  EXPECT_EQ(rebuild_mismatch(*b), "");
}

TEST(BoardFen, AcceptedFieldsAndDroppedRights) {
  // The rights are bits 1, 2, 4 and 8 for K, Q, k and q. A right without its king and rook at home
  // is dropped, not refused: with the white king on f1, KQkq leaves 4 | 8 = 12. An en-passant
  // square is likewise dropped when no pawn can take there, as with e3 and no black pawn on d4 or
  // f4.
  struct {
    const char* fen;
    int castle_flags;
    const char* ep;  // "" for none
    int halfmove_clock;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0, "", 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, "", 0},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, "e3", 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 9", 0, "d6", 3},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - c6 3 9", 0, "", 3},  // no pawn on c5 just pushed
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12, "", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 20", 1 | 8, "", 7},
      {"1r2k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 2 | 4, "", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 12", 0, "", 12},
      {"4k3/8/8/8/8/8/8/4K3 w - -x", 0, "", 0},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    EXPECT_EQ(b->castle_flags, c.castle_flags) << c.fen;
    EXPECT_EQ(b->ep_square, c.ep[0] ? sq(c.ep) : 0) << c.fen;
    EXPECT_EQ(b->halfmove_clock, c.halfmove_clock) << c.fen;
    // The clock tells how many reversible moves came before, but not their positions, so that many
    // keys are reserved as 0.
    EXPECT_EQ(b->key_count, c.halfmove_clock) << c.fen;
    for (int i = 0; i < b->key_count; ++i) EXPECT_EQ(b->key_history[i], 0u);
  }
}

TEST(BoardFen, SideToMoveMayBeInCheckOrDoubleCheck) {
  // Check is legal for the side to move only; the same rook check with the other side to move is
  // refused as illegal in a later test.
  for (const char* fen : {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "4k3/8/8/8/8/3n4/8/r3K3 w - - 0 1"}) {
    auto b = from_fen(fen);
    EXPECT_TRUE(in_check(*b)) << fen;
  }
}

TEST(BoardFen, MalformedTextIsRefusedAtTheOffendingPosition) {
  // pos is the offset in the text, from 0, at which reading stopped. In "8/8/8/9/..." the 9 is at
  // offset 6. When the text ends too early, pos is its length, as in the row with 18.
  struct {
    const char* fen;
    int pos;
  } cases[] = {
      {"ppppppppp/8/8/8/8/8/8/4K2k w - - 0 1", 8},  // ninth square of a rank
      {"72/8/8/8/8/8/8/4K2k w - - 0 1", 1},         // 7 + 2 squares
      {"7/8/8/8/8/8/8/4K2k w - - 0 1", 1},          // short rank: the "/" read as a piece
      {"4k3/8/8/8/8/8/8/R3K2R w AH - 0 1", 25},     // rook letters out of order
      {"4k3/8/8/8/8/8/8/R3K2R w HK - 0 1", 25},     // one right twice
      {"8/8/8/8/8/8/8/4K2k", 18},                   // end of text after rank 1
      {"8/8/8/8/8/8/8/4K", 16},                     // end of text inside the placement
      {"8/8/8/8/8/8/8/4K2k w qkQK - 0 1", 22},      // castling letters out of order
      {"8/8/8/8/8/8/8/4K2k b - e6 0 1", 24},        // en-passant rank for the wrong side
      {"8/8/8/8/8/8/8/4K2k w - i6 0 1", 23},
      {"8/8/8/8/8/8/8/4K2k x - - 0 1", 19},
      {"8/8/8/8/8/8/8/4K2k w  - 0 1", 21},  // two blanks
      {"8/8/8/9/8/8/8/4K2k w - - 0 1", 6},
      {"8/8/8/0/8/8/8/4K2k w - - 0 1", 6},
      {"8/8/8/8/8/8/8/4K2k wb - - 0 1", 20},
      {"8/8/8/8/8/8/8/4K2k w KQx - 0 1", 23},
  };
  for (const auto& c : cases) {
    const auto b = std::make_unique<board>();  // a board is too large for the stack
    // Starts with the opposite of what is expected, so the checks below fail if the reader leaves
    // a field unset.
    fen_refusal refusal{true, -1};
    EXPECT_FALSE(board_read_fen(*b, c.fen, refusal)) << c.fen;
    EXPECT_FALSE(refusal.illegal) << c.fen;
    EXPECT_EQ(refusal.pos, c.pos) << c.fen;
    char text[FEN_REFUSAL_TEXT_SIZE];
    fen_refusal_text(refusal, text, sizeof text);
    EXPECT_EQ(std::string(text), "board_from_fen(): bad FEN (pos=" + std::to_string(c.pos) + ")");
  }
  // Where a FEN must be good, a bad one is fatal.
  EXPECT_EXIT(from_fen("8/8/8/8/8/8/8/4K2k x - - 0 1"), ::testing::ExitedWithCode(1),
              "board_from_fen\\(\\): bad FEN \\(pos=19\\)");
}

TEST(BoardFen, IllegalPositionsAreRefused) {
  // These texts parse, but the position breaks a rule of the board: one king a side, no pawns on
  // the first or last rank, at most eight pawns and sixteen men a side, and no check on the side
  // that has just moved.
  const char* cases[] = {
      "4k3/8/8/8/8/8/8/K3K3 w - - 0 1",               // two white kings
      "4k3/8/8/8/8/8/8/8 w - - 0 1",                  // no white king
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",               // pawn on rank 8
      "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",               // pawn on rank 1
      "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",        // nine white pawns
      "4k3/8/8/8/8/8/8/r3K3 b - - 0 1",               // side not to move in check
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k1K5 w - - 0 1",   // seventeen white pieces
      "4k3/8/8/8/NNNNNNNN/PPPPPPPP/8/4K3 w - - 0 1",  // seventeen white men
  };
  for (const char* fen : cases) {
    const auto b = std::make_unique<board>();
    // illegal starts false here, so a true afterwards was set by the reader. It selects the
    // message without an offset.
    fen_refusal refusal{false, -1};
    EXPECT_FALSE(board_read_fen(*b, fen, refusal)) << fen;
    EXPECT_TRUE(refusal.illegal) << fen;
    char text[FEN_REFUSAL_TEXT_SIZE];
    fen_refusal_text(refusal, text, sizeof text);
    EXPECT_EQ(std::string(text), "board_init_list(): illegal position") << fen;
  }
  EXPECT_EXIT(from_fen(cases[0]), ::testing::ExitedWithCode(1),
              "board_init_list\\(\\): illegal position");
  // An unknown code in squares is refused by the rebuild too.
  EXPECT_EXIT(
      {
        auto b = from_fen(START_FEN);
        b->squares[sq("e4")] = 3;
        board_init_list(*b);
      },
      ::testing::ExitedWithCode(1), "board_init_list\\(\\): illegal position");
}

TEST(BoardFen, WriteFenRoundTripsAndAlwaysWritesMoveOne) {
  // The halfmove clock survives the round trip, but the move number doesn't: "1 40" comes back as
  // "1 1". Missing counters are written as "0 1".
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {START_FEN, START_FEN},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 40",
       "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 1"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 9", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - -", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 20", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 1"},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.in);
    EXPECT_EQ(fen_of(*b), c.out);
  }
}

namespace {

std::string castling_field(const std::string& fen) {
  std::istringstream in(fen);
  std::string field;
  // Each read overwrites the last, so after three reads the field left is the castling one, behind
  // the placement and the side to move.
  for (int i = 0; i < 3; ++i) in >> field;
  return field;
}

}  // namespace

TEST(BoardFen, CastlingFieldsInEveryFormAndTheirRookSquares) {
  // Ends after the side to move, so that rows can append their own castling field. The king is on
  // g1 between rooks on f1 and h1, which puts the queen-side rook to the right of the e-file.
  constexpr const char* C960_0 = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w ";
  struct {
    std::string fen;
    bool chess960;         // KQkq read as X-FEN
    const char* rooks;     // the rook square of each right held, in the order K, Q, k, q
    const char* field;     // written as KQkq
    const char* field960;  // written as Shredder-FEN
  } cases[] = {
      {START_FEN, false, "h1 a1 h8 a8", "KQkq", "HAha"},
      {START_FEN, true, "h1 a1 h8 a8", "KQkq", "HAha"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, "h1 a1 h8 a8", "KQkq",
       "HAha"},
      {std::string(C960_0) + "HFhf - 0 1", false, "h1 f1 h8 f8", "KQkq", "HFhf"},
      {std::string(C960_0) + "KQkq - 0 1", true, "h1 f1 h8 f8", "KQkq", "HFhf"},
      // Read as standard chess, KQkq need the king on the e-file.
      {std::string(C960_0) + "KQkq - 0 1", false, "", "-", "-"},
      {std::string(C960_0) + "Hf - 0 1", false, "h1 f8", "Kq", "Hf"},
      // Two rooks on one wing: X-FEN's Q is the outer one, the other needs its file letter.
      {"4k3/8/8/8/8/8/8/R2RK3 w Q - 0 1", true, "a1", "Q", "A"},
      {"4k3/8/8/8/8/8/8/R2RK3 w D - 0 1", true, "d1", "Q", "D"},
      {"4k3/8/8/8/8/8/8/R2RK3 w D - 0 1", false, "d1", "Q", "D"},
      // Letters without their king and rook (or naming the king's own file) are dropped.
      {"4k3/8/8/8/8/8/8/4K3 w HAha - 0 1", false, "", "-", "-"},
      {"4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", true, "", "-", "-"},
      {"r3k3/8/8/8/8/8/8/R3K2R b Ka - 0 1", false, "h1 a8", "Kq", "Ha"},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen.c_str(), c.chess960);
    std::string rooks;
    for (int right = 0; right < CASTLE_RIGHTS; ++right) {
      // A right that isn't held must leave its rook square at 0, so no stale square remains.
      if ((b->castle_flags & (1 << right)) == 0) {
        EXPECT_EQ(b->castle_rook[right], 0) << c.fen;
        continue;
      }
      // file_of and rank_of count the border, so FILE_A and RANK_1 are taken off before the letter
      // and digit are made.
      char name[3] = {static_cast<char>('a' + file_of(b->castle_rook[right]) - FILE_A),
                      static_cast<char>('1' + rank_of(b->castle_rook[right]) - RANK_1), '\0'};
      if (!rooks.empty()) rooks += ' ';
      rooks += name;
    }
    EXPECT_EQ(rooks, c.rooks) << c.fen;
    // The KQkq form can lose the rook: with rooks on a1 and d1, a right for d1 is written as Q,
    // which X-FEN reads as a1. That is why only the Shredder form is read back below.
    const std::string standard = fen_of(*b), shredder = fen_of(*b, true);
    EXPECT_EQ(castling_field(standard), c.field) << c.fen;
    EXPECT_EQ(castling_field(shredder), c.field960) << c.fen;
    // The Shredder-FEN reads back to the same rights and rooks in either mode.
    for (bool mode : {false, true}) {
      auto again = from_fen(shredder.c_str(), mode);
      EXPECT_EQ(again->castle_flags, b->castle_flags) << shredder;
      for (int right = 0; right < CASTLE_RIGHTS; ++right)
        EXPECT_EQ(again->castle_rook[right], b->castle_rook[right]) << shredder;
      EXPECT_EQ(fen_of(*again, true), shredder);
      // The key depends on the rights, not on the notation they were read from, so both modes must
      // agree.
      EXPECT_EQ(again->key, b->key) << shredder;
    }
  }
}

TEST(BoardFen, CastlingIsStandardOnlyWithKingsAndRooksAtHome) {
  // Only rights still held count. The shuffled back rank is standard once its castling field is
  // "-", and a rook on b1 matters only when B names it.
  struct {
    const char* fen;
    bool standard;
  } cases[] = {
      {START_FEN, true},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", false},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w - - 0 1", true},
      {"r3k2r/8/8/8/8/8/8/1R2K2R w Hq - 0 1", true},
      {"r3k2r/8/8/8/8/8/8/1R2K2R w HBq - 0 1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(castling_is_standard(*from_fen(c.fen)), c.standard) << c.fen;
}

TEST(BoardFen, DisplayPrintsFenGridAndSide) {
  auto b = from_fen("4k3/8/8/8/8/8/8/4K2R b K - 0 1");
  ::testing::internal::CaptureStdout();
  board_disp(*b);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // No empty line: an interface reading the output takes one for a fault.
  std::string expected = "4k3/8/8/8/8/8/8/4K2R b K - 0 1\n- - - - k - - - \n";
  // Ranks are printed from 8 down to 1, so these six empty rows are ranks 7 to 2.
  for (int i = 0; i < 6; ++i) expected += "- - - - - - - - \n";
  expected += "- - - - K - - R \nblack to play\n";
  EXPECT_EQ(out, expected);
}

TEST(BoardFen, KeyHistoryStaysInsideItsSlots) {
  // A huge FEN clock keeps the clock but reserves a bounded number of blank keys.
  auto b = from_fen("4k3/8/8/8/8/8/8/1N2K3 w - - 5000 1");
  EXPECT_EQ(b->halfmove_clock, 5000);
  EXPECT_EQ(b->key_count, KEY_HISTORY_FEN_LIMIT);
  // The reserved keys are all 0 and so equal to one another; they must not be taken for a
  // repetition.
  EXPECT_FALSE(position_repeats(*b));

  // 3000 reversible moves: the count never passes the history, repetitions are still seen.
  auto g = from_fen("1n2k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
  const char* cycle[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
  for (int i = 0; i < 3000; ++i) {
    play(*g, cycle[i % 4]);
    ASSERT_LE(g->key_count, KEY_HISTORY_SIZE);
    ASSERT_GE(g->key_count, 1);
    // The four moves bring both knights home, so the start position first recurs after the move
    // with i = 3. From then on each position has occurred before.
    if (i >= 3) {
      ASSERT_TRUE(position_repeats(*g)) << i;
    }
  }
  EXPECT_EQ(g->halfmove_clock, 3000);
  EXPECT_EQ(rebuild_mismatch(*g), "");
}

TEST(BoardFen, CopyCarriesThePositionAndTheKeysInUse) {
  auto g = from_fen("1n2k3/8/8/8/8/8/8/1N2K3 w - - 7 1");
  const char* cycle[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
  for (const char* m : cycle) play(*g, m);
  ASSERT_TRUE(position_repeats(*g));
  auto copy = std::make_unique<board>();
  // Fills the target with ones first, so a byte that board_copy skips can't match by chance.
  std::memset(static_cast<void*>(copy.get()), 0xFF, sizeof(board));
  board_copy(*copy, *g);
  // Compares the bytes in front of key_history, which makes the member order matter: a member
  // placed behind the history would not be compared here.
  EXPECT_EQ(std::memcmp(copy.get(), g.get(), offsetof(board, key_history)), 0);
  // Only the first key_count keys are compared, as slots beyond the count need not be copied. Here
  // those are seven blank keys for the clock, then the keys from play.
  EXPECT_EQ(std::memcmp(copy->key_history, g->key_history, g->key_count * sizeof(hash_key)), 0)
      << "the blank keys of the clock and every played key";
  // Both go on alike: the same keys, the same repetitions.
  for (int i = 0; i < 8; ++i) {
    // The first round ended on the start position, so the same cycle can be played again. Each
    // board gets its own moves, so a difference in the carried state shows up as a differing key
    // or repetition.
    play(*g, cycle[i % 4]);
    play(*copy, cycle[i % 4]);
    EXPECT_EQ(copy->key, g->key) << i;
    EXPECT_EQ(position_repeats(*copy), position_repeats(*g)) << i;
  }
  EXPECT_EQ(rebuild_mismatch(*copy), "");
}
