/*
 * Runs the move pickers on fixed positions and compares what they yield with the legal move
 * generator, then checks the tables that feed their ordering. The helpers drain a picker into a
 * vector, so a test can look at the whole order at once. The tests seed killers, counter moves,
 * follow-up moves and history by hand, either before a picker is set up or before one of the
 * update functions is called. Those tables live in the shared thread records and the shared
 * history object, so the fixture clears them before each test and loops clear them again where
 * cases must not add up. A height passed to a function has to match the killer row and the
 * current-line entries that were seeded.
 */
#include "search/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "board/move.h"
#include "board/see.h"
#include "search/search_test_setup.h"

namespace {

// The picker overwrites its class value as it advances, so the value is copied together with the
// move it belongs to.
struct picked {
  move m;
  int class_value;
};

// With quiets_pruned, also checks that only the quiet stages' moves come without a prefetch.
std::vector<picked> run_main_picker(board& b, move table_move, int height, int thread,
                                    bool quiets_pruned = false) {
  // The check information has to be computed for this very position first, because the picker's
  // set-up takes it as input.
  check_info checks;
  compute_checks(b, checks);
  move_picker p;
  const search_thread& t = thread_record(thread);
  sort_init(t, p, b, checks, 5, height, table_move);
  // The hint is set on the prepared picker before the first move is drawn, so it holds for the
  // whole run.
  p.quiets_pruned = quiets_pruned;
  std::vector<picked> out;
  for (move m = next_move(t, p); m != MOVE_NONE; m = next_move(t, p)) {
    out.push_back({m, p.class_value});
    // The stage is read after the move came back, so it must still name the stage that produced
    // that move. The range test also needs the quiet stages to stay contiguous in the enum, from
    // the killers to the quiet moves.
    const bool quiet_stage = p.stage >= STAGE_KILLERS && p.stage <= STAGE_QUIET_MOVES;
    EXPECT_EQ(p.prefetched, !(quiets_pruned && quiet_stage)) << m;
  }
  return out;
}

// Unlike the main picker, this one takes no thread record, so neither killers nor a height come
// into it; depth and node type decide what it offers.
std::vector<move> run_qs_picker(board& b, int depth, move table_move, int node_type) {
  check_info checks;
  compute_checks(b, checks);
  qs_picker p;
  qs_sort_init(p, b, checks, depth, table_move, node_type);
  std::vector<move> out;
  for (move m = qs_next_move(p); m != MOVE_NONE; m = qs_next_move(p)) out.push_back(m);
  return out;
}

// A multiset keeps duplicates, so comparing it with a picker's output fails on a move given twice
// as well as on a missing or illegal one.
std::multiset<move> legal_moves(board& b) {
  move_list list;
  generate_legal_moves(list, b);
  return std::multiset<move>(list.moves, list.moves + list.size);
}

// Stage rank of a main-picker class value: the order in which the stages come.
int stage_rank(int class_value) {
  // Rank 5 is absent from the named cases because quiet moves have no fixed class; the default
  // branch recognises them. Losing captures rank 6, after the quiet moves.
  switch (class_value) {
    case CLASS_TABLE_MOVE:
      return 0;
    case CLASS_WINNING_CAPTURE:
      return 1;
    case CLASS_KILLER:
      return 2;
    case CLASS_COUNTER_MOVE:
      return 3;
    case CLASS_FOLLOWUP_MOVE:
      return 4;
    case CLASS_LOSING_CAPTURE:
      return 6;
    default:
      // A quiet move carries a hit ratio from 0 to CLASS_HIT_RATIO_MAX as its class. Anything else
      // gets 99, which the stage-order test rejects explicitly.
      return class_value >= 0 && class_value <= CLASS_HIT_RATIO_MAX ? 5 : 99;
  }
}

// A move that does not parse is recorded as a failure but still returned as MOVE_NONE, because a
// fatal assertion cannot be used in a function that returns a value.
move find_move(board& b, const char* text) {
  const move m = move_parse(text, b);
  EXPECT_NE(m, MOVE_NONE) << text;
  return m;
}

// Positions with captures of every kind: winning, losing, en passant, promotions, pins, castles.
constexpr const char* ORDERING_FENS[] = {
    START_FEN,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "1r2k3/P1P5/8/3pP3/8/8/6q1/4K2R w K d6 0 1",
    "4k3/8/8/1b6/8/3N4/8/5KN1 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p1q1/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 1 3",
};

// White to move; b6b7 is a quiet push to the seventh rank, g2g3 a quiet move.
constexpr const char* PUSH_TO_SEVENTH_FEN = "4k3/8/1P6/8/8/8/6P1/4K3 w - - 0 1";

}  // namespace

