// Syzygy tablebases, the engine's side: the directory option, the capture and en-passant
// resolution before a table lookup, the DTZ probe on top of it, the root filter and the search's
// probe and scores. The tables themselves are looked up through knowledge/syzygy_tables.
#include "knowledge/syzygy.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/see.h"
#include "common/options.h"
#include "common/output.h"
#include "common/strings.h"
#include "knowledge/syzygy_tables.h"

namespace {

constexpr int WIN_SCORE = VALUE_EVAL_LIMIT;                 // a win no Nalimov table refines
constexpr int WIN_SCORE_NALIMOV = VALUE_EVAL_LIMIT - 5000;  // Nalimov tables know the distance
constexpr int ROOT_WIN_SCORE = VALUE_EVAL_LIMIT - 1;
// Scores beyond these are decided: a mate, or a table result the search reached.
constexpr int DECIDED_SCORE = WIN_SCORE_NALIMOV - MAX_HEIGHT;
constexpr int FIFTY_MOVE_PLIES = 100;
// Plies a won root keeps in hand below the fifty-move limit while it has the choice: the tables
// may give a distance one ply short.
constexpr int CLOCK_MARGIN = 2;

struct search_settings {
  bool enabled;
  int depth;
  int largest;
  bool fifty_move_rule;  // "Syzygy50MoveRule": cursed wins and blessed losses are draws
};

// What a root move leads to by the distance-to-zeroing tables, for the side that plays it.
struct move_outcome {
  int result;  // WDL_LOSS .. WDL_WIN, the fifty-move rule applied to the clock after the move
  int plies;   // from the root to the next zeroing move (or the mate)
};

char path_buffer[SYZYGY_PATH_SIZE];
int largest = 0;
std::atomic<std::uint64_t> probe_counter{0};
std::atomic<std::uint64_t> hit_counter{0};
search_settings settings;

// Statistics only: threads may lose an increment, none waits for another.
void count(std::atomic<std::uint64_t>& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Keeps the moves that pass the test, in order.
template <typename Test>
void keep_moves(move_list& list, Test test) {
  int kept = 0;
  for (int i = 0; i < list.size; ++i) {
    if (test(list.moves[i])) list.moves[kept++] = list.moves[i];
  }
  list.size = kept;
}

// The legal moves the capture resolution tries: the captures and capturing promotions (in
// check, the evasions that capture, promote or take en passant), or the en-passant captures.
void resolution_moves(board& b, move_list& list, bool en_passant) {
  list.size = 0;
  check_info checks;
  checks.count = 0;
  if (in_check(b)) compute_checks(b, checks);
  if (checks.count > 0) {
    generate_evasions(list, b, checks, true, false);
    if (en_passant) {
      keep_moves(list, [](move m) { return move_is_en_passant(m); });
    } else {
      keep_moves(list, [&b](move m) { return move_is_capture_or_promotion(m, b); });
    }
    return;
  }
  if (en_passant) {
    generate_en_passant(list, b);
  } else {
    generate_captures(list, b, false);
  }
  keep_moves(list, [&b](move m) { return move_is_legal(m, b); });
}

// Whether the side to move has a legal move besides its en-passant captures.
bool other_legal_move(board& b) {
  move_list list;
  generate_legal_moves(list, b);
  for (int i = 0; i < list.size; ++i) {
    if (!move_is_en_passant(list.moves[i])) return true;
  }
  return false;
}

// The best WDL value among the en-passant captures of the list, each resolved after the
// capture (below WDL_LOSS for an empty list); found becomes 0 when a table fails.
int best_en_passant_wdl(board& b, const move_list& list, int& found) {
  int best = WDL_LOSS - 1;
  for (int i = 0; i < list.size; ++i) {
    const move m = list.moves[i];
    undo_info undo;
    make_move(b, m, undo);
    const int x = -syzygy_probe_ab(b, WDL_LOSS, WDL_WIN, found);
    unmake_move(b, m, undo);
    if (found == 0) return 0;
    if (x > best) best = x;
  }
  return best;
}

// WDL value after resolving captures, en passant included; found becomes 0 when a table fails.
int wdl_with_en_passant(board& b, int& found) {
  int v = syzygy_probe_ab(b, WDL_LOSS, WDL_WIN, found);
  if (b.ep_square == NO_SQUARE || found == 0) return v;
  move_list list;
  resolution_moves(b, list, true);
  const int best = best_en_passant_wdl(b, list, found);
  if (found == 0) return 0;
  if (list.size > 0) {
    // The table knows nothing of en passant: a better capture counts, and so does a worse
    // one the side to move cannot avoid.
    if (best >= v || (v == WDL_DRAW && !other_legal_move(b))) v = best;
  }
  return v;
}

// A capture (en passant included) or a pawn move: the fifty-move count starts again.
bool move_zeroes(move m, const board& b) {
  return move_is_en_passant(m) || b.squares[move_to(m)] != EMPTY ||
         piece_is_pawn(b.squares[move_from(m)]);
}

constexpr int DTZ_UNKNOWN = 0xFFFF;
constexpr int CURSED_DTZ = 100;  // added to a distance the fifty-move rule spoils
constexpr int DTZ_OF_WDL[5] = {-1, -101, 0, 101, 1};  // by WDL + 2, a zeroing move just played

// DTZ of the position as if no en-passant capture existed; success false when a table fails.
int dtz_without_en_passant(board& b, bool& success) {
  int found = 1;
  const int wdl = syzygy_probe_ab(b, WDL_LOSS, WDL_WIN, found);
  if (found == 0) {
    success = false;
    return 0;
  }
  if (wdl == WDL_DRAW) return 0;
  if (found == 2) return DTZ_OF_WDL[wdl + 2];  // a capture wins: it zeroes at once
  move_list list;
  generate_legal_moves(list, b);
  if (wdl > 0) {
    // So does a pawn move that keeps the win.
    for (int i = 0; i < list.size; ++i) {
      const move m = list.moves[i];
      const bool push = piece_is_pawn(b.squares[move_from(m)]) && !move_is_en_passant(m) &&
                        b.squares[move_to(m)] == EMPTY;
      if (!push) continue;
      undo_info undo;
      make_move(b, m, undo);
      const int v = -wdl_with_en_passant(b, found);  // a double step may be taken en passant
      unmake_move(b, m, undo);
      if (found == 0) {
        success = false;
        return 0;
      }
      if (v == wdl) return DTZ_OF_WDL[wdl + 2];
    }
  }
  int stored = 0;
  const int result = syzygy_table_dtz(syzygy_position_of(b), wdl, stored);
  if (result == SYZYGY_DTZ_MISSING) {
    success = false;
    return 0;
  }
  if (result == SYZYGY_DTZ_FOUND) {
    const int dtz = 1 + stored + ((wdl & 1) ? CURSED_DTZ : 0);
    return wdl > 0 ? dtz : -dtz;
  }
  // The file holds the other side to move: one ply further.
  int best = wdl > 0 ? DTZ_UNKNOWN : -1;
  for (int i = 0; i < list.size; ++i) {
    const move m = list.moves[i];
    const bool zeroing = move_zeroes(m, b);
    if (wdl > 0 && zeroing) continue;  // tried above
    undo_info undo;
    make_move(b, m, undo);
    int v;
    if (!zeroing) {
      v = -syzygy_probe_dtz(b, success);
    } else if (wdl == WDL_LOSS) {
      v = -1;
    } else {
      v = wdl_with_en_passant(b, found) == WDL_WIN ? 0 : -101;
      success = found != 0;
    }
    unmake_move(b, m, undo);
    if (!success) return 0;
    if (wdl > 0) {
      if (v > 0 && v + 1 < best) best = v + 1;
    } else {
      if (!zeroing) v -= 1;
      if (v < best) best = v;
    }
  }
  return best;
}

int root_score_of(int wdl) {
  if (wdl == WDL_LOSS) return -ROOT_WIN_SCORE;
  if (wdl == WDL_WIN) return ROOT_WIN_SCORE;
  return 2 * wdl;  // a result the 50-move rule changes
}

// A result the fifty-move rule does not count: cursed wins are wins, blessed losses losses.
int without_fifty_move_rule(int wdl) {
  return wdl > WDL_DRAW ? WDL_WIN : wdl < WDL_DRAW ? WDL_LOSS : wdl;
}

// The outcome of the move just made on `b`; false when a table is missing.
bool outcome_after_move(board& b, move_outcome& out) {
  move_list replies;
  generate_legal_moves(replies, b);
  if (replies.size == 0) {
    out.result = in_check(b) ? WDL_WIN : WDL_DRAW;
    out.plies = 1;
    return true;
  }
  bool success;
  probe_counter.fetch_add(1, std::memory_order_relaxed);
  const int dtz = -syzygy_probe_dtz(b, success);  // the mover's view
  if (!success) return false;
  hit_counter.fetch_add(1, std::memory_order_relaxed);
  const int distance = dtz < 0 ? -dtz : dtz;
  const bool zeroed = b.halfmove_clock == 0;
  out.plies = zeroed && dtz > 0 ? 1 : distance + 1;
  if (dtz == 0) {
    out.result = WDL_DRAW;
  } else {
    const bool in_time = distance + b.halfmove_clock <= FIFTY_MOVE_PLIES;
    out.result =
        dtz > 0 ? (in_time ? WDL_WIN : WDL_CURSED_WIN) : (in_time ? WDL_LOSS : WDL_BLESSED_LOSS);
    if (!settings.fifty_move_rule) out.result = without_fifty_move_rule(out.result);
  }
  return true;
}

// The root table score of an outcome: wins nearer their zeroing higher, losses that last longer
// higher, both below every mate; the fifty-move results as the search scores them.
int outcome_score(const move_outcome& o, int men, int nalimov_largest) {
  return syzygy_search_score(o.result, men, nalimov_largest, o.plies);
}

// Whether the move keeps the best result; among wins, those that leave the clock a margin
// while the fastest one does.
bool keeps_best(const move_outcome& o, int best, int fastest_win, int clock) {
  if (o.result != best) return false;
  if (best != WDL_WIN || !settings.fifty_move_rule) return true;
  const int roomy = FIFTY_MOVE_PLIES - clock - CLOCK_MARGIN;
  return o.plies <= (fastest_win > roomy ? fastest_win : roomy);
}

// Ranks the root moves by the distance-to-zeroing tables: false when they do not cover the
// root. `scores` then holds every root move with its table score.
bool rank_by_distance(board& b, const move_list& root_list, int nalimov_largest, move_list& kept,
                      move_list& scores) {
  bool success;
  syzygy_probe_dtz(b, success);
  if (!success) return false;
  move_outcome outcomes[MAX_MOVES];
  int best = WDL_LOSS;
  int fastest_win = FIFTY_MOVE_PLIES * 2;
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    undo_info undo;
    make_move(b, m, undo);
    const bool known = outcome_after_move(b, outcomes[i]);
    unmake_move(b, m, undo);
    if (!known) return false;
    if (outcomes[i].result > best) best = outcomes[i].result;
    if (outcomes[i].result == WDL_WIN && outcomes[i].plies < fastest_win)
      fastest_win = outcomes[i].plies;
  }
  scores.size = 0;
  kept.size = 0;
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    scores.moves[scores.size] = m;
    scores.values[scores.size++] =
        static_cast<std::int16_t>(outcome_score(outcomes[i], b.man_count, nalimov_largest));
    if (keeps_best(outcomes[i], best, fastest_win, b.halfmove_clock)) kept.moves[kept.size++] = m;
  }
  return true;
}

