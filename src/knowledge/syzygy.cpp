// Syzygy tablebases, the engine's side: the directory option, the capture and en-passant
// resolution before a table lookup, the DTZ probe on top of it and the root probe. The tables
// themselves are looked up through the record of knowledge/syzygy_lookup: the registry of
// knowledge/syzygy_tables, unless a test scripts the answers.
#include "knowledge/syzygy.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/see.h"
#include "common/alloc.h"
#include "common/output.h"
#include "common/strings.h"
#include "knowledge/syzygy_lookup.h"
#include "knowledge/syzygy_tables.h"
#include "platform/threads.h"

namespace {

constexpr int ROOT_WIN_SCORE = VALUE_EVAL_LIMIT - 1;

bool registry_wdl(const board& b, int& value) {
  return syzygy_table_probe(syzygy_position_of(b), value);
}

int registry_dtz(const board& b, int wdl, int& value) {
  return syzygy_table_dtz(syzygy_position_of(b), wdl, value);
}

constexpr syzygy_lookup REGISTRY_LOOKUP = {registry_wdl, registry_dtz};

// The tables as the probes see them. Written only between searches, but the counts: every probe
// reads the first fields.
struct syzygy_prober {
  syzygy_lookup lookup = REGISTRY_LOOKUP;
  int largest = 0;            // men of the largest table, 0: no probing
  char* path_text = nullptr;  // the list last set ("<empty>" included), nullptr before any
  // Statistics only: threads may lose an increment, none waits for another.
  alignas(CACHE_LINE_BYTES) std::atomic<std::uint64_t> probes{0};
  std::atomic<std::uint64_t> hits{0};
};
syzygy_prober prober;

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
  const int result = prober.lookup.dtz(b, wdl, stored);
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

}  // namespace

void syzygy_startup() {
  my_free(prober.path_text);
  prober.path_text = nullptr;
  prober.largest = 0;
  prober.lookup = REGISTRY_LOOKUP;
  syzygy_tables_clear();
  syzygy_counters_reset();
}

bool syzygy_path(const char* text) {
  if (string_holds_only_blanks(text)) {
    uci_send("info string syzygy_path(): missing argument");
    return false;
  }
  string_replace_copy(&prober.path_text, text);
  if (string_equal_nocase(text, "<empty>")) {
    prober.largest = 0;  // the tables stay registered, probing stops
    return true;
  }
  prober.largest = syzygy_init(prober.path_text);
  return true;
}

const char* syzygy_path_text() {
  return prober.path_text != nullptr ? prober.path_text : "<empty>";
}

void syzygy_prepare(const char* text) {
  if (string_names_nothing(text) || std::strcmp(text, syzygy_path_text()) == 0) return;
  syzygy_path(text);
}

int syzygy_largest() { return prober.largest; }

void syzygy_use_lookup(const syzygy_lookup& replacement, int men) {
  prober.lookup = replacement;
  prober.largest = men;
}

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
  if (b.man_count > 2 && !prober.lookup.wdl(b, t)) {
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
  if (prober.largest == 0) return 0;
  count(prober.probes);
  int found = 1;
  const int v = wdl_with_en_passant(b, found);
  if (found == 0) return 0;
  success = true;
  count(prober.hits);
  return v;
}

int syzygy_probe_dtz(board& b, bool& success) {
  success = prober.largest > 0;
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
  if (b.man_count > prober.largest || root_list.size <= 2) return false;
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

void syzygy_counters_add(bool hit) {
  prober.probes.fetch_add(1, std::memory_order_relaxed);
  if (hit) prober.hits.fetch_add(1, std::memory_order_relaxed);
}

void syzygy_counters_reset() {
  prober.probes.store(0, std::memory_order_relaxed);
  prober.hits.store(0, std::memory_order_relaxed);
}

std::uint64_t syzygy_probe_count() { return prober.probes.load(std::memory_order_relaxed); }

std::uint64_t syzygy_hit_count() { return prober.hits.load(std::memory_order_relaxed); }
