/*
 * Builds a board from FEN text, writes it back, prints it and copies it. The parse steps fill only
 * the squares, side, castling rights, en-passant square and clock; lists_build then derives the
 * lists, counts, bit sets, sums and keys from these and refuses an illegal position. A board whose
 * fields the caller has filled joins the same path through board_init_list. Parse steps hand the
 * text position along and report a failure as its complement, so their callers test for a negative
 * value.
 */
#include "board/board.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/psq.h"
#include "common/output.h"

namespace {

using board_tables_detail::PIECE_CODES;
constexpr int MAX_PIECES = 16;  // non-pawn pieces of one colour, king included
constexpr int MAX_PAWNS = 8;
// Pieces and pawns together, so nine pieces leave room for only seven pawns.
constexpr int MAX_MEN = 16;
// Keeps the clock far from overflow however many moves follow.
constexpr long MAX_FEN_CLOCK = 1L << 20;

// A parse step's result: the position after its field, or the failure at `pos` as ~pos (negative).
[[nodiscard]] int bad_fen(int pos) { return ~pos; }

piece piece_of_letter(char c) {
  // strchr also finds the terminating zero, which would give an index past the last letter, so
  // that character is ruled out first.
  const char* hit = c != '\0' ? std::strchr(PIECE_LETTERS, c) : nullptr;
  return hit != nullptr ? PIECE_CODES[hit - PIECE_LETTERS] : EMPTY;
}

bool is_code(piece p) { return p >= 0 && p < BOARD_SIZE && piece_index[p] >= 0; }

// The rank as its own side sees it: a white pawn on a2 and a black one on a7 both give 1 << 1 = 2.
int relative_rank_bit(square sq, colour c) {
  const int rank0 = rank_of(sq) - 4;
  return 1 << (c == WHITE ? rank0 : 7 - rank0);
}

// Appends every non-pawn piece of colour c in scan order, then sorts by descending rank order.
bool list_pieces(board& b, colour c) {
  int count = 0;
  for (int i = 0; i < 64; ++i) {
    const square sq = mailbox_of[i];
    const piece p = b.squares[sq];
    if (p != EMPTY && !is_code(p)) return false;
    if (p == EMPTY || !piece_is_colour(p, c) || piece_is_pawn(p)) continue;
    if (count == MAX_PIECES) return false;
    // Provisional: the sort below moves squares, and the last loop writes the final index.
    b.list_index[sq] = count;
    b.piece_list[c][count++] = sq;
    ++b.man_count;
    ++b.kind_count[piece_index[p]];
  }
  if (b.kind_count[piece_index[c == WHITE ? WHITE_KING : BLACK_KING]] != 1) return false;
  b.piece_list[c][count] = 0;
  b.piece_count[c] = count;
  int* list = b.piece_list[c];
  for (int i = 1; i < count; ++i) {
    const square sq = list[i];
    const int order = piece_rank_order[b.squares[sq]];
    int j = i;
    // Strictly greater, so pieces of equal order keep their scan order. The king has to come out
    // first, because piece_list[c][0] is read as its square.
    while (j > 0 && order > piece_rank_order[b.squares[list[j - 1]]]) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = sq;
  }
  for (int i = 0; i < count; ++i) b.list_index[list[i]] = i;
  return true;
}

bool list_pawns(board& b, colour c) {
  for (int f = 0; f < 16; ++f) b.pawn_ranks[c][f] = 0;
  int count = 0;
  for (int i = 0; i < 64; ++i) {
    const square sq = mailbox_of[i];
    const piece p = b.squares[sq];
    if (p != pawn_of_colour[c]) continue;
    // Tested before the write, so a ninth pawn never reaches the list.
    if (count == MAX_PAWNS || square_is_promote[sq]) return false;
    b.list_index[sq] = count;
    b.pawn_list[c][count++] = sq;
    ++b.man_count;
    ++b.kind_count[piece_index[p]];
    b.pawn_ranks[c][file_of(sq)] |= relative_rank_bit(sq, c);
    b.pawn_bits[c] |= 1ULL << i;
  }
  b.pawn_list[c][count] = 0;
  b.pawn_count[c] = count;
  // Reads piece_count, so list_pieces must have run for this colour.
  return b.piece_count[c] + count <= MAX_MEN;
}

// Parses the piece placement; returns the position of the blank after rank 1 (or ~pos of the
// failure).
int parse_placement(board& b, const char* fen) {
  int pos = 0;
  for (int rank0 = 7; rank0 >= 0; --rank0) {
    int file0 = 0;
    while (file0 < 8) {
      const char c = fen[pos];
      if (c >= '1' && c <= '8') {
        // A run may not pass the h-file: with five files filled, '3' completes the rank and '4' is
        // refused.
        if (file0 + (c - '0') > 8) return bad_fen(pos);
        file0 += c - '0';
      } else {
        const piece p = piece_of_letter(c);
        if (p == EMPTY) return bad_fen(pos);
        b.squares[make_square(file0, rank0)] = p;
        ++file0;
      }
      ++pos;
    }
    // The end of the text matches neither mark, so a short text is refused without reading past
    // it.
    if (fen[pos] != (rank0 > 0 ? '/' : ' ')) return bad_fen(pos);
    if (rank0 > 0) ++pos;
  }
  return pos;
}

// A letter's index is its right: bit 0 marks the long side and the next bit the colour, so 'q' is
// 3, black and long.
constexpr const char* CASTLE_LETTERS = "KQkq";

constexpr int home_rank0(colour c) { return c == WHITE ? 0 : 7; }
constexpr piece rook_of(colour c) { return c == WHITE ? WHITE_ROOK : BLACK_ROOK; }
constexpr piece king_of(colour c) { return c == WHITE ? WHITE_KING : BLACK_KING; }
square corner_of(int right) { return make_square(right & 1 ? 0 : 7, home_rank0(right >> 1)); }

// Colour c's king on its first rank, or 0 when it stands elsewhere.
square home_king(const board& b, colour c) {
  // The squares are searched because the piece lists are not built until the text has been parsed.
  for (int file0 = 0; file0 < 8; ++file0) {
    const square sq = make_square(file0, home_rank0(c));
    if (b.squares[sq] == king_of(c)) return sq;
  }
  return 0;
}

// Does the rook square lie on the wing of the right, seen from the king.
bool on_wing(int right, square king, square rook) {
  return right & 1 ? file_of(rook) < file_of(king) : file_of(rook) > file_of(king);
}

// The outermost rook of the right's colour on its wing of the king (X-FEN's KQkq), or 0.
square outermost_rook(const board& b, int right, square king) {
  const int step = right & 1 ? 1 : -1;
  // Runs from the corner inwards, so the first rook met is the outermost. The king must stand on
  // this rank, or the walk would miss its end.
  for (square sq = corner_of(right); sq != king; sq += step) {
    if (b.squares[sq] == rook_of(right >> 1)) return sq;
  }
  return 0;
}

// The right a castling letter names (-1 for a character that is none) and the rook it grants,
// 0 when the king and rook are not in place (the letter is then accepted and ignored).
int castle_letter(const board& b, char letter, bool chess960, square& rook) {
  rook = 0;
  const char* hit = letter != '\0' ? std::strchr(CASTLE_LETTERS, letter) : nullptr;
  if (hit != nullptr) {
    const int right = static_cast<int>(hit - CASTLE_LETTERS);
    const square king = home_king(b, right >> 1);
    // The right is returned even without a king at home, so the letter still counts in
    // parse_castling's order test.
    if (king == 0) return right;
    if (chess960) {
      rook = outermost_rook(b, right, king);
    } else if (file_of(king) == FILE_E && b.squares[corner_of(right)] == rook_of(right >> 1)) {
      rook = corner_of(right);
    }
    return right;
  }
  const bool white = letter >= 'A' && letter <= 'H';
  if (!white && (letter < 'a' || letter > 'h')) return -1;
  const colour c = white ? WHITE : BLACK;
  const int file = (white ? letter - 'A' : letter - 'a') + FILE_A;
  const square king = home_king(b, c);
  // The rook's file against the king's gives the wing: 'C' with the white king on f1 is the long
  // side. With no king at home the e-file stands in.
  const int right = castle_right_of(c, file < (king != 0 ? file_of(king) : FILE_E));
  const square sq = make_square(file - FILE_A, home_rank0(c));
  if (king != 0 && b.squares[sq] == rook_of(c) && on_wing(right, king, sq)) rook = sq;
  return right;
}

// The rights must come in their order (White before Black, the short side first).
int parse_castling(board& b, const char* fen, int pos, bool chess960) {
  if (fen[pos] == '-') {
    ++pos;
  } else {
    int next = 0;
    const int start = pos;
    for (;;) {
      square rook = 0;
      const int right = castle_letter(b, fen[pos], chess960, rook);
      // Stops at a character that is no castling letter (-1) and at a repeated or late right. In
      // "QK" the Q sets next to 2 and K is right 0, so the blank test below refuses the text at
      // the K.
      if (right < next) break;
      if (rook != 0) {
        b.castle_flags |= 1 << right;
        b.castle_rook[right] = rook;
      }
      next = right + 1;
      ++pos;
    }
    if (pos == start) return bad_fen(pos);
  }
  if (fen[pos] != ' ') return bad_fen(pos);
  return pos + 1;
}

std::uint64_t bit_of(square sq) { return 1ULL << index64_of[sq]; }

// The squares from a to b on one rank, both included.
std::uint64_t rank_span(square a, square b) {
  const square low = a < b ? a : b, high = a < b ? b : a;
  std::uint64_t span = 0;
  for (square sq = low; sq <= high; ++sq) span |= bit_of(sq);
  return span;
}

// The tables of one held right; false when its king or rook is not in place.
bool castle_right_build(board& b, int right) {
  const colour c = right >> 1;
  const bool long_side = (right & 1) != 0;
  const square king = b.piece_list[c][0];
  // With no rook recorded the usual corner is tried, which serves a board that sets only
  // castle_flags.
  const square rook = b.castle_rook[right] != 0 ? b.castle_rook[right] : corner_of(right);
  if (rank_of(king) - 4 != home_rank0(c) || !square_is_real(rook) ||
      b.squares[rook] != rook_of(c) || !on_wing(right, king, rook))
    return false;
  b.castle_rook[right] = rook;
  const square king_to = make_square(long_side ? 2 : 6, home_rank0(c));
  const square rook_to = king_to + (long_side ? 1 : -1);
  // Every square either man crosses or lands on, less their own starts. For a king on e1 and a
  // rook on h1 this leaves f1 and g1; with the rook on a1 it leaves b1, c1 and d1.
  b.castle_empty[right] =
      (rank_span(king, king_to) | rank_span(rook, rook_to)) & ~(bit_of(king) | bit_of(rook));
  // The king's start is safe (no castling out of check). Its destination is left to the king
  // move's legality test, except in Chess960, where the castling rook may be what hides it from
  // an enemy rook on the rank (a rook on b1 for a king going to c1): it is tested here, with the
  // rook lifted.
  std::uint64_t guard = rank_span(king, king_to) & ~(bit_of(king) | bit_of(king_to));
  if (file_of(king) != FILE_E || rook != corner_of(right)) guard |= bit_of(king_to);
  b.castle_guard[right] = guard;
  // Takes this right's bit out of the masks of both squares. With both white rights and the men in
  // their usual places, e1 ends at 12, h1 at 14 and a1 at 13.
  b.castle_keep[index64_of[king]] &= static_cast<std::uint8_t>(~(1 << right));
  b.castle_keep[index64_of[rook]] &= static_cast<std::uint8_t>(~(1 << right));
  return true;
}

// Rebuilds the tables from castle_flags and castle_rook. A right whose men are out of place is
// dropped without refusing the position. The piece lists must be ready, as the king's square comes
// from their heads.
void castle_tables_build(board& b) {
  constexpr std::uint8_t ALL_RIGHTS = 15;
  for (std::uint8_t& keep : b.castle_keep) keep = ALL_RIGHTS;
  for (int right = 0; right < CASTLE_RIGHTS; ++right) {
    b.castle_empty[right] = b.castle_guard[right] = 0;
    if ((b.castle_flags & (1 << right)) != 0 && castle_right_build(b, right)) continue;
    b.castle_flags &= ~(1 << right);
    b.castle_rook[right] = 0;
  }
}

int parse_en_passant(board& b, const char* fen, int pos) {
  if (fen[pos] == '-') return pos + 1;
  if (fen[pos] < 'a' || fen[pos] > 'h') return bad_fen(pos);
  const int file0 = fen[pos] - 'a';
  ++pos;
  if (fen[pos] != (b.side_to_move == WHITE ? '6' : '3')) return bad_fen(pos);
  const square target = make_square(file0, fen[pos] - '1');
  ++pos;
  const colour me = b.side_to_move;
  // Flipping bit 16 moves one rank: e6 becomes e5 and e3 becomes e4, where the pawn that made the
  // double step must stand.
  const square pushed = target ^ 16;
  // The square is kept only when a pawn of the side to move stands beside the pushed pawn.
  // Otherwise the field is still accepted and ep_square stays 0.
  if (b.squares[target] == EMPTY && b.squares[pushed] == pawn_of_colour[me ^ 1] &&
      (b.squares[pushed - 1] == pawn_of_colour[me] ||
       b.squares[pushed + 1] == pawn_of_colour[me])) {
    b.ep_square = target;
  }
  return pos;
}

void parse_clock(board& b, const char* fen, int pos) {
  // The clock is optional: without a digit after the blank it stays 0.
  if (fen[pos] != ' ' || fen[pos + 1] < '0' || fen[pos + 1] > '9') return;
  const long clock = std::strtol(fen + pos + 1, nullptr, 10);
  // strtol gives the largest long for a number too big for it, so the clamp comes before the cast
  // to int.
  b.halfmove_clock = static_cast<int>(clock > MAX_FEN_CLOCK ? MAX_FEN_CLOCK : clock);
}

// The fields up to the en-passant square; the position after them, or ~pos of the failure.
int read_fields(board& b, const char* fen, bool chess960) {
  int pos = parse_placement(b, fen);
  if (pos < 0) return pos;
  ++pos;
  if (fen[pos] == 'w') {
    b.side_to_move = WHITE;
  } else if (fen[pos] == 'b') {
    b.side_to_move = BLACK;
  } else {
    return bad_fen(pos);
  }
  ++pos;
  if (fen[pos] != ' ') return bad_fen(pos);
  // Castling looks for king and rooks on the squares, and en passant needs the side to move, so
  // both rely on the fields already read.
  pos = parse_castling(b, fen, pos + 1, chess960);
  if (pos < 0) return pos;
  return parse_en_passant(b, fen, pos);
}

}  // namespace