class Ordering : public ::testing::Test {
 protected:
  // Runs before each test, so killers, histories and line entries left by one test cannot change
  // the order seen in the next.
  void SetUp() override {
    search_test_setup();
    ordering_clear();
    search_threads_reset();
  }
};

// Compares move_list_sort with std::stable_sort on the same data, so both the descending order and
// the order among equal values are fixed.
TEST_F(Ordering, SortIsStableAndDescending) {
  // The constant seed gives the same lists on each run, which makes a failure repeatable.
  std::mt19937 random(12345);
  // Covers the empty list, a single entry and long lists; the last size needs a move_list with
  // room for 256 entries.
  for (int size : {0, 1, 2, 7, 40, 255, 256}) {
    move_list list;
    list.size = size;
    std::vector<std::pair<int, move>> expected;
    for (int i = 0; i < size; ++i) {
      // Numbering the moves from 1 records their original position, so a swap of two equal values
      // shows up in the moves.
      list.moves[i] = static_cast<move>(i + 1);
      // Only the seven values from -3 to 3 occur, so longer lists are full of ties. The remainder
      // is made an int before 3 is subtracted, since unsigned arithmetic would wrap instead of
      // going negative.
      list.values[i] = static_cast<std::int16_t>(static_cast<int>(random() % 7) - 3);
      expected.push_back({list.values[i], list.moves[i]});
    }
    // Looks at the value alone; comparing the moves too would hide whether ties keep their order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& c) { return a.first > c.first; });
    move_list_sort(list);
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(list.values[i], expected[i].first) << size << " @" << i;
      EXPECT_EQ(list.moves[i], expected[i].second) << size << " @" << i;
    }
  }
}

// Checks completeness and order together: the multiset comparison finds lost, repeated and illegal
// moves, and the walk over the ranks finds a stage that comes too early or too late.
TEST_F(Ordering, MainPickerYieldsEveryLegalMoveOnceInStageOrder) {
  struct {
    const char* fen;
    const char* table_move;  // nullptr for none
    const char* killer1;
    const char* killer2;
  } cases[] = {
      {ORDERING_FENS[0], "g1f3", "g1f3", "e2e4"},  // killer equal to the table move
      {ORDERING_FENS[1], "e1g1", "d2d3", nullptr},
      {ORDERING_FENS[2], "e2a6", "a2a3", "e1c1"},
      {ORDERING_FENS[3], nullptr, "h1h8", "e1f1"},
      {ORDERING_FENS[4], "d3b4", "g1h3", nullptr},  // table move pinned: illegal
      {ORDERING_FENS[5], "a1a3", "b1c3", nullptr},  // table move not pseudo-legal
  };
  for (const auto& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    const move table_move = c.table_move ? find_move(b, c.table_move) : MOVE_NONE;
    // Row 3 is used because the picker below runs at height 3; killers in another row would not be
    // offered.
    main_thread().killers[3][0] = c.killer1 ? find_move(b, c.killer1) : MOVE_NONE;
    main_thread().killers[3][1] = c.killer2 ? find_move(b, c.killer2) : MOVE_NONE;
    const std::vector<picked> order = run_main_picker(b, table_move, 3, 0);

    std::multiset<move> got;
    for (const picked& p : order) got.insert(p.m);
    EXPECT_EQ(got, legal_moves(b)) << c.fen;

    const bool table_legal = legal_moves(b).count(table_move) > 0;
    // Fatal, because the next check reads the first element.
    ASSERT_FALSE(order.empty()) << c.fen;
    // Works in both directions: a legal table move must come first, and an illegal one must not.
    // Without a table move both sides are false, since the collected moves never include
    // MOVE_NONE.
    EXPECT_EQ(order[0].m == table_move, table_legal) << c.fen;
    int previous_rank = -1;
    // 1 << 20 serves as "no bound yet", so the first capture of a stage passes the comparison.
    int previous_capture_value = 1 << 20;
    for (const picked& p : order) {
      const int rank = stage_rank(p.class_value);
      EXPECT_NE(rank, 99) << c.fen << " class " << p.class_value;
      EXPECT_GE(rank, previous_rank) << c.fen;
      // Values are only comparable within one stage, so a new rank starts with a fresh bound.
      if (rank != previous_rank) previous_capture_value = 1 << 20;
      previous_rank = rank;
      // The table move may be a capture or a quiet move, so the checks on the kind of move do not
      // apply to it; its rank has already been checked.
      if (p.m == table_move) continue;
      const bool capture = move_is_capture_or_promotion(p.m, b);
      if (rank == 1 || rank == 6) {
        EXPECT_TRUE(capture) << c.fen;
      }
      if (rank >= 2 && rank <= 5) {
        EXPECT_FALSE(capture) << c.fen;
      }
      if (rank == 1) {
        EXPECT_TRUE(capture_is_winning(p.m, b)) << c.fen;
      }
      if (rank == 6) {
        EXPECT_FALSE(capture_is_winning(p.m, b)) << c.fen;
      }
      // Descending order is required of the winning captures only; for losing captures the test
      // fixes the stage but not the order within it.
      if (rank == 1) {
        const int v = capture_order_value(p.m, b);
        EXPECT_LE(v, previous_capture_value) << c.fen;
        previous_capture_value = v;
      }
      if (rank == 2) {
        EXPECT_TRUE(p.m == main_thread().killers[3][0] || p.m == main_thread().killers[3][1])
            << c.fen;
      }
    }
  }
}

