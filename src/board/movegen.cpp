#include "board/movegen.h"

#include <cassert>
#include <initializer_list>

#include "board/makemove.h"
#include "board/move.h"
#include "board/square_sets.h"

namespace {

constexpr int PROMOTION_ORDER[4] = {MOVE_PROMOTE_QUEEN, MOVE_PROMOTE_KNIGHT, MOVE_PROMOTE_ROOK,
                                    MOVE_PROMOTE_BISHOP};

inline void add(move_list& list, square from, square to, int flags = 0) {
  assert(list.size < MAX_MOVES);
  list.moves[list.size++] = move_make(from, to, flags);
}

// Appends the move when take is true, without a branch: the move is written either way and
// only counted when taken (the generators' targets are hard to predict).
inline void add_if(move_list& list, square from, square to, bool take) {
  list.moves[list.size] = move_make(from, to, 0);
  list.size += take ? 1 : 0;
}

inline void add_pawn_move(move_list& list, square from, square to) {
  if (square_is_promote[to]) {
    for (int flags : PROMOTION_ORDER) add(list, from, to, flags);
  } else {
    add(list, from, to);
  }
}

// Which targets a piece generator emits.
enum class targets { all, captures, quiet };

template <targets T, int N>
inline void slide(move_list& list, const board& b, square from, const int (&steps)[N],
                  piece enemy) {
  for (int i = 0; i < N - 1; ++i) {
    const int s = steps[i];
    square t = from + s;
    for (; b.squares[t] == EMPTY; t += s) {
      if (T != targets::captures) add(list, from, t);
    }
    if constexpr (T != targets::quiet) add_if(list, from, t, (b.squares[t] & enemy) != 0);
  }
}

constexpr square_set SEVENTH_RANK_SET[COLOURS] = {0xFFULL << 48, 0xFFULL << 8};

// Move codes hold 64-square indexes: the capture generator builds them from the square sets.
inline move move_of_indexes(int from64, int to64) {
  return static_cast<move>((from64 << 6) | to64);
}

// The capture along one line: the first man met from `from64`, taken when it is an enemy.
template <int step>
inline void capture_on_line(move_list& list, int from64, square_set occupied, square_set enemies) {
  const square_set men = line_from_index<step>(from64) & occupied;
  if (men == 0) return;
  const int t64 = nearest_index_on_line<step>(men);
  list.moves[list.size] = move_of_indexes(from64, t64);
  list.size += static_cast<int>((enemies >> t64) & 1);
}

// A slider's captures in the order of the steps given (the order slide emits them in).
template <int... steps>
inline void capture_lines(move_list& list, int from64, square_set occupied, square_set enemies) {
  (capture_on_line<steps>(list, from64, occupied, enemies), ...);
}

// A knight's or king's moves to the targets, lowest index first: the order of its step table,
// whose steps ascend.
inline void jump_moves(move_list& list, int from64, square_set targets) {
  for (; targets != 0; targets &= targets - 1)
    list.moves[list.size++] = move_of_indexes(from64, __builtin_ctzll(targets));
}

template <targets T, int N>
inline void leap(move_list& list, const board& b, square from, const int (&steps)[N], piece enemy) {
  for (int i = 0; i < N - 1; ++i) {
    const square t = from + steps[i];
    const piece q = b.squares[t];
    if constexpr (T == targets::captures)
      add_if(list, from, t, (q & enemy) != 0);
    else if constexpr (T == targets::quiet)
      add_if(list, from, t, q == EMPTY);
    else if (q == EMPTY || (q & enemy))
      add(list, from, t);
  }
}

// The moves of one non-pawn piece in step order, written out per kind.
template <targets T>
inline void piece_moves(move_list& list, const board& b, square from, piece enemy) {
  switch (b.squares[from] & (KNIGHT_FLAG | SLIDER_FLAGS | KING_FLAG)) {
    case KNIGHT_FLAG:
      leap<T>(list, b, from, KNIGHT_STEPS, enemy);
      break;
    case BISHOP_FLAG:
      slide<T>(list, b, from, BISHOP_STEPS, enemy);
      break;
    case ROOK_FLAG:
      slide<T>(list, b, from, ROOK_STEPS, enemy);
      break;
    case QUEEN_FLAGS:
      slide<T>(list, b, from, KING_STEPS, enemy);
      break;
    case KING_FLAG:
      leap<T>(list, b, from, KING_STEPS, enemy);
      break;
    default:
      break;
  }
}

// The empty squares along step from sq, up to the first man.
template <int step>
inline square_set open_line(square sq, square_set occupied) {
  const square_set line = line_from<step>(sq);
  const square_set men = line & occupied;
  if (men == 0) return line;
  return line ^ line_from<step>(nearest_on_line<step>(men)) ^ set_of(nearest_on_line<step>(men));
}

template <int... steps>
inline square_set open_lines(square sq, square_set occupied) {
  return (open_line<steps>(sq, occupied) | ...);
}

// A slider's moves to empty squares that are also in checks, line by line in the order of the
// steps given and nearest first on each line (the order of a walk along the line).
template <int... steps>
inline void slider_checks(move_list& list, square from, square_set occupied, square_set checks) {
  (
      [&] {
        for (square_set targets = open_line<steps>(from, occupied) & checks; targets != 0;) {
          const square t = nearest_on_line<steps>(targets);
          add(list, from, t);
          targets ^= set_of(t);
        }
      }(),
      ...);
}

// Every slider's line order is the one of its step table.
constexpr bool same_steps(std::initializer_list<int> order, const int* table) {
  for (const int step : order)
    if (*table++ != step) return false;
  return *table == 0;
}
static_assert(same_steps({-17, -15, 15, 17}, BISHOP_STEPS));
static_assert(same_steps({-16, -1, 1, 16}, ROOK_STEPS));
static_assert(same_steps({-17, -16, -15, -1, 1, 15, 16, 17}, KING_STEPS));

// A leaper's steps ascend, and with files changing by less than four so do the 64-square
// indexes they reach: its moves in step order are its targets in index order.
constexpr bool ascending(const int* table) {
  for (; table[1] != 0; ++table)
    if (table[0] >= table[1]) return false;
  return true;
}
static_assert(ascending(KNIGHT_STEPS) && ascending(KING_STEPS));

// Calls visit.template operator()<steps...>() with a slider's line steps in the order of its
// step table; false (and no call) for a piece that is not a slider.
template <typename Visit>
inline bool visit_slider_lines(piece p, Visit&& visit) {
  switch (p & (KNIGHT_FLAG | SLIDER_FLAGS | KING_FLAG)) {
    case BISHOP_FLAG:
      visit.template operator()<-17, -15, 15, 17>();
      return true;
    case ROOK_FLAG:
      visit.template operator()<-16, -1, 1, 16>();
      return true;
    case QUEEN_FLAGS:
      visit.template operator()<-17, -16, -15, -1, 1, 15, 16, 17>();
      return true;
    default:
      return false;
  }
}

// The captures of one non-pawn piece, in the same order as piece_moves<targets::captures>.
inline void piece_captures(move_list& list, const board& b, square from, square_set occupied,
                           square_set enemies) {
  const int from64 = index_of_square(from);
  switch (b.squares[from] & (KNIGHT_FLAG | SLIDER_FLAGS | KING_FLAG)) {
    case KNIGHT_FLAG:
      jump_moves(list, from64, knight_jumps_from_index(from64) & enemies);
      break;
    case BISHOP_FLAG:
      capture_lines<-17, -15, 15, 17>(list, from64, occupied, enemies);
      break;
    case ROOK_FLAG:
      capture_lines<-16, -1, 1, 16>(list, from64, occupied, enemies);
      break;
    case QUEEN_FLAGS:
      capture_lines<-17, -16, -15, -1, 1, 15, 16, 17>(list, from64, occupied, enemies);
      break;
    case KING_FLAG:
      jump_moves(list, from64, king_steps_from_index(from64) & enemies);
      break;
    default:
      break;
  }
}

// Moves of one non-pawn piece to empty squares, in step order.
void add_quiet_piece_moves(move_list& list, const board& b, square from) {
  piece_moves<targets::quiet>(list, b, from, 0);
}

void add_pawn_push(move_list& list, const board& b, square from, colour me) {
  const square t = from + pawn_step[me];
  if (b.squares[t] != EMPTY) return;
  add_pawn_move(list, from, t);
  if (relative_rank_index(from, me) == RANK_2 && b.squares[t + pawn_step[me]] == EMPTY) {
    add(list, from, t + pawn_step[me]);
  }
}

// A castle of the right: its squares empty but for the king and the rook, and the squares its
// king crosses not attacked by the enemy men with that rook lifted (it may have hidden one).
bool castle_is_open(const board& b, int right, colour enemy, square_set occupied) {
  if ((b.castle_flags & (1 << right)) == 0 || (occupied & b.castle_empty[right]) != 0) return false;
  const square_set lifted = occupied & ~set_of(b.castle_rook[right]);
  const attacker_kinds men = attacker_kinds_of(b, enemy);
  for (square_set guard = b.castle_guard[right]; guard != 0; guard &= guard - 1) {
    const square sq = square_of_index(__builtin_ctzll(guard));
    if (pawn_attacks_square(b, sq, enemy) || attackers_with(sq, men, lifted) != 0) return false;
  }
  return true;
}

// Appends the pseudo-legal castles, short before long, optionally only those giving check.
void add_castles(move_list& list, board* checking, const board& b) {
  const colour me = b.side_to_move;
  if ((b.castle_flags & (3 << castle_right_of(me, false))) == 0) return;
  const square king = b.piece_list[me][0];
  const int rank = rank_of(king);
  if (checking != nullptr) {
    // Castling gives check only through the rook on its new square (along the rank or up its
    // file, f or d) or by uncovering the first rank: the enemy king must stand on one of those
    // lines.
    const square enemy_king = b.piece_list[me ^ 1][0];
    if (rank_of(enemy_king) != rank && file_of(enemy_king) != FILE_F &&
        file_of(enemy_king) != FILE_D)
      return;
  }
  const square_set occupied = b.men_bits[WHITE] | b.men_bits[BLACK];
  const move candidates[2] = {castle_is_open(b, castle_right_of(me, false), me ^ 1, occupied)
                                  ? move_make(king, rank * 16 + FILE_G, MOVE_CASTLE)
                                  : MOVE_NONE,
                              castle_is_open(b, castle_right_of(me, true), me ^ 1, occupied)
                                  ? move_make(king, rank * 16 + FILE_C, MOVE_CASTLE)
                                  : MOVE_NONE};
  for (move m : candidates) {
    if (m == MOVE_NONE) continue;
    if (checking != nullptr) {
      undo_info undo;
      make_move(*checking, m, undo);
      const bool check = square_attacked(*checking, checking->piece_list[me ^ 1][0], me);
      unmake_move(*checking, m, undo);
      if (!check) continue;
    }
    list.moves[list.size++] = m;
  }
}

// Emits into the evasion list, or reports a find when only existence is asked.
struct evasion_sink {
  move_list& list;
  bool stop_at_first;
  bool found = false;
  bool emit(square from, square to, int flags = 0) {
    if (stop_at_first) {
      found = true;
      return true;
    }
    add(list, from, to, flags);
    return false;
  }
  bool emit_pawn(square from, square to) {
    if (!square_is_promote[to]) return emit(from, to);
    for (int flags : PROMOTION_ORDER) {
      if (emit(from, to, flags)) return true;
    }
    return false;
  }
};

// An enemy slider looking at the king from the side opposite to the step: the king cannot step
// away along that line. (Only needed beyond the two recorded checkers.)
bool slider_behind(const board& b, square king, int towards, piece enemy) {
  square t = king + towards;
  while (b.squares[t] == EMPTY) t += towards;
  return (b.squares[t] & enemy) != 0 && (b.squares[t] & slider_flags(towards)) != 0;
}

bool pinned(const board& b, square sq, bool legal) {
  return legal && shields_king(b, sq, b.side_to_move);
}

// Own non-king pieces that reach `to` along a clear path.
bool emit_piece_arrivals(evasion_sink& sink, const board& b, square to, bool legal) {
  attacker_kinds men = attacker_kinds_of(b, b.side_to_move);
  men.kings = 0;
  const square_set arrivals = attackers_of(b, to, men);
  if (arrivals == 0) return false;
  // The list gives the order of the moves.
  for (const int* list = b.piece_list[b.side_to_move] + 1; *list != 0; ++list) {
    const square from = *list;
    if (((arrivals >> index64_of[from]) & 1) == 0 || pinned(b, from, legal)) continue;
    if (sink.emit(from, to)) return true;
  }
  return false;
}

bool evasion_moves(evasion_sink& sink, const board& b, const check_info& info, bool legal) {
  const colour me = b.side_to_move;
  const colour opp = me ^ 1;
  const piece enemy = colour_flag(opp);
  const square king = b.piece_list[me][0];
  for (const int* s = KING_STEPS; *s != 0; ++s) {
    if (*s == -info.steps[0] || *s == -info.steps[1]) continue;
    const square t = king + *s;
    const piece q = b.squares[t];
    if (q != EMPTY && (q & enemy) == 0) continue;
    if (legal && (square_attacked(b, t, opp) || slider_behind(b, king, -*s, enemy))) continue;
    if (sink.emit(king, t)) return true;
  }
  if (info.count >= 2) return false;

  const square checker = info.squares[0];
  const piece own_pawn = pawn_of_colour[me];
  const square behind = checker - pawn_step[me];
  for (const square from : {behind + 1, behind - 1}) {
    if (b.squares[from] == own_pawn && !pinned(b, from, legal)) {
      if (sink.emit_pawn(from, checker)) return true;
    }
  }
  if (b.ep_square != 0 && checker == (b.ep_square ^ 16)) {
    const square ep_behind = b.ep_square - pawn_step[me];
    for (const square from : {ep_behind + 1, ep_behind - 1}) {
      if (b.squares[from] != own_pawn || pinned(b, from, legal)) continue;
      // The captured pawn leaves its square too: it must not be shielding the king.
      if (pinned(b, checker, legal)) continue;
      if (sink.emit(from, b.ep_square, MOVE_EN_PASSANT)) return true;
    }
  }
  if (emit_piece_arrivals(sink, b, checker, legal)) return true;

  const int step = info.steps[0];
  if (step == 0) return false;
  for (square sq = king + step; sq != checker; sq += step) {
    const square single = sq - pawn_step[me];
    if (b.squares[single] == own_pawn) {
      if (!pinned(b, single, legal) && sink.emit_pawn(single, sq)) return true;
    } else if (b.squares[single] == EMPTY && relative_rank_index(sq, me) == RANK_4) {
      const square twice = single - pawn_step[me];
      if (b.squares[twice] == own_pawn && !pinned(b, twice, legal) && sink.emit(twice, sq)) {
        return true;
      }
    }
    if (emit_piece_arrivals(sink, b, sq, legal)) return true;
  }
  return false;
}

}  // namespace