// The WDL filter's choice again with cursed wins as wins and blessed losses as losses, from the
// WDL values the root probe left in the root list.
bool refilter_without_fifty_move_rule(const move_list& root_list, move_list& kept) {
  int best = WDL_LOSS;
  for (int i = 0; i < root_list.size; ++i)
    best = std::max(best, without_fifty_move_rule(root_list.values[i]));
  if (best == WDL_LOSS) return false;
  kept.size = 0;
  for (int i = 0; i < root_list.size; ++i) {
    if (without_fifty_move_rule(root_list.values[i]) == best)
      kept.moves[kept.size++] = root_list.moves[i];
  }
  return true;
}

}  // namespace

void syzygy_startup() {
  path_buffer[0] = '\0';
  largest = 0;
  syzygy_tables_clear();
  syzygy_counters_reset();
  settings = search_settings{};
}

void syzygy_path(const char* text) {
  if (string_is_blank(text)) fatal_error("syzygy_path(): missing argument");
  if (string_equal_nocase(text, "<empty>")) {
    largest = 0;  // the tables stay registered, probing stops
    return;
  }
  std::snprintf(path_buffer, sizeof path_buffer, "%s", text);
  largest = syzygy_init(path_buffer);
}

int syzygy_largest() { return largest; }

syzygy_position syzygy_position_of(const board& b) {
  syzygy_position p{};
  p.side = b.side_to_move;
  p.material_key = b.material_key;
  for (colour c = WHITE; c <= BLACK; ++c) {
    p.piece_sets[c][1] = b.pawn_bits[c];
    p.piece_sets[c][2] = b.kind_bits[KNIGHT_KIND + c];
    p.piece_sets[c][3] = b.kind_bits[BISHOP_KIND + c];
    p.piece_sets[c][4] = b.kind_bits[ROOK_KIND + c];
    p.piece_sets[c][5] = b.kind_bits[QUEEN_KIND + c];
    p.piece_sets[c][6] = b.kind_bits[KING_KIND + c];
  }
  return p;
}

