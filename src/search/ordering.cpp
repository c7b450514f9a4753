// Staged move pickers and the ordering statistics they read.
#include "search/ordering.h"

#include <cstring>

#include "board/makemove.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "search/tt.h"

// Hands out moves one at a time in a good search order, and keeps the statistics behind that
// order. sort_init or qs_sort_init must prepare a picker first; next_move and qs_next_move then
// drain the current list through an accept function and, when it is empty, load the next stage
// until STAGE_END. Lists are built stage by stage, so a cutoff on an early move saves generating
// the later ones. history_update closes the loop: it turns the result of a node into history,
// counter-move and follow-up entries that later quiet stages add up as scores.
history_tables history;

namespace {

// Set once per row and clear: a row's flag is only read until then.
void note_row_written(std::atomic<bool>& flag) {
  // Testing first keeps the flag's cache line shared between threads; an unconditional store would
  // claim it on every update.
  if (!flag.load(std::memory_order_relaxed)) flag.store(true, std::memory_order_relaxed);
}

// The table is addressed as raw bytes, row r starting at r * row_bytes, so one function serves
// both the signed and the unsigned table. A row written without its flag being set would keep its
// old values across a clear.
void clear_written_rows(void* table, std::size_t row_bytes,
                        std::atomic<bool> (&written)[HISTORY_SLOTS]) {
  for (int row = 0; row < HISTORY_SLOTS; ++row) {
    if (!written[row].load(std::memory_order_relaxed)) continue;
    std::memset(static_cast<char*>(table) + row * row_bytes, 0, row_bytes);
    written[row].store(false, std::memory_order_relaxed);
  }
}

// Sequences of stage codes, each ended by STAGE_END; the tail is unused.
// clang-format off
constexpr int STAGE_SEQUENCE[27] = {
    STAGE_EVASIONS, STAGE_END,                                                      // 0
    STAGE_TABLE_MOVE, STAGE_GOOD_CAPTURES, STAGE_KILLERS, STAGE_COUNTER_MOVES,      // 2
        STAGE_FOLLOWUP_MOVES, STAGE_QUIET_MOVES, STAGE_BAD_CAPTURES, STAGE_END,
    STAGE_QS_EVASIONS, STAGE_END,                                                   // 10
    STAGE_TABLE_MOVE, STAGE_QS_CAPTURES, STAGE_QS_CHECKS, STAGE_END,                // 12
    STAGE_TABLE_MOVE, STAGE_QS_CAPTURES, STAGE_END,                                 // 16
    STAGE_END, STAGE_END, STAGE_END, STAGE_END, STAGE_END, STAGE_END, STAGE_END, STAGE_END};
// clang-format on
constexpr int SEQUENCE_EVASIONS = 0;
// Start offsets into STAGE_SEQUENCE, to be kept in step with it: moving an entry there means
// changing these.
constexpr int SEQUENCE_MAIN = 2;
constexpr int SEQUENCE_QS_EVASIONS = 10;
constexpr int SEQUENCE_QS_CHECKS = 12;
constexpr int SEQUENCE_QS_CAPTURES = 16;

// Scores of pre-scored lists.
constexpr int NOTE_TABLE_MOVE = 32766;
constexpr int NOTE_KILLER1 = 30000;
constexpr int NOTE_KILLER2 = 29999;
// Added to capture_order_value and stored in 16 bits, so at most 1767 may come on top of 31000
// before the score wraps.
constexpr int NOTE_GOOD_CAPTURE = 31000;
constexpr int NOTE_BAD_CAPTURE = -28000;

// Statistics bounds.
constexpr int HISTORY_LIMIT = 7679;
// With hits no larger than the total, hits * 16384 in history_hit_ratio stays below about 268
// million and fits an int.
constexpr int HIT_TOTAL_LIMIT = 16383;
constexpr int COUNTER_HISTORY_LIMIT = 6656;
constexpr int FOLLOWUP_HISTORY_LIMIT = 6144;

// Bits 14-15 of a move hold its kind and bits 12-13 the promotion piece; below them lie six bits
// of origin and six of destination.
constexpr move PROMOTION_KIND_MASK = 0xC000;
constexpr move PROMOTION_PIECE_MASK = 0x3000;
constexpr move PROMOTION_TO_QUEEN = 0x3000;

// The move stores squares as 0..63; mailbox_of turns them into indices of board.squares. The
// history slots use the raw 0..63 destination instead, so the two must not be mixed.
square origin_of(move m) { return mailbox_of[(m >> 6) & 63]; }
square destination_of(move m) { return mailbox_of[m & 63]; }
bool is_real(move m) { return m != MOVE_NONE && m != MOVE_NULL; }
bool is_promotion(move m) { return (m & PROMOTION_KIND_MASK) == MOVE_PROMOTE; }
bool is_under_promotion(move m) {
  return is_promotion(m) && (m & PROMOTION_PIECE_MASK) != PROMOTION_TO_QUEEN;
}
bool is_en_passant(move m) { return (m & PROMOTION_KIND_MASK) == MOVE_EN_PASSANT; }

// Index of a piece and a 64-square destination; a code outside the twelve maps to slot 0 so a
// corrupt move can never index past the tables.
int slot_of(piece p, int destination64) {
  // The mask keeps the lookup within 0..255. For example, kind 3 moving to square 28 gets slot 3 *
  // 64 + 28 = 220.
  const int kind = piece_index[p & 0xFF];
  return (kind < 0 ? 0 : kind) * 64 + destination64;
}

// Index of a move already played: the piece now on its destination.
int played_index(const board& b, move m) { return slot_of(b.squares[destination_of(m)], m & 63); }

// Heights outside the tables share the first or last slot instead of indexing past the ends.
int height_slot(int height) {
  if (height < 0) return 0;
  return height < HEIGHT_MAX ? height : HEIGHT_MAX - 1;
}

// Relaxed order makes each single load or store atomic but orders nothing else, so no code may
// conclude from one value that another thread's other writes are visible.
template <typename T>
T relaxed(const std::atomic<T>& a) {
  return a.load(std::memory_order_relaxed);
}
template <typename T, typename V>
void set(std::atomic<T>& a, V value) {
  a.store(static_cast<T>(value), std::memory_order_relaxed);
}

// Rounds away from zero: 7 becomes 4, -7 becomes -4, and 1 stays 1. A nonzero score therefore
// never decays to zero and keeps its sign.
int halve_signed(int v) { return v > 0 ? (v + 1) / 2 : (v - 1) / 2; }

// Scales every slot, not just the one that overflowed, because scores of different slots are
// compared with each other. Hit counts are left alone; count_try scales those per slot.
void halve_history() {
  for (history_record& h : history.slots) {
    const int v = relaxed(h.value);
    if (v != 0) set(h.value, halve_signed(v));
  }
}

// One row is enough here: a node reads a single row for all its quiet moves, so scaling that row
// keeps their relative order.
void halve_counter_row(int row) {
  for (auto& h : history.counter[row]) {
    const int v = relaxed(h);
    if (v != 0) set(h, halve_signed(v));
  }
}

// Entries are unsigned, so plain rounding up does the work of halve_signed.
void halve_followup_row(int row) {
  for (auto& h : history.followup[row]) {
    const int v = relaxed(h);
    if (v != 0) set(h, (v + 1) / 2);
  }
}

void add_history(int index, int amount) {
  const int v = relaxed(history.slots[index].value) + amount;
  set(history.slots[index].value, v);
  // The new value is stored before this test so that the halving includes it: 7600 + 100 = 7700
  // exceeds 7679 and ends as 3850.
  if (v > HISTORY_LIMIT || v < -HISTORY_LIMIT) halve_history();
}

void count_try(int index, bool hit) {
  history_record& h = history.slots[index];
  int total = relaxed(h.total) + 1;
  int hits = relaxed(h.hits) + (hit ? 1 : 0);
  // Halving both counts keeps the ratio nearly unchanged while giving recent tries more weight. A
  // hit on 8191 of 16383 makes 8192 of 16384, which is stored as 4096 of 8192.
  if (total > HIT_TOTAL_LIMIT) {
    total = (total + 1) / 2;
    hits = (hits + 1) / 2;
  }
  set(h.total, total);
  set(h.hits, hits);
}

void add_counter_history(int row, int index, int amount) {
  note_row_written(history.counter_rows_written[row]);
  const int v = relaxed(history.counter[row][index]) + amount;
  set(history.counter[row][index], v);
  // Both sides trip at the same magnitude: 6656 and above, or -6656 and below.
  if (v >= COUNTER_HISTORY_LIMIT || v < -(COUNTER_HISTORY_LIMIT - 1)) halve_counter_row(row);
}

void add_followup_history(int row, int index, int amount) {
  note_row_written(history.followup_rows_written[row]);
  const int v = relaxed(history.followup[row][index]) + amount;
  set(history.followup[row][index], v);
  // No lower bound is tested because history_update only ever adds a squared depth here, never a
  // penalty; a negative sum would wrap in the unsigned entry.
  if (v >= FOLLOWUP_HISTORY_LIMIT) halve_followup_row(row);
}

void insert_first(move (&pair)[2], move m) {
  // Keeps the two entries distinct. With {A, B}, inserting A changes nothing, inserting B gives
  // {B, A} and inserting C gives {C, A}.
  if (pair[0] != m) {
    pair[1] = pair[0];
    pair[0] = m;
  }
}

// Follow-up index of the own move two plies back, q; the previous move may have captured it.
int followup_index(const board& b, move q) {
  const square to = destination_of(q);
  piece p;
  // If the reply captured on q's destination, that square now holds the enemy piece, so the own
  // piece must come from the capture record. After an en passant reply the square is empty, and
  // the piece that stood there can only have been a pawn of the side now to move.
  if (b.capture_square == to && b.captured_piece != EMPTY)
    p = b.captured_piece;
  else if (b.squares[to] != EMPTY)
    p = b.squares[to];
  else
    p = pawn_of_colour[b.side_to_move];
  return slot_of(p, q & 63);
}

// Is the quiet best move m connected to the own move two plies back, q?
bool connected_to_followup(const board& b, move m, move q) {
  const square m_from = origin_of(m), m_to = destination_of(m);
  const square q_from = origin_of(q), q_to = destination_of(q);
  // Either m moves on with the piece that q moved, or it enters the square that q left.
  if (m_from == q_to || m_to == q_from) return true;
  const piece mover = b.squares[m_from];
  const bool slider = piece_is_slider(mover);
  if (slider && b.squares[q_from] == EMPTY && slide_passes(b, m_from, m_to, mover, q_from))
    return true;
  const colour us = b.side_to_move;
  const piece q_piece = b.squares[q_to];
  // The reply may have captured the piece q moved; the remaining tests need it still standing
  // there.
  if (q_piece == EMPTY || !piece_is_colour(q_piece, us)) return false;
  if (attacks_if_vacated(b, m_from, m_to, q_piece, q_to, us ^ 1)) return true;
  return slider && attacks_if_vacated(b, m_from, b.piece_list[us][0], q_piece, q_to, us);
}

bool captures_at_least_its_value(const board& b, move m) {
  const piece victim = b.squares[destination_of(m)];
  return victim != EMPTY && piece_value[victim] >= piece_value[b.squares[origin_of(m)]];
}

// Capture stage of the main picker: winning captures are tried at once, the rest deferred.
bool capture_is_deferred(const board& b, move m) {
  // Must come first: the destination of an en passant capture is empty, so it would otherwise fall
  // through to the exchange test.
  if (is_en_passant(m)) return false;
  if (is_under_promotion(m)) return true;
  const piece victim = b.squares[destination_of(m)];
  const bool cheaper_victim =
      !is_promotion(m) && piece_value[victim] < piece_value[b.squares[origin_of(m)]];
  // The exchange is only computed when it could lose material. Pawn takes knight is accepted at
  // once, knight takes pawn is tested, and so is a queen promotion on an empty square.
  if (victim == EMPTY || cheaper_victim) return exchange_loses(m, b);
  return false;
}

// Quiescence capture stage at a non-PV node.
bool qs_capture_acceptable(const board& b, move m) {
  if (is_en_passant(m)) return true;
  // No quiescence sequence has a stage for deferred captures, so a capture refused here is dropped
  // at this node rather than postponed.
  if (is_under_promotion(m)) return false;
  if (is_promotion(m) && b.squares[destination_of(m)] != EMPTY) return true;
  if (!is_promotion(m) && captures_at_least_its_value(b, m)) return true;
  return !exchange_loses(m, b);
}

bool pawn_to_seventh(const board& b, move m) {
  const piece p = b.squares[origin_of(m)];
  if (!piece_is_pawn(p)) return false;
  return relative_rank_index(destination_of(m), b.side_to_move) == RANK_7;
}

// Every legality test of one picker is on the same position, so its pin tests are shared.
bool legal(board& b, move m, pin_cache& pins) { return move_is_legal_cached(m, b, pins); }

void score_captures(move_list& list, const board& b) {
  for (int i = 0; i < list.size; ++i)
    list.values[i] = static_cast<std::int16_t>(capture_order_value(list.moves[i], b));
}

// Leaves the values unset: a pair is tried in its stored order and never sorted.
void fill_pair(move_list& list, move a, move c) {
  list.size = 0;
  if (a != MOVE_NONE) list.moves[list.size++] = a;
  if (c != MOVE_NONE) list.moves[list.size++] = c;
}

// Loads the next stage's list; returns the stage code.
int advance_main(const search_thread& t, move_picker& p) {
  int code = STAGE_SEQUENCE[p.sequence];
  // STAGE_END is never stepped over, so calling an exhausted picker again keeps giving the same
  // answer.
  if (code != STAGE_END) ++p.sequence;
  p.stage = code;
  p.read = 0;
  move_list& list = p.list;
  const board& b = *p.pos;
  list.size = 0;
  switch (code) {
    case STAGE_TABLE_MOVE:
      if (p.table_move != MOVE_NONE) list.moves[list.size++] = p.table_move;
      break;
    case STAGE_GOOD_CAPTURES:
      p.deferred.size = 0;
      generate_captures(list, b, true);
      generate_en_passant(list, b);
      score_captures(list, b);
      move_list_sort(list);
      break;
    case STAGE_KILLERS:
      fill_pair(list, p.killer1, p.killer2);
      break;
    case STAGE_COUNTER_MOVES:
      // A null or absent previous move has no piece on a destination to index by. The counter
      // moves then stay MOVE_NONE from sort_init, which the later duplicate tests tolerate.
      if (is_real(p.previous)) {
        const move(&pair)[2] = t.counter_moves[played_index(b, p.previous)];
        p.counter1 = pair[0];
        p.counter2 = pair[1];
        fill_pair(list, pair[0], pair[1]);
      }
      break;
    case STAGE_FOLLOWUP_MOVES:
      if (is_real(p.previous) && is_real(p.before_previous)) {
        const move(&pair)[2] = t.followup_moves[followup_index(b, p.before_previous)];
        p.followup1 = pair[0];
        p.followup2 = pair[1];
        fill_pair(list, pair[0], pair[1]);
      }
      break;
    case STAGE_QUIET_MOVES: {
      // One bit per destination square, built only now because the counter and follow-up moves
      // were filled in by the stages before. An empty entry merely sets a spare bit, which costs a
      // few full comparisons; a missing bit would let a move be returned twice.
      p.offered_targets = 0;
      for (move m :
           {p.table_move, p.killer1, p.killer2, p.counter1, p.counter2, p.followup1, p.followup2})
        p.offered_targets |= std::uint64_t{1} << (m & 63);
      generate_quiet_moves(list, b);
      generate_castles(list, b);
      const bool has_counter = is_real(p.previous);
      const bool has_followup = has_counter && is_real(p.before_previous);
      const int c = has_counter ? played_index(b, p.previous) : 0;
      const int f = has_followup ? followup_index(b, p.before_previous) : 0;
      for (int i = 0; i < list.size; ++i) {
        const int idx = history_index(b, list.moves[i]);
        // Each term is halved back near its limit, and 7679 + 6656 + 6144 = 20479 fits the 16-bit
        // list value.
        int score = history_value(idx);
        if (has_counter) score += relaxed(history.counter[c][idx]);
        if (has_followup) score += relaxed(history.followup[f][idx]);
        list.values[i] = static_cast<std::int16_t>(score);  // 16-bit arithmetic
      }
      move_list_sort(list);
      break;
    }
    case STAGE_BAD_CAPTURES:
      // Not sorted again: the captures were deferred in the order of the sorted capture list and
      // keep it.
      for (int i = 0; i < p.deferred.size; ++i) list.moves[i] = p.deferred.moves[i];
      list.size = p.deferred.size;
      break;
    default:
      break;
  }
  return code;
}

// Most quiet moves go to none of the offered moves' destinations: one bit test clears them.
bool offered_before_quiets(const move_picker& p, move m) {
  if (((p.offered_targets >> (m & 63)) & 1) == 0) return false;
  return m == p.table_move || m == p.killer1 || m == p.killer2 || m == p.counter1 ||
         m == p.counter2 || m == p.followup1 || m == p.followup2;
}

// Decides on one move of the current main stage; true to return it.
bool accept_main(move_picker& p, move m) {
  board& b = *p.pos;
  switch (p.stage) {
    // sort_init already generated these as legal moves, with the table move scored among them, so
    // nothing is tested or skipped.
    case STAGE_EVASIONS:
      p.class_value = CLASS_EVASION;
      return true;
    case STAGE_TABLE_MOVE:
      p.class_value = CLASS_TABLE_MOVE;
      return is_real(m) && move_is_pseudo_legal(m, b) && legal(b, m, p.pins);
    case STAGE_GOOD_CAPTURES:
      if (m == p.table_move) return false;
      // Deferral comes before the legality test, which is postponed to the bad-capture stage and
      // saved entirely if a cutoff comes earlier.
      if (capture_is_deferred(b, m)) {
        p.deferred.moves[p.deferred.size] = m;
        p.deferred.values[p.deferred.size] = 0;
        ++p.deferred.size;
        return false;
      }
      p.class_value = CLASS_WINNING_CAPTURE;
      return legal(b, m, p.pins);
    case STAGE_KILLERS:
      p.class_value = CLASS_KILLER;
      // Killers were stored at other nodes of the same height, so the move may not even be
      // playable here and needs the full test.
      return m != p.table_move && move_is_pseudo_legal(m, b) && legal(b, m, p.pins);
    case STAGE_COUNTER_MOVES:
      p.class_value = CLASS_COUNTER_MOVE;
      return m != p.table_move && m != p.killer1 && m != p.killer2 &&
             quiet_move_is_pseudo_legal(m, b) && legal(b, m, p.pins);
    case STAGE_FOLLOWUP_MOVES:
      p.class_value = CLASS_FOLLOWUP_MOVE;
      return m != p.table_move && m != p.killer1 && m != p.killer2 && m != p.counter1 &&
             m != p.counter2 && quiet_move_is_pseudo_legal(m, b) && legal(b, m, p.pins);
    case STAGE_QUIET_MOVES:
      if (offered_before_quiets(p, m) || !legal(b, m, p.pins)) return false;
      // At most 16384, which is below the smallest fixed class value, 32768, so a quiet move's
      // class cannot be mistaken for another stage's.
      p.class_value = history_hit_ratio(history_index(b, m));
      return true;
    case STAGE_BAD_CAPTURES:
      p.class_value = CLASS_LOSING_CAPTURE;
      return legal(b, m, p.pins);
    default:
      return false;
  }
}

int advance_qs(qs_picker& p) {
  int code = STAGE_SEQUENCE[p.sequence];
  if (code != STAGE_END) ++p.sequence;
  p.stage = code;
  p.read = 0;
  move_list& list = p.list;
  const board& b = *p.pos;
  list.size = 0;
  switch (code) {
    case STAGE_QS_EVASIONS:
      generate_evasions(list, b, *p.checks, false, false);
      for (int i = 0; i < list.size; ++i) {
        const move m = list.moves[i];
        // The evasion sequence has no table-move stage, so the table move gets the top score to
        // come first. Legality is left to accept_qs.
        int score;
        if (m == p.table_move)
          score = NOTE_TABLE_MOVE;
        else if (move_is_capture_or_promotion(m, b))
          score = capture_order_value(m, b) + NOTE_GOOD_CAPTURE;
        else
          score = history_value(history_index(b, m));
        list.values[i] = static_cast<std::int16_t>(score);
      }
      move_list_sort(list);
      break;
    case STAGE_TABLE_MOVE:
      if (p.table_move != MOVE_NONE) list.moves[list.size++] = p.table_move;
      break;
    case STAGE_QS_CAPTURES:
      generate_captures(list, b, true);
      generate_en_passant(list, b);
      score_captures(list, b);
      move_list_sort(list);
      break;
    case STAGE_QS_CHECKS:
      // Checks are tried in generation order; no values are set or sorted.
      generate_quiet_checks(list, b);
      generate_castle_checks(list, *p.pos);
      break;
    default:
      break;
  }
  return code;
}

bool accept_qs(qs_picker& p, move m) {
  board& b = *p.pos;
  switch (p.stage) {
    case STAGE_QS_EVASIONS:
      return legal(b, m, p.pins);
    case STAGE_TABLE_MOVE:
      if (!is_real(m) || !move_is_pseudo_legal(m, b) || !legal(b, m, p.pins)) return false;
      if (move_is_capture_or_promotion(m, b)) return true;
      // Below depth 0 a quiet table move is refused, matching a sequence that holds only captures.
      // At depth 0 and above it must give check or bring a pawn to the seventh rank.
      return p.depth >= 0 && (pawn_to_seventh(b, m) || move_gives_check(m, b));
    case STAGE_QS_CAPTURES:
      // The table move was tried first; it is never returned twice.
      if (m == p.table_move) return false;
      if (p.node_type != PV_NODE && !qs_capture_acceptable(b, m)) return false;
      return legal(b, m, p.pins);
    case STAGE_QS_CHECKS:
      // The cheap comparison goes first and the exchange and legality tests run only on what is
      // left.
      return m != p.table_move && !exchange_loses(m, b) && legal(b, m, p.pins);
    default:
      return false;
  }
}

constexpr std::int16_t SORT_SENTINEL = -32768;

// Insertion from the back: element i moves right while it is lower than its successor, so equal
// values keep their order. Unbounded, the shifts rely on a sentinel after the last value.
template <bool bounded>
void insertion_sort(move_list& list) {
  // Everything after i is already sorted. With values 5, 9, 9 the first pass leaves the two nines
  // alone and the second moves 5 right past both, giving 9, 9, 5.
  for (int i = list.size - 2; i >= 0; --i) {
    const move m = list.moves[i];
    const std::int16_t v = list.values[i];
    int j = i;
    // The bound must be tested before values[j + 1] is read. Without it, the sentinel ends the
    // loop, since no 16-bit value is lower than -32768.
    while ((!bounded || j + 1 < list.size) && v < list.values[j + 1]) {
      list.moves[j] = list.moves[j + 1];
      list.values[j] = list.values[j + 1];
      ++j;
    }
    list.moves[j] = m;
    list.values[j] = v;
  }
}

}  // namespace

