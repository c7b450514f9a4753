/*
 * Splits a FEN into words, expands the board field into an 8x8 array of characters and runs a
 * chain of checks, stopping at the first that fails with its message in `reason`. The order
 * matters: the placement parser must fill the array before other checks read it, and the count
 * check establishes one king a side, which the final attack test relies on. The castling and
 * en-passant checks compare their fields with the same array. Two helpers at the end work on the
 * split words alone, one looking for castling letters outside KQkq, the other appending missing
 * counters.
 */
#include "fen_check.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int FILES = 8;
constexpr int RANKS = 8;
constexpr int MAX_MEN = 16;
constexpr int MAX_PAWNS = 8;

// grid[rank][file], rank 0 = first rank; '.' for an empty square.
using grid = char[RANKS][FILES];

// Off the board the result is 0, which matches neither a piece letter nor '.', so callers can
// probe around a king on the edge without testing bounds themselves.
char at(const grid& g, int file, int rank) {
  if (file < 0 || file >= FILES || rank < 0 || rank >= RANKS) return 0;
  return g[rank][file];
}

// Walks the text from the eighth rank down, as a FEN lists it, with `file` counting the squares
// filled so far. For "4P3" it writes four dots, the pawn on file index 4 and three dots, ending at
// 8. On failure the grid may be only partly written.
bool parse_placement(const std::string& text, grid& g, std::string& reason) {
  int rank = RANKS - 1, file = 0;
  for (char c : text) {
    if (c == '/') {
      if (file != FILES) {
        reason = "rank " + std::to_string(rank + 1) + " does not have 8 squares";
        return false;
      }
      // Rank 0 is the last one allowed, so a further '/' is refused here, before `rank` can be
      // used as a negative index.
      if (--rank < 0) {
        reason = "more than 8 ranks";
        return false;
      }
      file = 0;
    } else if (c >= '1' && c <= '8') {
      // Tested before writing, so a run such as "5" after four squares (4 + 5 > 8) never spills
      // past the row.
      if (file + (c - '0') > FILES) {
        reason = "rank " + std::to_string(rank + 1) + " has more than 8 squares";
        return false;
      }
      for (int i = 0; i < c - '0'; ++i) g[rank][file++] = '.';
    } else if (std::strchr("PNBRQKpnbrqk", c) != nullptr) {
      if (file >= FILES) {
        reason = "rank " + std::to_string(rank + 1) + " has more than 8 squares";
        return false;
      }
      g[rank][file++] = c;
    } else {
      reason = std::string("bad character '") + c + "' in the board";
      return false;
    }
  }
  // Slashes only check the ranks they close, so the last rank is checked here, as is a board that
  // stops early: "8/8" ends with `rank` at 6.
  if (rank != 0 || file != FILES) {
    reason = "the board does not have 8 ranks of 8 squares";
    return false;
  }
  return true;
}

// Counts each side in its own pass. `letters` has the pawn at index 0 and the king at index 5, and
// the tests below depend on those positions.
bool check_counts(const grid& g, std::string& reason) {
  for (int side = 0; side < 2; ++side) {
    const char* letters = side == 0 ? "PNBRQK" : "pnbrqk";
    const char* name = side == 0 ? "White" : "Black";
    int men = 0, pawns = 0, kings = 0;
    for (int r = 0; r < RANKS; ++r) {
      for (int f = 0; f < FILES; ++f) {
        char c = g[r][f];
        if (c == '.' || std::strchr(letters, c) == nullptr) continue;
        ++men;
        if (c == letters[0]) {
          ++pawns;
          if (r == 0 || r == RANKS - 1) {
            reason = std::string(name) + " pawn on the first or last rank";
            return false;
          }
        }
        if (c == letters[5]) ++kings;
      }
    }
    if (kings != 1) {
      reason = std::string(name) + " has " + std::to_string(kings) + " kings";
      return false;
    }
    if (pawns > MAX_PAWNS || men > MAX_MEN) {
      reason = std::string(name) + " has too many men";
      return false;
    }
  }
  return true;
}

