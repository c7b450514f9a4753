/*
 * Tests making and unmaking moves, null moves, the key predicted for a move and the board's own
 * consistency check. The usual pattern copies the board, makes a move, checks the changed fields
 * and a full rebuild, then unmakes it and compares bytes with the copy. This demands that unmake
 * restores list slots as well as squares. Further tests cover the key history, which feeds
 * repetition detection and is shortened when full.
 */
#include "board/makemove.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/board_test_util.h"
#include "board/consistency.h"
#include "board/keys.h"
#include "board/move.h"

using namespace board_test;

namespace {

// Compares the raw bytes of the fields declared before key_history. The history itself is left
// out, because a make writes a key there. A new field that unmake must restore has to be declared
// before key_history, or this compare will miss it.
bool same_position(const board& a, const board& b) {
  return std::memcmp(&a, &b, offsetof(board, key_history)) == 0;
}

}  // namespace

TEST(MakeMove, ClocksEnPassantAndHistory) {
  auto b = from_fen(START_FEN);
  const hash_key start_key = b->key;
  play(*b, "e2e4");
  EXPECT_EQ(b->ep_square, 0);
  EXPECT_EQ(b->halfmove_clock, 0);
  EXPECT_EQ(b->key_count, 1);
  // The history stores the key from before each move, so the first entry is the start position and
  // the current key is not in it.
  EXPECT_EQ(b->key_history[0], start_key);
  play(*b, "g8f6");
  EXPECT_EQ(b->halfmove_clock, 1);
  EXPECT_EQ(b->key_count, 2);
  play(*b, "g1f3 f6e4");
  EXPECT_EQ(b->halfmove_clock, 0);  // a capture
  EXPECT_EQ(b->capture_square, sq("e4"));
  EXPECT_EQ(b->captured_piece, WHITE_PAWN);
  play(*b, "d2d4");
  EXPECT_EQ(b->ep_square, 0);  // no black pawn beside d4
  EXPECT_EQ(b->capture_square, 0);
  EXPECT_EQ(b->captured_piece, 0);
  EXPECT_EQ(rebuild_mismatch(*b), "");
}

// The castling rights are bits: 1 and 2 for White's king and queen side, 4 and 8 for Black's.
// White castling clears 1 and 2 and leaves 12; Black castling leaves 3.
TEST(MakeMove, CastlingMovesTheRookInItsSlotAndBack) {
  struct {
    const char* fen;
    const char* move;
    const char* rook_from;
    const char* rook_to;
    int flags_after;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "h1", "f1", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "a1", "d1", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "h8", "f8", 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "a8", "d8", 3},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    auto before = std::make_unique<board>(*b);
    // Read before the move, because afterwards the rook's old square no longer leads to its slot.
    const int slot = b->list_index[sq(c.rook_from)];
    const move m = find_move(*b, c.move);
    ASSERT_TRUE(move_is_castle(m));
    undo_info undo;
    make_move(*b, m, undo);
    EXPECT_EQ(b->castle_flags, c.flags_after) << c.move;
    EXPECT_EQ(b->squares[sq(c.rook_from)], EMPTY);
    EXPECT_EQ(b->list_index[sq(c.rook_to)], slot);
    // The side comes from the copy, since making the move has passed the turn to the opponent.
    EXPECT_EQ(b->piece_list[before->side_to_move][slot], sq(c.rook_to));
    EXPECT_EQ(rebuild_mismatch(*b), "") << c.move;
    unmake_move(*b, m, undo);
    EXPECT_TRUE(same_position(*before, *b)) << c.move;
  }
}

// A right is lost when its king or rook leaves home and also when its rook is captured there. The
// move h8h1 does both: it clears 4 for the mover and 1 for the rook taken, so 15 becomes 2 | 8.
TEST(MakeMove, CastlingRightsLostByMovesAndCaptures) {
  struct {
    const char* fen;
    const char* moves;
    int flags;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/B3K2R w Kkq - 0 1", "a1h8", 1 | 8},  // rook taken on h8
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h2", 2 | 4 | 8},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 1 | 4},  // both queen-side rooks
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d1", 4 | 8},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8e7", 1 | 2},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 2 | 8},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    play(*b, c.moves);
    EXPECT_EQ(b->castle_flags, c.flags) << c.fen << " " << c.moves;
    EXPECT_EQ(rebuild_mismatch(*b), "") << c.moves;
  }
}