void generate_moves(move_list& list, const board& b) {
  list.size = 0;
  const colour me = b.side_to_move;
  const piece enemy = colour_flag(me ^ 1);
  for (const int* pl = b.piece_list[me]; *pl != 0; ++pl) {
    piece_moves<targets::all>(list, b, *pl, enemy);
  }
  for (const int* pl = b.pawn_list[me]; *pl != 0; ++pl) {
    const square from = *pl;
    const square t = from + pawn_step[me];
    if (b.squares[t - 1] & enemy) add_pawn_move(list, from, t - 1);
    if (b.squares[t + 1] & enemy) add_pawn_move(list, from, t + 1);
    add_pawn_push(list, b, from, me);
  }
  generate_en_passant(list, b);
  generate_castles(list, b);
}

void generate_legal_moves(move_list& list, board& b) {
  check_info info;
  compute_checks(b, info);
  if (info.count > 0) {
    generate_evasions(list, b, info, true, false);
    return;
  }
  generate_moves(list, b);
  pin_cache pins;
  pin_cache_clear(pins);
  int kept = 0;
  for (int i = 0; i < list.size; ++i) {
    if (!move_is_legal_cached(list.moves[i], b, pins)) continue;
    list.moves[kept] = list.moves[i];
    list.values[kept] = list.values[i];
    ++kept;
  }
  list.size = kept;
}