// Runs the same position twice, with and without the hint, and compares move by move: the hint may
// affect prefetching but not the result.
TEST_F(Ordering, PrunedQuietsHintChangesNoMoveAndNoClass) {
  for (const char* fen : ORDERING_FENS) {
    board b;
    board_from_fen(b, fen);
    // Calls move_parse directly because h2h3 is not playable in each position; in the third one a
    // black pawn stands on h3. find_move would report that as a failure.
    main_thread().killers[3][0] = move_parse("h2h3", b);  // a killer stage where h2h3 is legal
    const std::vector<picked> plain = run_main_picker(b, MOVE_NONE, 3, 0);
    const std::vector<picked> hinted = run_main_picker(b, MOVE_NONE, 3, 0, true);
    // Fatal, because the loop indexes both vectors with the size of the first.
    ASSERT_EQ(plain.size(), hinted.size()) << fen;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(plain[i].m, hinted[i].m) << fen << " #" << i;
      EXPECT_EQ(plain[i].class_value, hinted[i].class_value) << fen << " #" << i;
    }
  }
}

TEST_F(Ordering, CounterAndFollowUpMovesComeAfterKillers) {
  board b;
  board_from_fen(b, ORDERING_FENS[1]);
  // Previous moves ...Nc6 (b8c6) by black, and Bc4 (f1c4) by white before it.
  const move previous = static_cast<move>((57 << 6) | 42);
  // A move is coded as from * 64 + to with a1 = 0, so f1 is 5 and c4 is 3 * 8 + 2 = 26.
  const move before_previous = static_cast<move>((5 << 6) | 26);
  // The picker runs at height 2: entry 1 is the opponent's last move and entry 0 the own move
  // before it.
  main_thread().current_line[0] = before_previous;
  main_thread().current_line[1] = previous;
  const move counter = find_move(b, "d2d3");
  const move followup = find_move(b, "b1c3");
  const move killer = find_move(b, "h2h3");
  main_thread().killers[2][0] = killer;
  // A slot is the moved piece's index times 64 plus its target square, here the black knight on c6
  // (42).
  main_thread().counter_moves[piece_index[BLACK_KNIGHT] * 64 + 42][0] = counter;
  main_thread().counter_moves[piece_index[BLACK_KNIGHT] * 64 + 42][1] =
      killer;  // offered once only
  main_thread().followup_moves[piece_index[WHITE_BISHOP] * 64 + 26][0] = followup;
  // Quiet moves: history, plus counter history under the previous move, plus follow-up history
  // under the move before it.
  const move by_counter = find_move(b, "a2a3"), by_followup = find_move(b, "g2g3");
  const move by_history = find_move(b, "b2b3");
  // Each of the three quiet moves gets its score from a different table, so the expected order
  // 500, 300, 100 appears only if all three tables count.
  history.slots[history_index(b, by_history)].value.store(100);
  counter_history_set(piece_index[BLACK_KNIGHT] * 64 + 42, history_index(b, by_counter), 500);
  followup_history_set(piece_index[WHITE_BISHOP] * 64 + 26, history_index(b, by_followup), 300);
  const std::vector<picked> order = run_main_picker(b, MOVE_NONE, 2, 0);
  std::vector<move> by_class[3], quiets;
  for (const picked& p : order) {
    if (p.class_value == CLASS_KILLER) by_class[0].push_back(p.m);
    if (p.class_value == CLASS_COUNTER_MOVE) by_class[1].push_back(p.m);
    if (p.class_value == CLASS_FOLLOWUP_MOVE) by_class[2].push_back(p.m);
    // Stages that come before the quiet moves need classes above CLASS_HIT_RATIO_MAX, or their
    // moves would land at the front of this list and shift the three entries checked below.
    if (p.class_value <= CLASS_HIT_RATIO_MAX) quiets.push_back(p.m);
  }
  ASSERT_GE(quiets.size(), 3u);
  EXPECT_EQ(quiets[0], by_counter);
  EXPECT_EQ(quiets[1], by_followup);
  EXPECT_EQ(quiets[2], by_history);
  EXPECT_EQ(by_class[0], std::vector<move>{killer});
  EXPECT_EQ(by_class[1], std::vector<move>{counter});
  EXPECT_EQ(by_class[2], std::vector<move>{followup});
  std::multiset<move> got;
  for (const picked& p : order) got.insert(p.m);
  EXPECT_EQ(got, legal_moves(b));
}