int syzygy_probe_ab(board& b, int alpha, int beta, int& success) {
  move_list list;
  resolution_moves(b, list, false);
  for (int i = 0; i < list.size; ++i) {
    const move m = list.moves[i];
    undo_info undo;
    make_move(b, m, undo);
    const int v = -syzygy_probe_ab(b, -beta, -alpha, success);
    unmake_move(b, m, undo);
    if (success == 0) return 0;
    if (v > alpha) {
      if (v >= beta) {
        success = 2;
        return v;
      }
      alpha = v;
    }
  }
  int t = WDL_DRAW;
  if (b.man_count > 2 && !syzygy_table_probe(syzygy_position_of(b), t)) {
    success = 0;
    return 0;
  }
  if (t > alpha) {
    success = 1;
    return t;
  }
  success = alpha <= 0 ? 1 : 2;
  return alpha;
}

int syzygy_probe_wdl(board& b, bool& success) {
  success = false;
  if (largest == 0) return 0;
  count(probe_counter);
  int found = 1;
  const int v = wdl_with_en_passant(b, found);
  if (found == 0) return 0;
  success = true;
  count(hit_counter);
  return v;
}

int syzygy_probe_dtz(board& b, bool& success) {
  success = largest > 0;
  if (!success) return 0;
  int v = dtz_without_en_passant(b, success);
  if (!success) return 0;
  if (b.ep_square == NO_SQUARE) return v;
  move_list list;
  resolution_moves(b, list, true);
  if (list.size == 0) return v;
  int found = 1;
  const int best = best_en_passant_wdl(b, list, found);
  if (found == 0) {
    success = false;
    return 0;
  }
  // The tables know nothing of en passant: the capture's own result where it does better, or
  // where it is forced.
  const int capture = DTZ_OF_WDL[best + 2];
  if (v < -CURSED_DTZ) {
    if (capture >= 0) v = capture;
  } else if (v < 0) {
    if (capture >= 0 || capture < -CURSED_DTZ) v = capture;
  } else if (v > CURSED_DTZ) {
    if (capture > 0) v = capture;
  } else if (v > 0) {
    if (capture == 1) v = capture;
  } else if (capture >= 0 || !other_legal_move(b)) {
    v = capture;
  }
  return v;
}

