// Won table endings with a high half-move clock, for the conversion benchmark
// (scripts/syzygy_conversion.py): random placements of each material, White to move and winning
// by the tables, the clock set so that the distance to zeroing fits the plies left by a few.
//
//   syzygy_positions TABLE_DIR [--per-material N] [--seed S] [--distance MIN-MAX]
//                    [--margin MIN-MAX] MATERIAL...
//
// MATERIAL names White's men first, as the table files do ("KQvKR"). Prints one FEN a line, each
// after a comment line with the material, the distance and the plies left after it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "board/board.h"
#include "common/options.h"
#include "common/output.h"
#include "fen_check.h"
#include "knowledge/syzygy.h"

namespace {

constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int SQUARES = 64;
constexpr int ATTEMPTS_PER_POSITION = 200000;

struct settings {
  const char* tables = nullptr;
  int per_material = 2;
  unsigned seed = 1;
  int distance_min = 15, distance_max = 60;
  int margin_min = 2, margin_max = 6;
};

bool parse_range(const char* text, int& low, int& high) {
  return std::sscanf(text, "%d-%d", &low, &high) == 2 && 0 < low && low <= high;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: syzygy_positions TABLE_DIR [--per-material N] [--seed S] "
               "[--distance MIN-MAX] [--margin MIN-MAX] MATERIAL...\n");
  std::exit(2);
}

// The placement of the men of a material (White's letters upper case), White to move, clock 0;
// empty when the material does not fit.
std::string random_placement(const std::string& material, std::mt19937& rng) {
  char grid[SQUARES] = {};
  const std::size_t split = material.find('v');
  for (std::size_t i = 0; i < material.size(); ++i) {
    if (i == split) continue;
    const char man = i < split ? material[i] : static_cast<char>(material[i] + 'a' - 'A');
    const bool pawn = man == 'P' || man == 'p';
    int square;
    do {
      square = static_cast<int>(rng() % SQUARES);
    } while (grid[square] != 0 || (pawn && (square < 8 || square >= 56)));
    grid[square] = man;
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char man = grid[rank * 8 + file];
      if (man == 0) {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += man;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  return fen + " w - - 0 1";
}

// A won position of the material whose distance lies in the range; false when none turned up.
bool won_position(const settings& s, const std::string& material, std::mt19937& rng,
                  std::string& fen, int& distance) {
  for (int attempt = 0; attempt < ATTEMPTS_PER_POSITION; ++attempt) {
    fen = random_placement(material, rng);
    std::string reason;
    if (!fen_is_valid(fen, reason)) continue;
    board b;
    board_from_fen(b, fen.c_str());
    bool success;
    if (syzygy_probe_wdl(b, success) != WDL_WIN || !success) continue;
    distance = syzygy_probe_dtz(b, success);
    if (success && s.distance_min <= distance && distance <= s.distance_max) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  settings s;
  int first_material = 0;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--per-material") == 0 && has_value) {
      s.per_material = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && has_value) {
      s.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--distance") == 0 && has_value) {
      if (!parse_range(argv[++i], s.distance_min, s.distance_max)) usage();
    } else if (std::strcmp(argv[i], "--margin") == 0 && has_value) {
      if (!parse_range(argv[++i], s.margin_min, s.margin_max)) usage();
    } else if (s.tables == nullptr) {
      s.tables = argv[i];
    } else {
      first_material = i;
      break;
    }
  }
  if (s.tables == nullptr || first_material == 0 || s.per_material < 1) usage();
  if (s.distance_max + s.margin_max > FIFTY_MOVE_PLIES) usage();

  options_init();
  quiet_output = true;
  syzygy_path(s.tables);
  quiet_output = false;
  if (syzygy_largest() == 0) {
    std::fprintf(stderr, "syzygy_positions: no tables in %s\n", s.tables);
    return 1;
  }
  std::mt19937 rng(s.seed);
  for (int m = first_material; m < argc; ++m) {
    const std::string material = argv[m];
    if (material.find('v') == std::string::npos || material[0] != 'K') usage();
    for (int n = 0; n < s.per_material; ++n) {
      std::string fen;
      int distance;
      if (!won_position(s, material, rng, fen, distance)) {
        std::fprintf(stderr, "syzygy_positions: no won %s position found\n", material.c_str());
        return 1;
      }
      const int margin =
          s.margin_min +
          static_cast<int>(rng() % static_cast<unsigned>(s.margin_max - s.margin_min + 1));
      const int clock = FIFTY_MOVE_PLIES - distance - margin;
      fen.replace(fen.size() - 3, 1, std::to_string(clock));
      std::printf("# %s distance %d, %d plies to spare\n%s\n", material.c_str(), distance, margin,
                  fen.c_str());
    }
  }
  return 0;
}