// In check the picker has its whole list ready after sort_init, so the test reads the list
// directly before drawing from it.
TEST_F(Ordering, EvasionsArePreScoredLegalMoves) {
  struct {
    const char* fen;
    const char* table_move;
  } cases[] = {
      {"4k3/8/8/8/1b6/1N6/8/R3K3 w Q - 0 1", "b3d2"},
      {"4k3/8/8/8/8/5n2/8/4K2R w K - 0 1", "e1f2"},
      {"r3k3/8/8/8/8/8/5q2/4K1R1 w - - 0 1", nullptr},
  };
  for (const auto& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    const move table_move = c.table_move ? find_move(b, c.table_move) : MOVE_NONE;
    check_info checks;
    compute_checks(b, checks);
    // Fatal, because a position without a check would exercise the ordinary stages instead.
    ASSERT_GT(checks.count, 0) << c.fen;
    move_picker p;
    sort_init(main_thread(), p, b, checks, 3, 4, table_move);
    // Taken before the first move is drawn, so it shows what set-up alone leaves in the list.
    const int replies = p.list.size;
    std::multiset<move> got;
    // The largest 16-bit value, so the first entry passes.
    int previous_value = 32767;
    for (int i = 0; i < p.list.size; ++i) {
      EXPECT_LE(p.list.values[i], previous_value) << c.fen;
      previous_value = p.list.values[i];
    }
    for (move m = next_move(main_thread(), p); m != MOVE_NONE; m = next_move(main_thread(), p)) {
      EXPECT_EQ(p.class_value, CLASS_EVASION);
      if (got.empty() && table_move != MOVE_NONE) {
        EXPECT_EQ(m, table_move) << c.fen;
      }
      got.insert(m);
    }
    EXPECT_EQ(got, legal_moves(b)) << c.fen;
    // The list must hold no illegal entry even before moves are drawn, so its size equals the
    // number of legal replies.
    EXPECT_EQ(replies, static_cast<int>(got.size())) << c.fen;
  }
}

