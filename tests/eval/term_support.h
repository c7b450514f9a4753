// Helpers for the evaluation term tests: positions for the colour-flip checks (a few hundred
// boards reached by deterministic pseudo-random walks through the move trees of well-known test
// positions) and the pawn-attack sets the driver hands to the terms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace term_support {

// FEN texts, all legal; built once, the same on every call.
const std::vector<std::string>& walk_positions();

// Squares attacked by each colour's pawns (64-square index sets).
struct pawn_attack_sets {
  std::uint64_t by[COLOURS];
};
pawn_attack_sets pawn_attacks_of(const board& b);

}  // namespace term_support
