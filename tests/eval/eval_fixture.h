// Shared fixture for evaluation tests: board tables, evaluation set-up and one-thread caches.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "board/board.h"
#include "common/options.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/pst_patterns.h"

inline constexpr const char* EVAL_WEIGHT_OPTIONS[] = {
    "Material", "Piece Activity", "King Safety", "Pawn Structure", "Passed Pawns", "Pawn",
    "Knight",   "Bishop",         "Rook",        "Queen",          "Bishop Pair"};

// Weights and the tables built from them outlive a single test, so they are restored both before
// and after each one. A derived test may therefore change a weight without affecting its
// neighbours.
class EvalFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The option table has to exist before restore_defaults can set anything in it.
    if (!option_table_ready()) options_init();
    restore_defaults();
  }
  void SetUp() override { restore_defaults(); }
  void TearDown() override { restore_defaults(); }

  // Every evaluation option back at 100 and the whole set-up run again (caches cleared).
  static void restore_defaults() {
    // The options are set before eval_prepare so that the set-up runs with the restored values.
    for (const char* name : EVAL_WEIGHT_OPTIONS) option_set_text(name, "100");
    option_set_text("Threads", "1");
    eval_prepare();
  }

  static board from_fen(const std::string& fen) {
    board b;
    board_from_fen(b, fen.c_str());
    return b;
  }

  // The same position with colours exchanged and ranks mirrored.
  static std::string flip_fen(const std::string& fen) {
    std::string placement, side, castling, ep, rest;
    std::size_t pos = 0;
    auto field = [&](std::string& out) {
      while (pos < fen.size() && fen[pos] == ' ') ++pos;
      while (pos < fen.size() && fen[pos] != ' ') out += fen[pos++];
    };
    // Each call moves pos past one field, so the order must follow the FEN. What remains keeps its
    // leading blank and can be appended unchanged.
    field(placement);
    field(side);
    field(castling);
    field(ep);
    if (pos < fen.size()) rest = fen.substr(pos);
    std::string ranks[8];
    int r = 0;
    for (char ch : placement) {
      if (ch == '/') {
        ++r;
        continue;
      }
      ranks[r] += swap_case(ch);
    }
    std::string out;
    // ranks[0] holds rank 8 of the input, so writing from index 7 down turns the board over.
    for (int i = 7; i >= 0; --i) out += ranks[i] + (i > 0 ? "/" : "");
    out += side == "w" ? " b " : " w ";
    std::string c;
    // Walking the letters in this order keeps the usual FEN order: "KQ" in the input becomes "kq",
    // and "Kq" becomes "Qk".
    for (char ch : std::string("KQkq"))
      if (castling.find(swap_case(ch)) != std::string::npos) c += ch;
    out += c.empty() ? "-" : c;
    out += ' ';
    if (ep == "-" || ep.size() != 2) {
      out += "-";
    } else {
      out += ep[0];
      // The file stays and the rank is mirrored: for e3, '8' - '3' is 5 and '1' + 5 gives e6.
      out += static_cast<char>('1' + ('8' - ep[1]));
    }
    return out + rest;
  }

  // The same position mirrored left-right (only meaningful without castling rights).
  static std::string mirror_files_fen(const std::string& fen) {
    const std::size_t space = fen.find(' ');
    std::string placement = fen.substr(0, space);
    std::string out;
    std::size_t start = 0;
    while (start <= placement.size()) {
      std::size_t end = placement.find('/', start);
      if (end == std::string::npos) end = placement.size();
      const std::string rank = placement.substr(start, end - start);
      // A run of empty squares is a single digit, so reversing the characters is enough: "r3k2r"
      // becomes "r2k3r".
      out += std::string(rank.rbegin(), rank.rend());
      if (end < placement.size()) out += '/';
      start = end + 1;
    }
    return out + fen.substr(space);
  }

 private:
  static char swap_case(char ch) {
    // The character functions are undefined for negative values other than EOF, which a plain char
    // may hold.
    const unsigned char u = static_cast<unsigned char>(ch);
    if (std::isupper(u)) return static_cast<char>(std::tolower(u));
    if (std::islower(u)) return static_cast<char>(std::toupper(u));
    return ch;
  }
};
