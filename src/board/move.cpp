/*
 * Converts moves to coordinate text and back. Writing goes through write_move with a destination
 * chosen by written_destination, using rook squares from either a board or a notation, so a line
 * of moves can be written without the board. Reading takes the special-move flags from the men on
 * the board and does not test whether the move is legal.
 */
#include "board/move.h"

#include <cstring>

namespace {

// Same order as PROMOTION_LETTERS: bits 12 and 13 of a move index both, so 3 is the queen and q.
constexpr piece PROMOTION_KINDS[4] = {KNIGHT_FLAG, BISHOP_FLAG, ROOK_FLAG, QUEEN_FLAGS};
constexpr const char* PROMOTION_LETTERS = "nbrq";

char file_letter(int index64) { return static_cast<char>('a' + (index64 & 7)); }
char rank_digit(int index64) { return static_cast<char>('1' + (index64 >> 3)); }

bool write_move(move m, int to, char* buffer, std::size_t size) {
  if (size < MOVE_TEXT_SIZE) return false;
  if (m == MOVE_NULL) {
    std::strcpy(buffer, "0000");
    return true;
  }
  const int from = move_from_index(m);
  char* out = buffer;
  *out++ = file_letter(from);
  *out++ = rank_digit(from);
  *out++ = file_letter(to);
  *out++ = rank_digit(to);
  if (move_is_promotion(m)) *out++ = PROMOTION_LETTERS[(m >> 12) & 3];
  *out = '\0';
  return true;
}

// Chess960 castling is written as the king taking its own rook.
int written_destination(move m, bool chess960, const square* rooks) {
  if (!chess960 || !move_is_castle(m)) return move_to_index(m);
  const square rook = rooks[castle_right_of_move(m)];
  // A right without a rook square falls back to the king's own destination.
  return rook != 0 ? index64_of[rook] : move_to_index(m);
}

square parse_two(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return 0;
  return make_square(text[0] - 'a', text[1] - '1');
}

}  // namespace

piece move_promote_piece(move m) {
  const piece kind = PROMOTION_KINDS[(m >> 12) & 3];
  // Only a promotion may be passed: the colour comes from the destination rank, the eighth meaning
  // White.
  const bool white = rank_of(move_to(m)) == RANK_8;
  return kind | (white ? WHITE_FLAG : BLACK_FLAG);
}

bool move_text(move m, const notation& n, char* buffer, std::size_t size) {
  return write_move(m, written_destination(m, n.chess960, n.rooks), buffer, size);
}

bool move_text_on(move m, const board& b, bool chess960, char* buffer, std::size_t size) {
  return write_move(m, written_destination(m, chess960, b.castle_rook), buffer, size);
}

notation notation_of(bool chess960, const board& b) {
  notation n = {chess960, {}};
  for (int right = 0; right < CASTLE_RIGHTS; ++right) n.rooks[right] = b.castle_rook[right];
  return n;
}

square square_parse(const char* text) {
  if (text[0] == '\0' || text[1] == '\0' || text[2] != '\0') return 0;
  return parse_two(text);
}

move move_parse(const char* text, const board& b) {
  // Read at most five characters; a shorter text ends the look.
  char part[5] = {};
  for (int i = 0; i < 5 && text[i] != '\0'; ++i) part[i] = text[i];
  const square from = parse_two(part);
  const square to = parse_two(part + 2);
  if (from == 0 || to == 0) return MOVE_NONE;
  int flags = 0;
  // An absent letter must skip the search, since strchr would find the string's terminator and
  // give index 4.
  if (part[4] != '\0') {
    const char* hit = std::strchr(PROMOTION_LETTERS, part[4]);
    if (hit == nullptr) return MOVE_NONE;
    flags = MOVE_PROMOTE | static_cast<int>(hit - PROMOTION_LETTERS) << 12;
  }
  const piece p = b.squares[from];
  if (piece_is_pawn(p) && to == b.ep_square) flags |= MOVE_EN_PASSANT;
  if ((p & KING_FLAG) == 0) return move_make(from, to, flags);
  // Tested before the two-file rule below: in f1h1 with the rook on h1 the difference is 2, yet
  // the king must go to g1.
  if (b.squares[to] == ((p & (WHITE_FLAG | BLACK_FLAG)) | ROOK_FLAG) &&
      rank_of(to) == rank_of(from)) {
    const square king_to = rank_of(from) * 16 + (file_of(to) > file_of(from) ? FILE_G : FILE_C);
    return move_make(from, king_to, flags | MOVE_CASTLE);
  }
  if (to - from == 2 || to - from == -2) flags |= MOVE_CASTLE;
  return move_make(from, to, flags);
}

void pv_to_string(const move* moves, const notation& n, char* buffer) {
  std::size_t used = 0;
  buffer[0] = '\0';
  for (const move* m = moves; move_is_ok(*m) || *m == MOVE_NULL; ++m) {
    char text[MOVE_TEXT_SIZE];
    if (!move_text(*m, n, text, sizeof text)) break;
    const std::size_t length = std::strlen(text);
    const std::size_t separator = used > 0 ? 1 : 0;
    // Only whole moves are added, with one byte kept for the terminator: two four-character moves
    // use 4 + 1 + 4 = 9 characters.
    if (used + separator + length > PV_TEXT_SIZE - 1) break;
    if (separator != 0) buffer[used++] = ' ';
    std::memcpy(buffer + used, text, length + 1);
    used += length;
  }
}