void generate_captures(move_list& list, const board& b, bool with_push_promotions) {
  const colour me = b.side_to_move;
  const piece enemy = colour_flag(me ^ 1);
  const square_set occupied = b.men_bits[WHITE] | b.men_bits[BLACK];
  const square_set enemies = b.men_bits[me ^ 1];
  for (const int* pl = b.piece_list[me]; *pl != 0; ++pl) {
    piece_captures(list, b, *pl, occupied, enemies);
  }
  const square_set pawns = b.pawn_bits[me];
  if ((pawn_attack_set(pawns, me) & enemies) != 0) {
    for (const int* pl = b.pawn_list[me]; *pl != 0; ++pl) {
      const square t = *pl + pawn_step[me];
      if (b.squares[t - 1] & enemy) add_pawn_move(list, *pl, t - 1);
      if (b.squares[t + 1] & enemy) add_pawn_move(list, *pl, t + 1);
    }
  }
  if (!with_push_promotions || (pawns & SEVENTH_RANK_SET[me]) == 0) return;
  for (const int* pl = b.pawn_list[me]; *pl != 0; ++pl) {
    const square t = *pl + pawn_step[me];
    if (relative_rank_index(*pl, me) == RANK_7 && b.squares[t] == EMPTY) {
      add_pawn_move(list, *pl, t);
    }
  }
}

