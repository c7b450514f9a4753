/*
 * Supplies the start positions of a match, from a fixed table of opening lines or from a text
 * file. Built-in entries pair the standard start FEN with moves still to be replayed, while file
 * entries hold a checked FEN and no moves. A file is read line by line: the position fields are
 * cut out, validated, completed and stored, and the first bad line stops the reading. A file
 * without positions is an error, since play_game picks an opening modulo their number.
 */
#include "openings.h"

#include <fstream>
#include <sstream>

#include "board/board.h"
#include "fen_check.h"

namespace {

// Coordinate moves from the start position, four to ten plies each.
constexpr const char* BUILTIN_LINES[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",           "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5",
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4",           "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6",
    "e2e4 e7e5 b1c3 g8f6 f2f4 d7d5",           "e2e4 e7e5 f2f4 e5f4 g1f3 d7d6",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6", "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g7g6",
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 a7a6", "e2e4 c7c5 b1c3 b8c6 g2g3 g7g6",
    "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5",           "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4",
    "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5",           "e2e4 e7e6 d2d4 d7d5 b1d2 g8f6",
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5", "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6",           "e2e4 g7g6 d2d4 f8g7 b1c3 d7d6",
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5",           "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",           "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6",
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6",           "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 e7e6",
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",           "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6", "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5",
    "d2d4 g8f6 c2c4 c7c5 d4d5 e7e6",           "d2d4 g8f6 c2c4 e7e6 g2g3 d7d5",
    "d2d4 f7f5 g2g3 g8f6 f1g2 g7g6",           "d2d4 d7d5 g1f3 g8f6 c1f4 e7e6",
    "d2d4 g8f6 c1g5 f6e4 g5f4 d7d5",           "d2d4 d7d5 e2e3 g8f6 f1d3 c7c5",
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6",           "c2c4 c7c5 g1f3 g8f6 b1c3 b8c6",
    "c2c4 g8f6 b1c3 e7e6 e2e4 c7c5",           "c2c4 e7e6 g1f3 d7d5 g2g3 g8f6",
    "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6",           "g1f3 g8f6 c2c4 b7b6 g2g3 c8b7",
    "g2g3 d7d5 f1g2 e7e5 d2d3 g8f6",           "b2b3 e7e5 c1b2 b8c6 e2e3 g8f6",
    "e2e4 e7e5 g1f3 b8c6 b1c3 g8f6",           "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6",
    "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6",           "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7",
    "e2e4 c7c5 g1f3 b8c6 f1b5 g7g6",           "e2e4 e7e6 d2d3 d7d5 b1d2 g8f6",
    "d2d4 g8f6 g1f3 e7e6 c1g5 h7h6",           "d2d4 e7e6 c2c4 f8b4 c1d2 d8e7",
    "d2d4 g8f6 c2c4 c7c6 b1c3 d7d5",           "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    "e2e4 e7e5 g1f3 d7d6 d2d4 g8f6",           "e2e4 b7b6 d2d4 c8b7 b1c3 e7e6",
    "d2d4 d7d5 c2c4 e7e6 g1f3 c7c5",           "d2d4 g8f6 c2c4 e7e6 g1f3 d7d5 b1c3 f8e7",
    "c2c4 e7e5 g2g3 g8f6 f1g2 d7d5 c4d5 f6d5", "f2f4 d7d5 g1f3 g8f6 e2e3 g7g6",
    "e2e4 c7c6 c2c4 d7d5 e4d5 c6d5",           "d2d4 d7d5 c2c4 e7e6 b1c3 c7c6",
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6", "d2d4 g8f6 c2c4 g7g6 g1f3 f8g7 g2g3 e8g8",
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6",
};

// Splits on runs of whitespace, so leading, trailing and doubled blanks yield no empty words, and
// a blank line yields an empty vector.
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Accepts plain digits only; a sign, a dash or an empty word fails. That is how fen_from_line
// tells move counters from EPD operations.
bool is_number(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::vector<opening> builtin_openings() {
  std::vector<opening> out;
  for (const char* line : BUILTIN_LINES) out.push_back({START_FEN, words_of(line)});
  return out;
}

std::string fen_from_line(const std::string& line) {
  std::vector<std::string> words = words_of(line);
  // A line with fewer than four words is passed on short, and the validity check of the caller
  // decides about it.
  std::size_t take = words.size() < 4 ? words.size() : 4;
  // Both counters must be there to be kept: "0 1" after the four fields gives six words, while "bm
  // e4;" fails the number test and the result stays at four.
  if (words.size() >= 6 && is_number(words[4]) && is_number(words[5])) take = 6;
  std::string fen;
  for (std::size_t i = 0; i < take; ++i) fen += (i ? " " : "") + words[i];
  return fen;
}

bool read_openings_file(const std::string& path, std::vector<opening>& out, std::string& error,
                        bool chess960) {
  std::ifstream in(path);
  // `out` is left alone when the file cannot be opened. After a bad line it holds the positions
  // read so far, so its contents count only when the function returns true.
  if (!in) {
    error = path + ": cannot open the openings file";
    return false;
  }
  out.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts skipped lines as well, so the number in a message matches the line in the file.
    ++number;
    // words_of would drop the carriage return anyway, but the error message quotes the whole line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words = words_of(line);
    // The empty test must come first, as words[0] does not exist on a blank line. A '#' starts a
    // comment only at the front of the first word.
    if (words.empty() || words[0][0] == '#') continue;
    std::string fen = fen_from_line(line);
    std::string reason;
    if (!fen_is_valid(fen, reason, chess960)) {
      error = path + ":" + std::to_string(number) + ": bad FEN '" + line + "': " + reason;
      return false;
    }
    // No moves are stored, so the engines play from the position itself.
    out.push_back({fen_complete(fen), {}});
  }
  if (out.empty()) {
    error = path + ": no positions in the openings file";
    return false;
  }
  return true;
}