// Checks two directions: nothing unwanted is offered, and each wanted capture is. Losing captures
// at a non-PV node lie between the two, so the test accepts them either way.
TEST_F(Ordering, QuiescencePickerKeepsOnlyTacticalMoves) {
  struct {
    const char* fen;
    int depth;
    int node_type;
    const char* table_move;
  } cases[] = {
      {ORDERING_FENS[2], 0, CUT_NODE, "e2a6"},    {ORDERING_FENS[2], -1, CUT_NODE, "a2a3"},
      {ORDERING_FENS[2], 0, PV_NODE, nullptr},    {ORDERING_FENS[3], 0, CUT_NODE, "a7a8q"},
      {ORDERING_FENS[3], -2, PV_NODE, "h1h8"},    {ORDERING_FENS[5], 0, ALL_NODE, "d1g4"},
      {PUSH_TO_SEVENTH_FEN, 0, CUT_NODE, "b6b7"}, {PUSH_TO_SEVENTH_FEN, -1, CUT_NODE, "b6b7"},
      {PUSH_TO_SEVENTH_FEN, 0, CUT_NODE, "g2g3"},
  };
  for (const auto& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    const move table_move = c.table_move ? find_move(b, c.table_move) : MOVE_NONE;
    const std::vector<move> order = run_qs_picker(b, c.depth, table_move, c.node_type);
    const std::multiset<move> legal = legal_moves(b);
    std::set<move> seen;
    for (move m : order) {
      EXPECT_TRUE(seen.insert(m).second) << c.fen << " duplicate " << m;
      EXPECT_EQ(legal.count(m), 1u) << c.fen << " illegal " << m;
      const bool tactical = move_is_capture_or_promotion(m, b);
      if (c.depth < 0) {
        EXPECT_TRUE(tactical) << c.fen << " quiet move below depth 0";
      }
      // A quiet move other than the table move is acceptable only if it gives check, and the test
      // above already rules quiet moves out below depth 0.
      if (!tactical && m != table_move) {
        EXPECT_TRUE(move_gives_check(m, b)) << c.fen;
      }
      if (c.node_type != PV_NODE && m != table_move) {
        // Bits 12 and 13 hold the promotion piece; a promotion with both set is the one not
        // counted as an under-promotion.
        const bool under = (m & MOVE_KIND_MASK) == MOVE_PROMOTE && (m & 0x3000) != 0x3000;
        EXPECT_FALSE(under) << c.fen << " under-promotion at a non-PV node";
      }
    }
    // Every capture the rules accept is offered.
    for (move m : legal) {
      if (!move_is_capture_or_promotion(m, b)) continue;
      const bool under = (m & MOVE_KIND_MASK) == MOVE_PROMOTE && (m & 0x3000) != 0x3000;
      // A PV node wants each legal capture and promotion, losing ones and under-promotions
      // included; other nodes must offer only the winning ones that are not under-promotions.
      const bool wanted = c.node_type == PV_NODE || (!under && capture_is_winning(m, b));
      if (wanted) {
        EXPECT_EQ(seen.count(m), 1u) << c.fen << " missing capture " << m;
      }
    }
    if (table_move != MOVE_NONE) {
      const bool tactical = move_is_capture_or_promotion(table_move, b);
      // The rank test is written for White, which fits because White is to move in each of these
      // cases.
      const bool to_seventh = piece_is_pawn(b.squares[move_from(table_move)]) &&
                              rank_of(move_to(table_move)) == rank_of(A8) - 1;
      // So b6b7 is offered at depth 0 but not at -1, and g2g3, which neither reaches the seventh
      // rank nor gives check, is not offered even at 0.
      const bool offered =
          tactical || (c.depth >= 0 && (to_seventh || move_gives_check(table_move, b)));
      EXPECT_EQ(!order.empty() && order[0] == table_move, offered) << c.fen;
    }
  }
}

// note_moves writes a score into each list entry; the expected value is rebuilt here
// independently, with the first matching rule deciding.
TEST_F(Ordering, NoteMovesScoresTableMoveCapturesKillersAndHistory) {
  board b;
  board_from_fen(b, ORDERING_FENS[2]);
  move_list list;
  generate_legal_moves(list, b);
  const move table_move = find_move(b, "e2a6");
  const move killer1 = find_move(b, "a2a3");
  const move killer2 = find_move(b, "g2g3");
  const move quiet = find_move(b, "e1f1");
  main_thread().killers[0][0] = killer1;
  main_thread().killers[0][1] = killer2;
  // A negative value differs from the zero of untouched quiet moves, so the test notices if
  // history is not read.
  history.slots[history_index(b, quiet)].value.store(-77);
  note_moves(main_thread(), list, b, 0, table_move);
  for (int i = 0; i < list.size; ++i) {
    const move m = list.moves[i];
    // The order of the branches matters: e2a6 is itself a capture, yet as the table move it must
    // score 32766 and not a capture value.
    int expected;
    if (m == table_move)
      expected = 32766;
    else if (move_is_capture_or_promotion(m, b))
      expected = capture_order_value(m, b) + (capture_is_winning(m, b) ? 31000 : -28000);
    else if (m == killer1)
      expected = 30000;
    else if (m == killer2)
      expected = 29999;
    else
      expected = history.slots[history_index(b, m)].value.load();
    EXPECT_EQ(list.values[i], expected) << m;
  }
}