void ordering_clear() {
  // Counts start at 1 of 1, so an untried move has the full ratio of 16384 and falls to 8192 after
  // its first failure.
  for (history_record& h : history.slots) {
    set(h.value, 0);
    set(h.hits, 1);
    set(h.total, 1);
  }
  // No search runs while the tables are cleared: the rows of the two large ones that were written
  // are zeroed as plain memory (the others still hold zeros).
  static_assert(sizeof history.counter == HISTORY_SLOTS * HISTORY_SLOTS * sizeof(std::int16_t));
  // Row offsets are computed in bytes, so the atomics must be exactly as large as their plain
  // types.
  static_assert(sizeof history.followup == HISTORY_SLOTS * HISTORY_SLOTS * sizeof(std::uint16_t));
  clear_written_rows(history.counter, sizeof history.counter[0], history.counter_rows_written);
  clear_written_rows(history.followup, sizeof history.followup[0], history.followup_rows_written);
  for (int i = 0; i < MAX_THREADS; ++i) {
    search_thread& t = thread_record(i);
    for (auto& pair : t.killers) pair[0] = pair[1] = MOVE_NONE;
    for (auto& pair : t.counter_moves) pair[0] = pair[1] = MOVE_NONE;
    for (auto& pair : t.followup_moves) pair[0] = pair[1] = MOVE_NONE;
  }
}

