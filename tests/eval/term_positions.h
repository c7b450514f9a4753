// Positions for the colour-flip checks of the evaluation terms: a few hundred boards reached by
// deterministic pseudo-random walks through the move trees of well-known test positions.
#pragma once

#include <string>
#include <vector>

namespace term_positions {

// FEN texts, all legal; built once, the same on every call.
const std::vector<std::string>& walk_positions();

}  // namespace term_positions