// The raise is depth squared, and reaching 7680 triggers the halving: at depth 1 a start of 7678
// ends at 7679 and stays, while 7679 reaches 7680 and becomes 3840.
TEST_F(Ordering, HistoryUpdateRewardsTheCutoffMoveAndHalvesAtTheLimit) {
  board b;
  board_from_fen(b, ORDERING_FENS[1]);
  const move best = find_move(b, "d2d3");
  const move earlier_quiet = find_move(b, "h2h3");
  const move earlier_capture = find_move(b, "f3e5");
  const move played[3] = {earlier_quiet, earlier_capture, best};
  const int best_idx = history_index(b, best);
  const int quiet_idx = history_index(b, earlier_quiet);
  // This move is not among those played, so a change in its value shows that halving covers other
  // slots too.
  const int other_idx = history_index(b, find_move(b, "a2a3"));
  struct {
    int depth;
    int start;  // history of the best move before the update
    bool halves;
  } cases[] = {
      {1, 7678, false}, {1, 7679, true}, {3, 7671, true}, {3, 7670, false}, {2, 100, false}};
  for (const auto& c : cases) {
    // Clearing in the loop lets each case start from known values and counters.
    ordering_clear();
    history.slots[best_idx].value.store(static_cast<std::int16_t>(c.start));
    history.slots[other_idx].value.store(101);
    history_update(main_thread(), b, c.depth, 4, best, 3, played, true, false);
    const int raised = c.start + c.depth * c.depth;
    const int lowered = -c.depth * c.depth;
    // Rounds away from zero, so 101 becomes 51 and small values do not vanish.
    auto halve = [](int v) { return v > 0 ? (v + 1) / 2 : (v - 1) / 2; };
    EXPECT_EQ(history.slots[best_idx].value.load(), c.halves ? halve(raised) : raised) << c.start;
    EXPECT_EQ(history.slots[other_idx].value.load(), c.halves ? 51 : 101) << c.start;
    // The earlier quiet move keeps its full penalty even when the table is halved. With depth 3
    // and start 7671 it is -9 and not -5, so the halving has to come before this subtraction.
    EXPECT_EQ(history.slots[quiet_idx].value.load(), lowered) << c.start;
    // Both quiet moves gain one try, but only the cutoff move gains a hit: 2 of 2 against 1 of 2.
    EXPECT_EQ(history.slots[best_idx].hits.load(), 2);
    EXPECT_EQ(history.slots[best_idx].total.load(), 2);
    EXPECT_EQ(history.slots[quiet_idx].hits.load(), 1);
    EXPECT_EQ(history.slots[quiet_idx].total.load(), 2);
    EXPECT_EQ(main_thread().killers[4][0], best);
  }
}