TEST(MakeMove, EnPassantCaptureAndItsUnmake) {
  auto b = from_fen("4k3/8/8/1pPp4/8/8/8/4K3 w - d6 0 1");
  auto before = std::make_unique<board>(*b);
  // Black has two pawns, so taking one out and putting it back must leave both in their old slots.
  // The slot is noted here for the check after unmake.
  const int slot = b->list_index[sq("d5")];
  const move m = find_move(*b, "c5d6");
  ASSERT_TRUE(move_is_en_passant(m));
  undo_info undo;
  make_move(*b, m, undo);
  EXPECT_EQ(b->squares[sq("d5")], EMPTY);
  EXPECT_EQ(b->squares[sq("d6")], WHITE_PAWN);
  // capture_square is where the capturing pawn lands, d6, and not d5, where the captured pawn
  // stood.
  EXPECT_EQ(b->capture_square, sq("d6"));
  EXPECT_EQ(b->captured_piece, BLACK_PAWN);
  EXPECT_EQ(b->pawn_count[BLACK], 1);
  EXPECT_EQ(rebuild_mismatch(*b), "");
  unmake_move(*b, m, undo);
  EXPECT_EQ(b->list_index[sq("d5")], slot);
  EXPECT_TRUE(same_position(*before, *b));
}

// The piece list runs from king through queen, rook and bishop to knight, and a new piece goes
// behind those of its own kind. With king, rook and two knights in slots 0 to 3, a new knight gets
// slot 4, a queen 1, and a rook or bishop 2.
TEST(MakeMove, PromotionsTakeTheirSlotInThePieceList) {
  struct {
    const char* fen;
    const char* move;
    int slot;  // expected slot of the new piece
  } cases[] = {
      {"4k3/P7/8/8/8/8/8/1NN1K1R1 w - - 0 1", "a7a8n", 4},  // after both knights
      {"4k3/P7/8/8/8/8/8/1NN1K1R1 w - - 0 1", "a7a8q", 1},  // directly after the king
      {"4k3/P7/8/8/8/8/8/1NN1K1R1 w - - 0 1", "a7a8r", 2},  // after the rook
      {"4k3/P7/8/8/8/8/8/1NN1K1R1 w - - 0 1", "a7a8b", 2},  // before the knights
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 1},
      {"4k3/8/8/8/8/8/p7/4K2Q b - - 0 1", "a2a1q", 1},
  };
  for (const auto& c : cases) {
    auto b = from_fen(c.fen);
    auto before = std::make_unique<board>(*b);
    // Saved now because make_move changes side_to_move, and the pawn count below is the mover's.
    const colour me = b->side_to_move;
    const int pawn_slot = b->list_index[move_from(find_move(*b, c.move))];
    const move m = find_move(*b, c.move);
    ASSERT_TRUE(move_is_promotion(m));
    undo_info undo;
    make_move(*b, m, undo);
    EXPECT_EQ(b->list_index[move_to(m)], c.slot) << c.move;
    EXPECT_EQ(b->squares[move_to(m)], move_promote_piece(m));
    // Holds for promotions without a capture too: the promotion square is recorded as
    // capture_square either way.
    EXPECT_EQ(b->capture_square, move_to(m));
    EXPECT_EQ(b->halfmove_clock, 0);
    EXPECT_EQ(b->pawn_count[me], before->pawn_count[me] - 1);
    EXPECT_EQ(rebuild_mismatch(*b), "") << c.move;
    unmake_move(*b, m, undo);
    // The pawn must return to the slot it had, not merely to the end of the pawn list.
    EXPECT_EQ(b->list_index[move_from(m)], pawn_slot);
    EXPECT_TRUE(same_position(*before, *b)) << c.move;
  }
}