void move_list_sort(move_list& list) {
  const int size = list.size;
  // A full list leaves no free entry for the sentinel, so the bounded version is used.
  if (size >= MAX_MOVES) {
    insertion_sort<true>(list);
    return;
  }
  list.values[size] = SORT_SENTINEL;  // past the last move: no value is lower
  insertion_sort<false>(list);
}

void note_moves(const search_thread& t, move_list& list, const board& b, int height,
                move table_move) {
  // Killers are compared only after the capture test: a killer that captures in this position is
  // scored as a capture.
  const move(&k)[2] = t.killers[height_slot(height)];
  for (int i = 0; i < list.size; ++i) {
    const move m = list.moves[i];
    int score;
    if (m == table_move)
      score = NOTE_TABLE_MOVE;
    else if (move_is_capture_or_promotion(m, b))
      score = capture_order_value(m, b) +
              (capture_is_winning(m, b) ? NOTE_GOOD_CAPTURE : NOTE_BAD_CAPTURE);
    else if (m == k[0])
      score = NOTE_KILLER1;
    else if (m == k[1])
      score = NOTE_KILLER2;
    else
      score = history_value(history_index(b, m));
    list.values[i] = static_cast<std::int16_t>(score);
  }
}

void sort_init(const search_thread& t, move_picker& p, board& b, const check_info& checks,
               int depth, int height, move table_move) {
  // The clamped height indexes the tables, while the picker keeps the original one.
  const int h = height_slot(height);
  p.pos = &b;
  p.checks = &checks;
  p.depth = depth;
  p.height = height;
  p.table_move = table_move;
  p.killer1 = t.killers[h][0];
  p.killer2 = t.killers[h][1];
  p.counter1 = p.counter2 = MOVE_NONE;
  p.followup1 = p.followup2 = MOVE_NONE;
  p.previous = height >= 1 ? line_move(t, h - 1) : MOVE_NONE;
  p.before_previous = height >= 2 ? line_move(t, h - 2) : MOVE_NONE;
  p.read = 0;
  pin_cache_clear(p.pins);
  p.class_value = 0;
  p.quiets_pruned = false;
  p.prefetched = false;
  p.deferred.size = 0;
  if (checks.count > 0) {
    generate_evasions(p.list, b, checks, true, false);
    note_moves(t, p.list, b, height, table_move);
    move_list_sort(p.list);
    p.stage = STAGE_EVASIONS;
    // The list is already loaded, so the sequence starts behind the evasion code and the next
    // advance reaches STAGE_END. Starting on the code itself would run an extra, empty stage.
    p.sequence = SEQUENCE_EVASIONS + 1;
  } else {
    // An empty list makes the first next_move call load the table-move stage.
    p.list.size = 0;
    p.stage = STAGE_END;
    p.sequence = SEQUENCE_MAIN;
  }
}