// Separates what depends on a cutoff from what depends on being in check. Without a cutoff the
// best move still gains 3 * 3 = 9 but nothing is lowered or counted; in check the history stays
// put, while a cutoff still updates the counters and the killer.
TEST_F(Ordering, HistoryUpdateWithoutCutoffOrInCheck) {
  board b;
  board_from_fen(b, ORDERING_FENS[1]);
  const move best = find_move(b, "d2d3");
  const move earlier = find_move(b, "h2h3");
  const move played[2] = {earlier, best};
  struct {
    bool cutoff, in_check;
    int best_history, earlier_history, best_total, earlier_total;
    bool killer;
  } cases[] = {
      {false, false, 9, 0, 1, 1, false},
      {true, true, 0, 0, 2, 2, true},
      {false, true, 0, 0, 1, 1, false},
  };
  for (const auto& c : cases) {
    ordering_clear();
    // At height 2 this entry is the move being answered, so a valid counter slot exists and its
    // staying empty is meaningful.
    main_thread().current_line[1] = static_cast<move>((57 << 6) | 42);
    history_update(main_thread(), b, 3, 2, best, 2, played, c.cutoff, c.in_check);
    EXPECT_EQ(history.slots[history_index(b, best)].value.load(), c.best_history);
    EXPECT_EQ(history.slots[history_index(b, earlier)].value.load(), c.earlier_history);
    EXPECT_EQ(history.slots[history_index(b, best)].total.load(), c.best_total);
    EXPECT_EQ(history.slots[history_index(b, earlier)].total.load(), c.earlier_total);
    EXPECT_EQ(main_thread().killers[2][0] == best, c.killer);
    const int counter_slot = piece_index[BLACK_KNIGHT] * 64 + 42;
    EXPECT_EQ(main_thread().counter_moves[counter_slot][0], MOVE_NONE)
        << "counter only on a quiet cutoff";
  }
  // A quiet cutoff out of check records the counter move and its history.
  ordering_clear();
  main_thread().current_line[1] = static_cast<move>((57 << 6) | 42);
  history_update(main_thread(), b, 3, 2, best, 2, played, true, false);
  const int counter_slot = piece_index[BLACK_KNIGHT] * 64 + 42;
  EXPECT_EQ(main_thread().counter_moves[counter_slot][0], best);
  // The counter row of the answered move changes like the main history: plus 9 for the cutoff
  // move, minus 9 for the quiet move tried before it.
  EXPECT_EQ(history.counter[counter_slot][history_index(b, best)].load(), 9);
  EXPECT_EQ(history.counter[counter_slot][history_index(b, earlier)].load(), -9);
}

// The follow-up tables change only when the new move is related to the own move two plies back;
// the counter tables are checked in the same loop to show they have no such condition.
TEST_F(Ordering, FollowUpTablesLearnOnlyMovesConnectedToTheOwnPreviousMove) {
  const char* after_bc4 = ORDERING_FENS[1];  // last moves: Bc4 (f1c4), ...Nf6 (g8f6)
  const char* after_e4 = "rnbqkbnr/pppp1ppp/4p3/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
  const move bc4 = static_cast<move>((5 << 6) | 26), nf6 = static_cast<move>((62 << 6) | 45);
  const move e4 = static_cast<move>((12 << 6) | 28), e6 = static_cast<move>((52 << 6) | 44);
  struct {
    const char* fen;
    move before_previous, previous;
    const char* best;
    bool connected;
  } cases[] = {
      {after_bc4, bc4, nf6, "c4b5", true},   // the bishop moves on
      {after_bc4, bc4, nf6, "d2d3", true},   // the bishop on c4 covers d3
      {after_bc4, bc4, nf6, "h2h3", false},  // unrelated
      {after_bc4, bc4, nf6, "a2a3", false},
      {after_e4, e4, e6, "e4e5", true},   // starts where the pawn landed
      {after_e4, e4, e6, "d1e2", true},   // ends where the pawn came from
      {after_e4, e4, e6, "g1f3", true},   // pawn "attacks" towards the side not to move
      {after_e4, e4, e6, "d2d4", false},  // neither
  };
  for (const auto& c : cases) {
    board b;
    board_from_fen(b, c.fen);
    ordering_clear();
    main_thread().current_line[0] = c.before_previous;
    main_thread().current_line[1] = c.previous;
    // The low six bits are the target square, and mailbox_of turns it into an index of the board
    // array. The piece is looked up where it stands now, so the position must be the one after
    // both moves.
    const int f =
        piece_index[b.squares[mailbox_of[c.before_previous & 63]]] * 64 + (c.before_previous & 63);
    const int counter =
        piece_index[b.squares[mailbox_of[c.previous & 63]]] * 64 + (c.previous & 63);
    const move best = find_move(b, c.best);
    const move played[1] = {best};
    history_update(main_thread(), b, 4, 2, best, 1, played, true, false);
    EXPECT_EQ(main_thread().followup_moves[f][0] == best, c.connected) << c.best;
    // Depth 4 gives 4 * 4 = 16 for a connected move and leaves an unconnected one at 0.
    EXPECT_EQ(history.followup[f][history_index(b, best)].load(), c.connected ? 16 : 0) << c.best;
    EXPECT_EQ(main_thread().counter_moves[counter][0], best) << c.best;
  }
  board b;
  board_from_fen(b, after_bc4);
  const move before_previous = bc4, previous = nf6;
  const int f = piece_index[WHITE_BISHOP] * 64 + 26;
  // Follow-up history halves its row on reaching 6144.
  ordering_clear();
  main_thread().current_line[0] = before_previous;
  main_thread().current_line[1] = previous;
  const move best = find_move(b, "c4b5");
  const move other = find_move(b, "c4d5");
  // Starts 16 short of the limit, so the update at depth 4 lands exactly on 6144 and the result is
  // 3072.
  followup_history_set(f, history_index(b, best), 6144 - 16);
  // A second value in the same row shows that the whole row is halved, with 41 rounding up to 21.
  followup_history_set(f, history_index(b, other), 41);
  const move played[1] = {best};
  history_update(main_thread(), b, 4, 2, best, 1, played, true, false);
  EXPECT_EQ(history.followup[f][history_index(b, best)].load(), 3072);
  EXPECT_EQ(history.followup[f][history_index(b, other)].load(), 21);
}