// Works from the squares alone, with bit i standing for mailbox_of[i], so it can run before the
// lists exist.
std::uint64_t men_bits_from_squares(const board& b, colour c) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    const piece p = b.squares[mailbox_of[i]];
    if (p != EMPTY && piece_is_colour(p, c)) bits |= 1ULL << i;
  }
  return bits;
}

std::uint64_t kind_bits_from_squares(const board& b, int kind) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    const piece p = b.squares[mailbox_of[i]];
    if (p != EMPTY && piece_index[p] == kind) bits |= 1ULL << i;
  }
  return bits;
}

namespace {

// The lists, counts, sums and keys from the squares; false for an illegal position.
bool lists_build(board& b) {
  // Squares without a man keep -1. The builders below add to the counts and pawn bits, so those
  // are cleared first.
  for (int sq = 0; sq < BOARD_SIZE; ++sq) b.list_index[sq] = -1;
  for (int p = 0; p < PIECE_KINDS; ++p) b.kind_count[p] = 0;
  b.man_count = 0;
  b.pawn_bits[WHITE] = b.pawn_bits[BLACK] = 0;
  for (colour c = WHITE; c <= BLACK; ++c) {
    if (!list_pieces(b, c) || !list_pawns(b, c)) return false;
    b.men_bits[c] = men_bits_from_squares(b, c);
  }
  for (int kind = 0; kind < PIECE_KINDS; ++kind)
    b.kind_bits[kind] = kind_bits_from_squares(b, kind);
  b.capture_square = 0;
  b.captured_piece = 0;
  const colour me = b.side_to_move;
  if (me != WHITE && me != BLACK) return false;
  castle_tables_build(b);
  board_psq_sums(b);
  if (b.halfmove_clock < 0) b.halfmove_clock = 0;
  b.key_count = b.halfmove_clock < KEY_HISTORY_FEN_LIMIT ? b.halfmove_clock : KEY_HISTORY_FEN_LIMIT;
  // The earlier positions are unknown, so a zero takes the place of each half-move on the clock,
  // up to the limit.
  for (int i = 0; i < b.key_count; ++i) b.key_history[i] = 0;
  b.key = compute_key(b);
  b.pawn_key = compute_pawn_key(b);
  b.material_key = compute_material_key(b);
  // The side that is not to move may not stand in check. The test uses the sets and king squares
  // built above.
  return !square_attacked(b, b.piece_list[me ^ 1][0], me);
}

}  // namespace

