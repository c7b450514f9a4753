// Start positions of a match: the built-in short openings or a file of FENs.
#pragma once

#include <string>
#include <vector>

struct opening {
  std::string fen;                 // complete six-field FEN
  std::vector<std::string> moves;  // played from the FEN before the engines take over
};

// The built-in set: short, varied, roughly balanced lines from the start position.
std::vector<opening> builtin_openings();
// One FEN or EPD a line (EPD operations after the four fields are ignored); blank lines and lines
// starting with '#' are skipped. False with "FILE:LINE: reason" in `error` on the first bad line.
// Castling rights may name rook files (Shredder-FEN); with chess960 KQkq are read as X-FEN.
bool read_openings_file(const std::string& path, std::vector<opening>& out, std::string& error,
                        bool chess960 = false);
// The position part of an EPD or FEN line: four fields plus the counters when present.
std::string fen_from_line(const std::string& line);