namespace {

// Inlined into the picker, which starts the loads for nearly every move it returns.
[[gnu::always_inline]] inline void prefetch_child(const search_thread& t, const move_picker& p,
                                                  move m) {
  // The child's key is computed without making the move, and the evaluation entry is requested for
  // the opponent, who will be to move there.
  const hash_key next = key_after_move(*p.pos, m);
  tt_prefetch(next);
  eval_prefetch(*p.pos, next, p.pos->side_to_move ^ 1, t.index);
}

}  // namespace

void next_move_prefetch(const search_thread& t, const move_picker& p, move m) {
  prefetch_child(t, p, m);
}

move next_move(const search_thread& t, move_picker& p) {
  for (;;) {
    while (p.read < p.list.size) {
      const move m = p.list.moves[p.read++];
      if (accept_main(p, m)) {
        // The move is about to be searched: start loading its position's table and evaluation
        // cache entries now, unless the search said it will most likely prune it.
        p.prefetched = !p.quiets_pruned || p.stage < STAGE_KILLERS || p.stage > STAGE_QUIET_MOVES;
        // The range test above relies on the stage codes: killers to quiet moves are 5 to 8, while
        // bad captures are 4 and so are always prefetched, although they come last.
        if (p.prefetched) prefetch_child(t, p, m);
        return m;
      }
    }
    // A stage may load nothing or have all its moves refused; the outer loop then simply goes on
    // to the next one.
    if (advance_main(t, p) == STAGE_END) return MOVE_NONE;
  }
}