// The caller must have set the squares with their EDGE margin, the side, castling fields,
// en-passant square and clock. An illegal position is a fatal error.
void board_init_list(board& b) {
  if (!lists_build(b)) fatal_error("board_init_list(): illegal position\n");
}

bool board_read_fen(board& b, const char* fen, fen_refusal& refusal, bool chess960) {
  // The margin keeps EDGE after the real squares are emptied; walks along a line rely on it to
  // stop.
  for (int sq = 0; sq < BOARD_SIZE; ++sq) b.squares[sq] = EDGE;
  for (int i = 0; i < 64; ++i) b.squares[mailbox_of[i]] = EMPTY;
  b.pawn_bits[WHITE] = b.pawn_bits[BLACK] = 0;
  b.side_to_move = -1;
  b.castle_flags = 0;
  for (square& rook : b.castle_rook) rook = 0;
  b.ep_square = 0;
  b.halfmove_clock = 0;
  refusal = fen_refusal{false, 0};

  const int pos = read_fields(b, fen, chess960);
  if (pos < 0) {
    // The complement, unlike a minus sign, keeps a failure at position 0 negative: ~0 is -1. After
    // a refusal the board is only partly filled.
    refusal.pos = ~pos;
    return false;
  }
  parse_clock(b, fen, pos);
  refusal.illegal = !lists_build(b);
  return !refusal.illegal;
}