// Walks from the king along each direction until it meets a piece or the edge. `a` and `b` are the
// two enemy pieces that move along these lines; any other piece blocks the ray.
bool slider_hits(const grid& g, int kf, int kr, const int steps[][2], int count, char a, char b) {
  for (int i = 0; i < count; ++i) {
    int f = kf + steps[i][0], r = kr + steps[i][1];
    // The 0 that at() gives off the board ends the loop.
    while (char c = at(g, f, r)) {
      if (c == a || c == b) return true;
      if (c != '.') break;
      f += steps[i][0];
      r += steps[i][1];
    }
  }
  return false;
}

// Is the king of `side` (0 white) attacked by the other side.
bool king_attacked(const grid& g, int side) {
  const char king = side == 0 ? 'K' : 'k';
  int kf = -1, kr = -1;
  for (int r = 0; r < RANKS; ++r)
    for (int f = 0; f < FILES; ++f)
      if (g[r][f] == king) kf = f, kr = r;
  const bool enemy_white = side == 1;
  // Turns a lower-case piece letter into the attacker's case, so one set of tests serves both
  // colours.
  auto enemy = [&](char lower) { return enemy_white ? char(std::toupper(lower)) : lower; };
  static const int knight[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                                   {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  static const int diagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  static const int straight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& s : knight)
    if (at(g, kf + s[0], kr + s[1]) == enemy('n')) return true;
  for (const auto& s : diagonal)
    if (at(g, kf + s[0], kr + s[1]) == enemy('k')) return true;
  for (const auto& s : straight)
    if (at(g, kf + s[0], kr + s[1]) == enemy('k')) return true;
  // An enemy pawn attacks the king from the rank in front of the king (seen from the king).
  int pawn_rank = kr + (side == 0 ? 1 : -1);
  // For a White king on e1 (file 4, rank 0) this looks for a black pawn on d2 and f2.
  if (at(g, kf - 1, pawn_rank) == enemy('p') || at(g, kf + 1, pawn_rank) == enemy('p')) return true;
  return slider_hits(g, kf, kr, diagonal, 4, enemy('b'), enemy('q')) ||
         slider_hits(g, kf, kr, straight, 4, enemy('r'), enemy('q'));
}

// The right a castling letter names: 0 White short, 1 White long, 2 Black short, 3 Black long;
// -1 for a character that is none. A rook file letter (Shredder-FEN) is short or long by the
// side of the king it stands on.
int castling_right(char c, int king_file) {
  const int side = std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == 'k') return 2 * side;
  if (lower == 'q') return 2 * side + 1;
  if (lower < 'a' || lower > 'h') return -1;
  // With the king on e (file 4), 'H' is file 7 and gives 0, while 'a' is file 0 and gives 3. The
  // king's own file counts as short here and is refused later by castling_rook_at_home.
  return 2 * side + (lower - 'a' < king_file ? 1 : 0);
}

// Is there a rook for the letter: KQkq the corner rook beside a king on the e-file (in Chess960
// the outermost rook on that side of the king), a file letter a rook on that file.
bool castling_rook_at_home(const grid& g, char c, int king_file, int rank, bool chess960) {
  const bool white = std::isupper(static_cast<unsigned char>(c)) != 0;
  const char rook = white ? 'R' : 'r';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == 'k' || lower == 'q') {
    const int corner = lower == 'k' ? FILES - 1 : 0;
    if (!chess960) return king_file == 4 && g[rank][corner] == rook;
    const int step = lower == 'k' ? -1 : 1;
    // Runs from the corner towards the king, so `king_file` must be a real file or the loop would
    // leave the row. A king standing in that corner gives no iterations and no right.
    for (int f = corner; f != king_file; f += step)
      if (g[rank][f] == rook) return true;
    return false;
  }
  const int file = lower - 'a';
  return file != king_file && g[rank][file] == rook;
}

bool check_castling(const grid& g, const std::string& text, bool chess960, std::string& reason) {
  if (text == "-") return true;
  int next = 0;
  for (char c : text) {
    const bool white = std::isupper(static_cast<unsigned char>(c)) != 0;
    const int rank = white ? 0 : RANKS - 1;
    int king_file = -1;
    for (int f = 0; f < FILES; ++f)
      if (g[rank][f] == (white ? 'K' : 'k')) king_file = f;
    const int right = castling_right(c, king_file);
    if (right < 0) {
      reason = std::string("unknown castling letter '") + c + "'";
      return false;
    }
    // Rights must strictly increase through 0 to 3, which catches both disorder and repeats. In
    // "QK", 'Q' sets `next` to 2 and 'K' (0) fails; "KH" with the king on e fails too, as both
    // letters mean right 0.
    if (right < next) {
      reason = std::string("castling letter '") + c + "' out of order or repeated";
      return false;
    }
    next = right + 1;
    // The king test must come first: with no king on the home rank `king_file` is -1, which
    // castling_rook_at_home cannot take.
    if (king_file < 0 || !castling_rook_at_home(g, c, king_file, rank, chess960)) {
      reason = std::string("castling right '") + c + "' without its king and rook at home";
      return false;
    }
  }
  return true;
}

