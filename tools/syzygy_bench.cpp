// Syzygy WDL probes per second: the engine's prober beside Debian's probing library (the
// oracle) on the same positions, random legal positions of every table in ../shared/syzygy
// (or VORNAK_SHARED/syzygy), every table already loaded. Both resolve captures before the
// table lookup; the engine's table lookup alone is measured too. The set is small enough that
// the positions stay in the cache, as the one board of a search does: the engine's board
// record is some 20 KB, the library's position a few words, and thousands of boards would
// measure the cache misses of the benchmark's own array.
#include <benchmark/benchmark.h>
#include <tbprobe.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "common/options.h"
#include "common/output.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_test_support.h"

namespace {

constexpr int PER_TABLE = 10;

struct probe_set {
  std::vector<board> boards;
  std::vector<syzygy_position> positions;
  bool ready = false;
};

std::uint64_t kind_set(const syzygy_position& p, int kind) {
  return p.piece_sets[0][kind] | p.piece_sets[1][kind];
}

std::uint64_t colour_set(const syzygy_position& p, int c) {
  std::uint64_t set = 0;
  for (int k = 1; k <= 6; ++k) set |= p.piece_sets[c][k];
  return set;
}

unsigned oracle_wdl(const syzygy_position& p) {
  return tb_probe_wdl(colour_set(p, 0), colour_set(p, 1), kind_set(p, 6), kind_set(p, 5),
                      kind_set(p, 4), kind_set(p, 3), kind_set(p, 2), kind_set(p, 1), 0, 0, 0,
                      p.side == 0);
}

std::string table_dir() {
  const char* shared = std::getenv("VORNAK_SHARED");
  return (shared != nullptr ? std::string(shared) : std::string(VORNAK_SOURCE_DIR "/../shared")) +
         "/syzygy";
}

// The positions, both probers set up on the tables and every table touched once.
const probe_set& probes() {
  static probe_set set;
  if (set.ready) return set;
  set.ready = true;
  options_init();
  const std::string dir = table_dir();
  quiet_output = true;
  syzygy_path(dir.c_str());
  if (!tb_init(dir.c_str()) || TB_LARGEST == 0) {
    std::fprintf(stderr, "syzygy_bench: no tables in %s\n", dir.c_str());
    std::exit(1);
  }
  std::uint64_t seed = 1;
  for (const std::string& table : syzygy_test::table_names(dir)) {
    for (const std::string& fen : syzygy_test::random_fens(table, PER_TABLE, ++seed)) {
      board b;
      board_from_fen(b, fen.c_str());
      set.boards.push_back(b);
      set.positions.push_back(syzygy_position_of(b));
    }
  }
  for (std::size_t i = 0; i < set.boards.size(); ++i) {
    bool success;
    board b = set.boards[i];
    syzygy_probe_wdl(b, success);
    oracle_wdl(set.positions[i]);
  }
  return set;
}

void BM_EngineWdlProbe(benchmark::State& state) {
  const probe_set& set = probes();
  std::vector<board> boards = set.boards;
  std::size_t i = 0;
  int sum = 0;
  for (auto _ : state) {
    bool success;
    sum += syzygy_probe_wdl(boards[i], success);
    if (++i == boards.size()) i = 0;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EngineWdlProbe);

void BM_OracleWdlProbe(benchmark::State& state) {
  const probe_set& set = probes();
  std::size_t i = 0;
  unsigned sum = 0;
  for (auto _ : state) {
    sum += oracle_wdl(set.positions[i]);
    if (++i == set.positions.size()) i = 0;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_OracleWdlProbe);

// The table lookup without the capture resolution.
void BM_EngineTableLookup(benchmark::State& state) {
  const probe_set& set = probes();
  std::size_t i = 0;
  int sum = 0;
  for (auto _ : state) {
    int value = 0;
    if (syzygy_table_probe(set.positions[i], value)) sum += value;
    if (++i == set.positions.size()) i = 0;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EngineTableLookup);

}  // namespace

BENCHMARK_MAIN();
