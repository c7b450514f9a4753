#include "shell/position.h"

#include <cstring>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "common/output.h"
#include "platform/stdin_reader.h"
#include "shell/engine.h"

namespace {

constexpr int MOVE_TEXT_MIN = 4;  // origin and destination
constexpr int MOVE_TEXT_MAX = 5;  // and a promotion letter

char fen_text[INPUT_BUFFER_SIZE];

const char* skip_blanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

int token_length(const char* p) {
  int length = 0;
  while (p[length] != '\0' && p[length] != ' ') ++length;
  return length;
}

// The FEN runs from after "fen " to the blank before "moves " (or to the end of the line).
void set_position_fen(const char* fen_at, const char* moves_at) {
  const bool chess960 = option_read_bool("UCI_Chess960");
  if (fen_at == nullptr) {
    board_from_fen(current_position, START_FEN);
    move_notation_set(chess960, current_position);
    return;
  }
  const char* from = fen_at + std::strlen("fen ");
  std::size_t length = std::strlen(from);
  if (moves_at != nullptr && moves_at > fen_at) {
    length = moves_at > from ? static_cast<std::size_t>(moves_at - from) - 1 : 0;
  }
  if (length >= sizeof fen_text) length = sizeof fen_text - 1;
  std::memcpy(fen_text, from, length);
  fen_text[length] = '\0';
  board_from_fen(current_position, fen_text, chess960);
  move_notation_set(chess960, current_position);
}

// Plays the token on the current position when it names a legal move there.
bool play_if_legal(const char* token, int length) {
  if (length < MOVE_TEXT_MIN || length > MOVE_TEXT_MAX) return false;
  char text[MOVE_TEXT_MAX + 1] = {};
  std::memcpy(text, token, static_cast<std::size_t>(length));
  const move m = move_parse(text, current_position);
  if (m == MOVE_NONE) return false;
  move_list legal;
  generate_legal_moves(legal, current_position);
  if (!move_in_list(legal, m)) return false;
  undo_info undo;
  make_move(current_position, m, undo);
  return true;
}

}  // namespace

const char* walk_move_list(const char* text, bool (*play)(const char* token, int length)) {
  for (const char* p = skip_blanks(text); *p != '\0'; p = skip_blanks(p)) {
    const int length = token_length(p);
    if (!play(p, length)) return p;
    p += length;
  }
  return nullptr;
}

void handle_position(const char* line) {
  const char* fen_at = std::strstr(line, "fen ");
  const char* moves_at = std::strstr(line, "moves ");
  set_position_fen(fen_at, moves_at);
  if (moves_at == nullptr) return;
  const char* refused = walk_move_list(moves_at + std::strlen("moves "), play_if_legal);
  if (refused != nullptr) {
    uci_send("info string illegal move %.*s: rest of the move list ignored", token_length(refused),
             refused);
  }
}