// The square lies behind a pawn of the side that just moved. With White to move, "e6" needs rank
// index 5, a black pawn on e5 and an empty e6.
bool check_en_passant(const grid& g, const std::string& text, bool white_to_move,
                      std::string& reason) {
  if (text == "-") return true;
  if (text.size() != 2 || text[0] < 'a' || text[0] > 'h') {
    reason = "bad en-passant square '" + text + "'";
    return false;
  }
  int file = text[0] - 'a';
  int rank = text[1] - '1';
  int want_rank = white_to_move ? 5 : 2;
  int pawn_rank = white_to_move ? 4 : 3;
  char pawn = white_to_move ? 'p' : 'P';
  // The rank comparison comes first because `rank` comes from an unchecked character and indexes
  // the grid only once it equals `want_rank`.
  if (rank != want_rank || g[pawn_rank][file] != pawn || g[rank][file] != '.') {
    reason = "en-passant square '" + text + "' without a pawn that just advanced two squares";
    return false;
  }
  return true;
}

// The limit of six digits keeps the later atoi within the range of int.
bool is_count(const std::string& text) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> fields_of(const std::string& fen) {
  std::istringstream in(fen);
  std::vector<std::string> fields;
  std::string word;
  while (in >> word) fields.push_back(word);
  return fields;
}

}  // namespace

bool fen_is_valid(const std::string& fen, std::string& reason, bool chess960) {
  std::vector<std::string> fields = fields_of(fen);
  if (fields.size() < 4 || fields.size() > 6) {
    reason = "a FEN has 4 to 6 fields, this one has " + std::to_string(fields.size());
    return false;
  }
  grid g;
  // check_counts reads all 64 squares of an uninitialised grid, so it may run only after
  // parse_placement has succeeded.
  if (!parse_placement(fields[0], g, reason) || !check_counts(g, reason)) return false;
  if (fields[1] != "w" && fields[1] != "b") {
    reason = "side to move must be 'w' or 'b'";
    return false;
  }
  const bool white_to_move = fields[1] == "w";
  if (!check_castling(g, fields[2], chess960, reason)) return false;
  if (!check_en_passant(g, fields[3], white_to_move, reason)) return false;
  for (std::size_t i = 4; i < fields.size(); ++i) {
    if (!is_count(fields[i])) {
      reason = "bad move counter '" + fields[i] + "'";
      return false;
    }
  }
  if (fields.size() >= 5 && std::atoi(fields[4].c_str()) > 1000) {
    reason = "half-move clock above 1000";
    return false;
  }
  // The side to move could capture a king left in check, so the king tested is the opponent's: 1
  // (Black) when White is to move.
  if (king_attacked(g, white_to_move ? 1 : 0)) {
    reason = "the side not to move is in check";
    return false;
  }
  return true;
}

// '-' is in the accepted set, so a position without castling rights is not taken for Chess960. The
// letters are not validated here; that is left to fen_is_valid.
bool fen_is_chess960(const std::string& fen) {
  const std::vector<std::string> fields = fields_of(fen);
  if (fields.size() < 3) return false;
  for (char c : fields[2])
    if (std::strchr("KQkq-", c) == nullptr) return true;
  return false;
}

std::string fen_complete(const std::string& fen) {
  std::vector<std::string> fields = fields_of(fen);
  // The two tests chain: four fields gain "0" and, now being five, also "1". Five fields gain only
  // the "1", and other counts keep their fields, rejoined with single spaces.
  if (fields.size() == 4) fields.push_back("0");
  if (fields.size() == 5) fields.push_back("1");
  std::string out;
  for (const std::string& f : fields) out += (out.empty() ? "" : " ") + f;
  return out;
}