void qs_sort_init(qs_picker& p, board& b, const check_info& checks, int depth, move table_move,
                  int node_type) {
  p.pos = &b;
  p.checks = &checks;
  p.depth = depth;
  p.table_move = table_move;
  p.node_type = node_type;
  p.read = 0;
  pin_cache_clear(p.pins);
  p.list.size = 0;
  p.stage = STAGE_END;
  if (checks.count > 0)
    p.sequence = SEQUENCE_QS_EVASIONS;
  else if (depth >= 0)
    p.sequence = SEQUENCE_QS_CHECKS;
  else
    p.sequence = SEQUENCE_QS_CAPTURES;
}

move qs_next_move(qs_picker& p) {
  for (;;) {
    while (p.read < p.list.size) {
      const move m = p.list.moves[p.read++];
      if (accept_qs(p, m)) return m;
    }
    if (advance_qs(p) == STAGE_END) return MOVE_NONE;
  }
}

void counter_history_set(int row, int index, int value) {
  // Without the flag, ordering_clear would skip this row. The value is stored as given, with no
  // limit test or halving.
  note_row_written(history.counter_rows_written[row]);
  set(history.counter[row][index], value);
}

void followup_history_set(int row, int index, int value) {
  note_row_written(history.followup_rows_written[row]);
  set(history.followup[row][index], value);
}