// Counts the nonzero values of the counter- and follow-up-history tables.
int nonzero_pair_history() {
  // Scans both tables completely, so a value left in a row that the clear overlooked is found
  // wherever it lies.
  int count = 0;
  for (const auto& row : history.counter)
    for (const auto& v : row) count += v.load() != 0;
  for (const auto& row : history.followup)
    for (const auto& v : row) count += v.load() != 0;
  return count;
}

// Fills rows both through history_update and through the setters, so clearing must know about rows
// written either way.
TEST_F(Ordering, ClearZeroesEveryPairHistoryValueWrittenSinceTheLastClear) {
  board b;
  board_from_fen(b, ORDERING_FENS[1]);  // last moves: Bc4 (f1c4), ...Nf6 (g8f6)
  const move bc4 = static_cast<move>((5 << 6) | 26), nf6 = static_cast<move>((62 << 6) | 45);
  const move best = find_move(b, "c4b5");  // connected to Bc4: both tables learn
  const move earlier = find_move(b, "h2h3");
  const move played[2] = {earlier, best};
  // Two rounds: the rows written after the first clear must be cleared by the second.
  for (int round = 0; round < 2; ++round) {
    main_thread().current_line[0] = bc4;
    main_thread().current_line[1] = nf6;
    history_update(main_thread(), b, 4, 2, best, 2, played, true, false);
    // The two setters hit the first rows and last column of one table and the last rows and first
    // column of the other, with different rows in each round.
    counter_history_set(round, HISTORY_SLOTS - 1, 7);
    followup_history_set(HISTORY_SLOTS - 1 - round, 0, 5);
    // h2h3 is not connected to Bc4, so it adds a counter value but no follow-up value.
    EXPECT_EQ(nonzero_pair_history(), 5) << round;  // best and earlier, best, two set
    ordering_clear();
    EXPECT_EQ(nonzero_pair_history(), 0) << round;
  }
}

// The steps build on each other without clearing: repeating a move does not duplicate it, a new
// one pushes the first into second place, a capture changes nothing, and replaying the second
// killer swaps the two.
TEST_F(Ordering, GoodMoveKeepsTwoDistinctQuietKillers) {
  board b;
  board_from_fen(b, ORDERING_FENS[2]);
  const move a = find_move(b, "a2a3"), c = find_move(b, "g2g3"), capture = find_move(b, "e2a6");
  struct {
    move m;
    move expect1, expect2;
  } steps[] = {{a, a, 0}, {a, a, 0}, {c, c, a}, {capture, c, a}, {a, a, c}};
  for (const auto& s : steps) {
    good_move(thread_record(1), b, 7, s.m);
    EXPECT_EQ(thread_record(1).killers[7][0], s.expect1);
    EXPECT_EQ(thread_record(1).killers[7][1], s.expect2);
  }
  // The steps wrote to thread record 1, so the same row of the main thread must still be empty.
  EXPECT_EQ(main_thread().killers[7][0], MOVE_NONE) << "killers are per thread";
}