TEST(MakeMove, NullMoveClearsEnPassantAndRestores) {
  auto b = from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 4 1");
  auto before = std::make_unique<board>(*b);
  undo_info undo;
  make_null_move(*b, undo);
  // Two entries change: the turn and the en-passant file. file_of counts from 4, so the d-file
  // gives 7 and entry 775, the fourth of the en-passant entries that begin at 772.
  EXPECT_EQ(b->key ^ before->key,
            random_table[RANDOM_TURN] ^ random_table[768 + file_of(sq("d6"))]);
  EXPECT_EQ(b->ep_square, 0);
  EXPECT_EQ(b->side_to_move, BLACK);
  // The clock falls from 4 to 0, so a null move ends the run of reversible plies just as a capture
  // does.
  EXPECT_EQ(b->halfmove_clock, 0);
  EXPECT_EQ(b->key_count, before->key_count + 1);
  EXPECT_EQ(b->key, compute_key(*b));
  unmake_null_move(*b, undo);
  EXPECT_TRUE(same_position(*before, *b));
}

// A make on a full key history drops the oldest keys; the unmake then counts its key off the
// shortened history rather than going back to the count before the make.
TEST(MakeMove, UnmakeAfterTheHistoryWasShortened) {
  for (const bool null_move : {false, true}) {
    SCOPED_TRACE(null_move ? "null move" : "move");
    auto b = from_fen("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 7 30");
    // Each key is its index plus one, so a value found later tells which slot it came from.
    for (int i = 0; i < KEY_HISTORY_SIZE; ++i) b->key_history[i] = static_cast<hash_key>(i + 1);
    b->key_count = KEY_HISTORY_SIZE;
    auto before = std::make_unique<board>(*b);
    const move m = move_parse("e5d6", *b);
    undo_info undo;
    if (null_move)
      make_null_move(*b, undo);
    else
      make_move(*b, m, undo);
    ASSERT_EQ(b->key_count, KEY_HISTORY_KEEP + 1);
    EXPECT_EQ(b->key_history[KEY_HISTORY_KEEP], before->key);
    // The last key kept is the newest of the old ones, so shortening moves the tail of the history
    // to the front. The key from before this make follows it.
    EXPECT_EQ(b->key_history[KEY_HISTORY_KEEP - 1], static_cast<hash_key>(KEY_HISTORY_SIZE));
    if (null_move)
      unmake_null_move(*b, undo);
    else
      unmake_move(*b, m, undo);
    EXPECT_EQ(b->key_count, KEY_HISTORY_KEEP);
    // The count rightly differs after the shortening, so it is evened out before the byte compare.
    b->key_count = before->key_count;
    EXPECT_TRUE(same_position(*before, *b));
  }
}

TEST(MakeMove, RepetitionsSeenOnlyWithinTheReversiblePlies) {
  auto b = from_fen(START_FEN);
  play(*b, "g1f3 g8f6 f3g1");
  EXPECT_FALSE(position_repeats(*b));
  play(*b, "f6g8");
  EXPECT_TRUE(position_repeats(*b));  // fourth ply back is the start position
  // A pawn move cannot be reversed, so no earlier position counts any more.
  play(*b, "e2e4");
  EXPECT_FALSE(position_repeats(*b));

  // The same cycle with null moves instead of the black knight moves is not a repetition.
  auto n = from_fen(START_FEN);
  undo_info undo;
  play(*n, "g1f3");
  make_null_move(*n, undo);
  play(*n, "f3g1");
  make_null_move(*n, undo);
  // The key does match the start position and four keys are stored, so the answer below comes from
  // the null moves resetting the clock and not from a missing key.
  EXPECT_EQ(n->key, from_fen(START_FEN)->key);
  EXPECT_EQ(n->key_count, 4);
  EXPECT_FALSE(position_repeats(*n));
}