// Reads the piece on the origin, so b must be the position before m is made; played_index is the
// counterpart for a move already made.
int history_index(const board& b, move m) { return slot_of(b.squares[origin_of(m)], m & 63); }

int history_hit_ratio(int index) {
  const history_record& h = history.slots[index];
  const int total = relaxed(h.total);
  // 3 hits in 4 tries give 3 * 16384 / 4 = 12288. The two counts are loaded separately and another
  // thread may update them in between, hence the cap on the next line.
  const int ratio = total > 0 ? relaxed(h.hits) * CLASS_HIT_RATIO_MAX / total : CLASS_HIT_RATIO_MAX;
  return ratio < CLASS_HIT_RATIO_MAX ? ratio : CLASS_HIT_RATIO_MAX;
}

void good_move(search_thread& t, const board& b, int height, move m) {
  if (!is_real(m) || move_is_capture_or_promotion(m, b)) return;
  insert_first(t.killers[height_slot(height)], m);
}

void history_update(search_thread& t, const board& b, int depth, int height, move best_move,
                    int moves_searched, const move* played, bool cutoff, bool in_check) {
  // Deeper results weigh more: depth 3 adds 9, depth 6 adds 36.
  const int bonus = depth * depth;
  const int best = history_index(b, best_move);
  if (cutoff) good_move(t, b, height, best_move);
  if (!in_check) add_history(best, bonus);
  // Without a cutoff only the best move's history is raised; the other moves are not penalised.
  if (!cutoff) return;
  count_try(best, true);
  // The best move is the last one played and must not be penalised: with 5 moves searched, the
  // first 4 are. A count of 0 gives -1 and the loops do nothing.
  int earlier = moves_searched - 1;
  if (earlier > HEIGHT_MAX) earlier = HEIGHT_MAX;
  for (int i = 0; i < earlier; ++i) {
    if (move_is_capture_or_promotion(played[i], b)) continue;
    const int idx = history_index(b, played[i]);
    // In check, only the hit counts and the killer are updated; the history scores stay untouched.
    if (!in_check) add_history(idx, -bonus);
    count_try(idx, false);
  }
  if (in_check) return;

  const int h = height_slot(height);
  const move previous = height >= 1 ? line_move(t, h - 1) : MOVE_NONE;
  if (!is_real(previous)) return;
  // b is the position after the previous move, so its piece stands on its destination, or on the
  // square it promoted on.
  const int c = played_index(b, previous);
  insert_first(t.counter_moves[c], best_move);
  add_counter_history(c, best, bonus);
  for (int i = 0; i < earlier; ++i) {
    if (move_is_capture_or_promotion(played[i], b)) continue;
    add_counter_history(c, history_index(b, played[i]), -bonus);
  }

  const move before = height >= 2 ? line_move(t, h - 2) : MOVE_NONE;
  // The follow-up tables learn only from moves related to the own earlier move, and they need a
  // real previous move too, which the return above ensures.
  if (!is_real(before) || !connected_to_followup(b, best_move, before)) return;
  const int f = followup_index(b, before);
  insert_first(t.followup_moves[f], best_move);
  add_followup_history(f, best, bonus);
}