bool syzygy_root_probe(board& b, int& root_score, move_list& root_list, move_list& kept) {
  if (b.man_count > largest || root_list.size <= 2) return false;
  bool success;
  const int w = syzygy_probe_wdl(b, success);
  root_score = root_score_of(w);
  if (!success) return false;
  int best = WDL_LOSS;
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    undo_info undo;
    make_move(b, m, undo);
    const int wi = -syzygy_probe_wdl(b, success);
    unmake_move(b, m, undo);
    if (!success) return false;
    root_list.values[i] = static_cast<std::int16_t>(wi);
    if (wi > best) best = wi;
  }
  if (best == WDL_LOSS) return false;
  kept.size = 0;
  for (int i = 0; i < root_list.size; ++i) {
    if (root_list.values[i] == best) kept.moves[kept.size++] = root_list.moves[i];
  }
  return true;
}

void syzygy_search_begin() {
  settings.enabled = option_read_bool("Syzygy");
  settings.depth = option_read_int_clamped("Syzygy Depth");
  settings.largest = largest;
  settings.fifty_move_rule = option_read_bool("Syzygy50MoveRule");
}

bool syzygy_root_filter(board& b, move_list& root_list, int nalimov_largest, move_list& kept,
                        move_list& scores) {
  scores.size = 0;
  if (!settings.enabled || b.man_count > settings.largest) return false;
  if (root_list.size >= 2 && rank_by_distance(b, root_list, nalimov_largest, kept, scores)) {
    // Every move losing within the clock leaves nothing to choose: the search goes on unfiltered.
    return kept.size < root_list.size;
  }
  scores.size = 0;
  int root_score;
  const bool filtered = syzygy_root_probe(b, root_score, root_list, kept);
  if (!filtered || settings.fifty_move_rule) return filtered;
  return refilter_without_fifty_move_rule(root_list, kept);
}