void generate_en_passant(move_list& list, const board& b) {
  if (b.ep_square == 0) return;
  const colour me = b.side_to_move;
  const square behind = b.ep_square - pawn_step[me];
  if (b.squares[behind + 1] == pawn_of_colour[me])
    add(list, behind + 1, b.ep_square, MOVE_EN_PASSANT);
  if (b.squares[behind - 1] == pawn_of_colour[me])
    add(list, behind - 1, b.ep_square, MOVE_EN_PASSANT);
}

void generate_quiet_moves(move_list& list, const board& b) {
  const colour me = b.side_to_move;
  for (const int* pl = b.piece_list[me]; *pl != 0; ++pl) add_quiet_piece_moves(list, b, *pl);
  for (const int* pl = b.pawn_list[me]; *pl != 0; ++pl) {
    if (relative_rank_index(*pl, me) != RANK_7) add_pawn_push(list, b, *pl, me);
  }
}

void generate_castles(move_list& list, const board& b) { add_castles(list, nullptr, b); }

void generate_castle_checks(move_list& list, board& b) { add_castles(list, &b, b); }

void generate_quiet_checks(move_list& list, const board& b) {
  const colour me = b.side_to_move;
  const piece own = colour_flag(me);
  const square king = b.piece_list[me ^ 1][0];
  const int* pieces = b.piece_list[me];

  square blockers[9];
  int blocker_count = 0;
  // Only a slider on a line through the king can have an own man between them.
  const int king64 = index_of_square(king);
  const bool aligned = ((diagonal_reach_from_index(king64) & diagonal_men(b, me)) |
                        (straight_reach_from_index(king64) & straight_men(b, me))) != 0;
  for (const int* pl = pieces + 1; aligned && *pl != 0; ++pl) {
    const square from = *pl;
    if ((b.squares[from] & attack_flags(king - from) & SLIDER_FLAGS) == 0) continue;
    const int step = line_step(king - from);
    square t = from + step;
    while (b.squares[t] == EMPTY) t += step;
    if ((b.squares[t] & own) == 0) continue;
    square beyond = t + step;
    while (b.squares[beyond] == EMPTY) beyond += step;
    if (beyond == king && blocker_count < 8) blockers[blocker_count++] = t;
  }
  blockers[blocker_count] = 0;
  // Empty squares from which a bishop or a rook would see the king.
  const square_set occupied = b.men_bits[WHITE] | b.men_bits[BLACK];
  const square_set diagonal_checks = open_lines<-17, -15, 15, 17>(king, occupied);
  const square_set straight_checks = open_lines<-16, -1, 1, 16>(king, occupied);

  for (int i = 0; i < blocker_count; ++i) {
    const square from = blockers[i];
    const piece p = b.squares[from];
    const int line = line_step(from - king);
    if (piece_is_pawn(p)) {
      const square t = from + pawn_step[me];
      if (relative_rank_index(from, me) != RANK_7 && b.squares[t] == EMPTY &&
          line != line_step(t - king)) {
        add_pawn_push(list, b, from, me);
      }
    } else if (piece_is_slider(p)) {
      add_quiet_piece_moves(list, b, from);
    } else {
      for (const int* s = piece_steps[p]; *s != 0; ++s) {
        const square t = from + *s;
        if (b.squares[t] == EMPTY && line != line_step(t - king)) add(list, from, t);
      }
    }
  }

  for (const int* pl = pieces + 1; *pl != 0; ++pl) {
    const square from = *pl;
    bool is_blocker = false;
    for (int i = 0; i < blocker_count; ++i) is_blocker |= blockers[i] == from;
    if (is_blocker) continue;
    const piece p = b.squares[from];
    const bool slider = visit_slider_lines(
        p, [&]<int... steps>() {
          constexpr bool diagonal =
              ((steps == 15 || steps == -15 || steps == 17 || steps == -17) || ...);
          constexpr bool straight =
              ((steps == 16 || steps == -16 || steps == 1 || steps == -1) || ...);
          const square_set checks =
              (diagonal ? diagonal_checks : 0) | (straight ? straight_checks : 0);
          slider_checks<steps...>(list, from, occupied, checks);
        });
    if (slider || (p & KNIGHT_FLAG) == 0) continue;
    const int from64 = index_of_square(from);
    jump_moves(list, from64,
               knight_jumps_from_index(from64) & knight_jumps_from_index(king64) & ~occupied);
  }

  const int s = pawn_step[me];
  const piece own_pawn = pawn_of_colour[me];
  for (const square target : {king - s + 1, king - s - 1}) {
    if (b.squares[target - s] == own_pawn) {
      if (b.squares[target] == EMPTY) add(list, target - s, target);
    } else if (b.squares[target - 2 * s] == own_pawn &&
               relative_rank_index(target - 2 * s, me) == RANK_2 &&
               b.squares[target - s] == EMPTY && b.squares[target] == EMPTY) {
      add(list, target - 2 * s, target);
    }
  }
}