// The key predicted before a move equals the key make_move produces, for every pseudo-legal move
// two plies deep: castles, rights lost by rook and king moves and captures, en-passant squares
// set only beside an enemy pawn, en-passant captures, promotions with and without capture.
TEST(MakeMove, KeyAfterMoveMatchesTheMadeMove) {
  const char* fens[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      // Chess960: the king onto its rook's square, the rook onto the king's, the king staying.
      "1r2k1r1/8/8/8/8/8/8/R4KR1 w GAgb - 0 1",
      "2r3kr/8/8/8/8/8/8/RK5R b HAhc - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    // Rook-file letters such as GAgb need no chess960 flag, which only affects how KQkq is read.
    auto b = from_fen(fen);
    auto first = new_list();
    auto second = new_list();
    int compared = 0;
    generate_moves(*first, *b);
    for (int i = 0; i < first->size; ++i) {
      const move m = first->moves[i];
      // The prediction has to be taken while the board still stands before the move.
      const hash_key predicted = key_after_move(*b, m);
      undo_info undo;
      make_move(*b, m, undo);
      EXPECT_EQ(predicted, b->key) << text_of(m);
      ++compared;
      // The same list serves every first move, which relies on generate_moves starting it afresh.
      generate_moves(*second, *b);
      for (int j = 0; j < second->size; ++j) {
        const move reply = second->moves[j];
        const hash_key reply_predicted = key_after_move(*b, reply);
        undo_info reply_undo;
        make_move(*b, reply, reply_undo);
        EXPECT_EQ(reply_predicted, b->key) << text_of(m) << " " << text_of(reply);
        ++compared;
        unmake_move(*b, reply, reply_undo);
      }
      // Every reply has been unmade by now, so the undo records are used in reverse order, as they
      // must be.
      unmake_move(*b, m, undo);
    }
    // The first moves alone would only equal first->size, so a larger count proves that replies
    // were compared too.
    EXPECT_GT(compared, first->size);
  }
}

TEST(BoardConsistency, HoldsAfterEveryMoveAndCatchesEachKindOfCorruption) {
  auto b = from_fen("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1");
  ASSERT_TRUE(board_is_consistent(*b));
  auto list = new_list();
  generate_legal_moves(*list, *b);
  for (int i = 0; i < list->size; ++i) {
    undo_info undo;
    make_move(*b, list->moves[i], undo);
    EXPECT_TRUE(board_is_consistent(*b)) << text_of(list->moves[i]);
    // The rebuild is a second opinion, independent of the check under test.
    EXPECT_EQ(rebuild_mismatch(*b), "") << text_of(list->moves[i]);
    unmake_move(*b, list->moves[i], undo);
  }
  struct corruption {
    const char* what;
    void (*apply)(board&);
  };
  // Each entry breaks one thing and leaves the rest alone, so a check that skips that field shows
  // up by name. The kind set loses its lowest man through x & (x - 1), and the pawn list's closing
  // zero is overwritten with 68, the number of a1.
  const corruption cases[] = {
      {"a man moved on the squares only",
       [](board& c) { std::swap(c.squares[sq("e2")], c.squares[sq("e3")]); }},
      {"a stale position key", [](board& c) { c.key ^= 1; }},
      {"a stale pawn key", [](board& c) { c.pawn_key ^= 1; }},
      {"a stale material key", [](board& c) { c.material_key ^= 1; }},
      {"a piece-square sum off by one", [](board& c) { ++c.opening_sum; }},
      {"a kind count off by one", [](board& c) { ++c.kind_count[piece_index[WHITE_PAWN]]; }},
      {"a kind set missing a man",
       [](board& c) { c.kind_bits[KNIGHT_KIND] &= c.kind_bits[KNIGHT_KIND] - 1; }},
      {"a list slot pointing elsewhere", [](board& c) { c.list_index[sq("e2")] = 7; }},
      {"a list that lost its end mark",
       [](board& c) { c.pawn_list[WHITE][c.pawn_count[WHITE]] = 68; }},
  };
  for (const corruption& c : cases) {
    // A fresh board for each case keeps one corruption from hiding behind another.
    auto start = from_fen(START_FEN);
    c.apply(*start);
    EXPECT_FALSE(board_is_consistent(*start)) << c.what;
  }
}