int syzygy_root_shown_score(int search_value, int table_score) {
  const bool same_decided = (search_value > DECIDED_SCORE && table_score > DECIDED_SCORE) ||
                            (search_value < -DECIDED_SCORE && table_score < -DECIDED_SCORE);
  return same_decided ? search_value : table_score;
}

bool syzygy_search_probe(board& b, int depth, int height, int nalimov_largest, int& value) {
  if (!settings.enabled || b.halfmove_clock != 0) return false;
  const int men = b.man_count;
  if (men > settings.largest || (men == settings.largest && depth < settings.depth)) return false;
  bool success;
  int r = syzygy_probe_wdl(b, success);
  if (!success) return false;
  if (!settings.fifty_move_rule) r = without_fifty_move_rule(r);
  value = syzygy_search_score(r, men, nalimov_largest, height);
  return true;
}

int syzygy_search_score(int wdl, int men, int nalimov_largest, int height) {
  const int win = men > nalimov_largest ? WIN_SCORE : WIN_SCORE_NALIMOV;
  if (wdl > WDL_CURSED_WIN) return win - height;
  if (wdl < WDL_BLESSED_LOSS) return -win + height;
  return wdl;  // a result the 50-move rule turns into a draw is scored as almost one
}

void syzygy_counters_reset() {
  probe_counter.store(0, std::memory_order_relaxed);
  hit_counter.store(0, std::memory_order_relaxed);
}

std::uint64_t syzygy_probe_count() { return probe_counter.load(std::memory_order_relaxed); }

std::uint64_t syzygy_hit_count() { return hit_counter.load(std::memory_order_relaxed); }