bool generate_evasions(move_list& list, const board& b, const check_info& info, bool legal,
                       bool stop_at_first) {
  list.size = 0;
  evasion_sink sink{list, stop_at_first};
  return evasion_moves(sink, b, info, legal) && sink.found;
}

bool move_in_list(const move_list& list, move m) {
  for (int i = 0; i < list.size; ++i) {
    if (list.moves[i] == m) return true;
  }
  return false;
}

namespace {

// A castle or an en-passant capture is pseudo-legal when its generator produces it; a promotion
// when the side's pawn stands behind an empty last-rank square or beside it diagonally with an
// enemy man on it (the tests the full generator makes).
bool special_move_is_pseudo_legal(move m, const board& b) {
  const colour me = b.side_to_move;
  if (move_is_promotion(m)) {
    const square from = move_from(m);
    const square to = move_to(m);
    if (b.squares[from] != pawn_of_colour[me] || !square_is_promote[to]) return false;
    const int delta = to - from;
    if (delta == pawn_step[me]) return b.squares[to] == EMPTY;
    return (delta == pawn_step[me] + 1 || delta == pawn_step[me] - 1) &&
           (b.squares[to] & colour_flag(me ^ 1)) != 0;
  }
  move_list list;
  list.size = 0;
  if (move_is_castle(m))
    generate_castles(list, b);
  else
    generate_en_passant(list, b);
  return move_in_list(list, m);
}

bool plain_move_is_pseudo_legal(move m, const board& b, bool quiet_only) {
  const colour me = b.side_to_move;
  const square from = move_from(m);
  const square to = move_to(m);
  const piece p = b.squares[from];
  const piece target = b.squares[to];
  if (!piece_is_colour(p, me) || piece_is_colour(target, me)) return false;
  if (quiet_only && target != EMPTY) return false;
  const int delta = to - from;
  if (piece_is_pawn(p)) {
    if (square_is_promote[to]) return false;
    if (target != EMPTY) return delta == pawn_step[me] + 1 || delta == pawn_step[me] - 1;
    if (delta == pawn_step[me]) return true;
    return delta == 2 * pawn_step[me] && relative_rank_index(from, me) == RANK_2 &&
           b.squares[from + pawn_step[me]] == EMPTY;
  }
  return (p & attack_flags(delta)) != 0 && path_is_clear(b, from, to);
}

}  // namespace

bool move_is_pseudo_legal(move m, const board& b) {
  if (move_is_special(m)) return special_move_is_pseudo_legal(m, b);
  return plain_move_is_pseudo_legal(m, b, false);
}

bool quiet_move_is_pseudo_legal(move m, const board& b) {
  if (move_is_castle(m)) return special_move_is_pseudo_legal(m, b);
  if (move_is_special(m)) return false;
  return plain_move_is_pseudo_legal(m, b, true);
}

bool en_passant_is_legal(move m, board& b) {
  const colour me = b.side_to_move;
  undo_info undo;
  make_move(b, m, undo);
  const bool safe = !square_attacked(b, b.piece_list[me][0], me ^ 1);
  unmake_move(b, m, undo);
  return safe;
}

void pin_cache_fill(pin_cache& pins, const board& b) {
  pins.known = true;
  pins.shielding = king_shields(b, b.side_to_move);
}

bool move_is_legal(move m, board& b) {
  pin_cache pins;
  pin_cache_clear(pins);
  return move_is_legal_cached(m, b, pins);
}

bool is_checkmate(const board& b) {
  check_info info;
  compute_checks(b, info);
  if (info.count == 0) return false;
  move_list list;
  return !generate_evasions(list, b, info, true, true);
}
