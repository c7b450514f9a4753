#include "shell/position.h"

#include <cstdlib>
#include <cstring>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "common/output.h"
#include "platform/stdin_reader.h"
#include "search/wdl.h"
#include "shell/session.h"

namespace {

constexpr int MOVE_TEXT_MIN = 4;  // origin and destination
constexpr int MOVE_TEXT_MAX = 5;  // and a promotion letter

constexpr int FULLMOVE_FIELD = 5;  // the FEN's sixth field: the move number
constexpr long MAX_FULLMOVE = 100000;

const char* skip_blanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

int token_length(const char* p) {
  int length = 0;
  while (p[length] != '\0' && p[length] != ' ') ++length;
  return length;
}

// The game ply a FEN names: its move number (1 when missing or bad) and the side to move.
int fen_game_ply(const char* fen, colour side) {
  const char* p = skip_blanks(fen);
  for (int field = 0; field < FULLMOVE_FIELD && *p != '\0'; ++field)
    p = skip_blanks(p + token_length(p));
  const long number = std::strtol(p, nullptr, 10);
  const long moves_before = number >= 1 && number <= MAX_FULLMOVE ? number - 1 : 0;
  return static_cast<int>(2 * moves_before) + (side == BLACK ? 1 : 0);
}

// The FEN runs from after "fen " to the blank before "moves " (or to the end of the line). A bad
// FEN or an illegal position is refused with the reason; false then.
bool set_position_fen(const char* fen_at, const char* moves_at) {
  const bool chess960 = option_bool(option_id::uci_chess960);
  if (fen_at == nullptr) {
    board_from_fen(session.position, START_FEN);
    session.castling = notation_of(chess960, session.position);
    session.game_ply = 0;
    return true;
  }
  const char* from = fen_at + std::strlen("fen ");
  std::size_t length = std::strlen(from);
  if (moves_at != nullptr && moves_at > fen_at) {
    length = moves_at > from ? static_cast<std::size_t>(moves_at - from) - 1 : 0;
  }
  if (length >= sizeof session.fen_text) length = sizeof session.fen_text - 1;
  std::memcpy(session.fen_text, from, length);
  session.fen_text[length] = '\0';
  fen_refusal refusal;
  if (!board_read_fen(session.fen_board, session.fen_text, refusal, chess960)) {
    char reason[FEN_REFUSAL_TEXT_SIZE];
    fen_refusal_text(refusal, reason, sizeof reason);
    uci_send("info string %s", reason);
    return false;
  }
  board_copy(session.position, session.fen_board);
  session.castling = notation_of(chess960, session.position);
  session.game_ply = fen_game_ply(session.fen_text, session.position.side_to_move);
  return true;
}

// Plays the token on the current position when it names a legal move there.
bool play_if_legal(const char* token, int length) {
  if (length < MOVE_TEXT_MIN || length > MOVE_TEXT_MAX) return false;
  char text[MOVE_TEXT_MAX + 1] = {};
  std::memcpy(text, token, static_cast<std::size_t>(length));
  const move m = move_parse(text, session.position);
  if (m == MOVE_NONE) return false;
  move_list legal;
  generate_legal_moves(legal, session.position);
  if (!move_in_list(legal, m)) return false;
  undo_info undo;
  make_move(session.position, m, undo);
  ++session.game_ply;
  return true;
}

}  // namespace

const char* walk_move_list(const char* text, bool (*play)(const char* token, int length)) {
  for (const char* p = skip_blanks(text); *p != '\0'; p = skip_blanks(p)) {
    const int length = token_length(p);
    // The result points into text, so the caller can measure and print the refused token.
    if (!play(p, length)) return p;
    p += length;
  }
  return nullptr;
}

void handle_position(const char* line) {
  const char* fen_at = std::strstr(line, "fen ");
  const char* moves_at = std::strstr(line, "moves ");
  // A refused FEN refuses its move list too: the moves belong to the position it named.
  if (!set_position_fen(fen_at, moves_at)) return;
  if (moves_at != nullptr) {
    const char* refused = walk_move_list(moves_at + std::strlen("moves "), play_if_legal);
    if (refused != nullptr) {
      uci_send("info string illegal move %.*s: rest of the move list ignored",
               token_length(refused), refused);
    }
  }
  wdl_set_game_ply(session.game_ply);
}