void board_from_fen(board& b, const char* fen, bool chess960) {
  fen_refusal refusal;
  if (board_read_fen(b, fen, refusal, chess960)) return;
  char text[FEN_REFUSAL_TEXT_SIZE];
  fen_refusal_text(refusal, text, sizeof text);
  fatal_error("%s\n", text);
}

void fen_refusal_text(const fen_refusal& refusal, char* text, std::size_t size) {
  // For an illegal position pos says nothing, since the text itself was read without failure.
  if (refusal.illegal) {
    std::snprintf(text, size, "board_init_list(): illegal position");
  } else {
    std::snprintf(text, size, "board_from_fen(): bad FEN (pos=%d)", refusal.pos);
  }
}

// Looks at held rights only, so a board with none counts as standard.
bool castling_is_standard(const board& b) {
  for (int right = 0; right < CASTLE_RIGHTS; ++right) {
    if ((b.castle_flags & (1 << right)) == 0) continue;
    if (b.castle_rook[right] != corner_of(right) || file_of(b.piece_list[right >> 1][0]) != FILE_E)
      return false;
  }
  return true;
}

// The buffer must hold FEN_BUFFER_SIZE bytes: the fields before the clock are written without a
// bound.
void board_write_fen(const board& b, char* buffer, bool chess960) {
  char* out = buffer;
  for (int rank0 = 7; rank0 >= 0; --rank0) {
    int run = 0;
    for (int file0 = 0; file0 < 8; ++file0) {
      const piece p = b.squares[make_square(file0, rank0)];
      if (p == EMPTY) {
        ++run;
        continue;
      }
      // Empty squares are counted up and written as one digit before the next piece or at the end
      // of the rank.
      if (run > 0) *out++ = static_cast<char>('0' + run);
      run = 0;
      *out++ = PIECE_LETTERS[piece_index[p]];
    }
    if (run > 0) *out++ = static_cast<char>('0' + run);
    if (rank0 > 0) *out++ = '/';
  }
  *out++ = ' ';
  *out++ = b.side_to_move == WHITE ? 'w' : 'b';
  *out++ = ' ';
  if (b.castle_flags == 0) *out++ = '-';
  for (int right = 0; right < CASTLE_RIGHTS; ++right) {
    if ((b.castle_flags & (1 << right)) == 0) continue;
    // Rights 0 and 1 are White's and get capitals; a black rook on the h-file gives 'a' + 7 = 'h'.
    const char file_letter =
        static_cast<char>((right < 2 ? 'A' : 'a') + file_of(b.castle_rook[right]) - FILE_A);
    *out++ = chess960 ? file_letter : CASTLE_LETTERS[right];
  }
  *out++ = ' ';
  if (b.ep_square != 0) {
    *out++ = static_cast<char>('a' + file_of(b.ep_square) - 4);
    *out++ = static_cast<char>('1' + rank_of(b.ep_square) - 4);
  } else {
    *out++ = '-';
  }
  *out++ = ' ';
  // The move number is always written as 1.
  std::snprintf(out, FEN_BUFFER_SIZE - (out - buffer), "%d 1", b.halfmove_clock);
}

void board_disp(const board& b, bool chess960) {
  char fen[FEN_BUFFER_SIZE];
  board_write_fen(b, fen, chess960);
  std::printf("%s\n", fen);
  for (int rank0 = 7; rank0 >= 0; --rank0) {
    for (int file0 = 0; file0 < 8; ++file0) {
      const piece p = b.squares[make_square(file0, rank0)];
      std::printf("%c ", p == EMPTY ? '-' : PIECE_LETTERS[piece_index[p]]);
    }
    std::printf("\n");
  }
  std::printf("%s to play\n", b.side_to_move == WHITE ? "white" : "black");
}

void board_copy(board& to, const board& from) {
  // Takes every member laid out before key_history in one block, then only the keys in use, so
  // older entries of the target past key_count stay. A member placed after key_history would not
  // be copied.
  std::memcpy(static_cast<void*>(&to), &from, offsetof(board, key_history));
  std::memcpy(to.key_history, from.key_history,
              static_cast<std::size_t>(from.key_count) * sizeof(hash_key));
}
