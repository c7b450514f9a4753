// Evaluations per second over fixed middlegame and endgame positions, with the caches cleared
// before every evaluation (full cost) and with warm caches (cached cost).
#include <benchmark/benchmark.h>

#include <vector>

#include "board/board.h"
#include "common/options.h"
#include "eval/caches.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/pst_patterns.h"

namespace {

// Eight positions, so one pass over the set counts as eight evaluations.
const char* const MIDDLEGAMES[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 1",
    "2r3k1/1p3ppp/p3p3/3pP3/1P1P4/P3QN2/5PPP/2q3K1 w - - 0 1",
    "r2qk2r/pp3ppp/2n5/3P4/8/2N5/PP3PPP/R2QK2R w KQkq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r3k2r/1pp2ppp/p1nbbq2/3pp3/3PP3/P1NBBQ2/1PP2PPP/R3K2R b KQkq - 0 1",
};

const char* const ENDGAMES[] = {
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/5pk1/6p1/1P5p/7P/6P1/5PK1/8 w - - 0 1",
    "6k1/5p2/6p1/8/1P6/8/r4PPP/3R2K1 w - - 0 1", "8/8/1k6/8/2pP4/8/5BK1/8 b - d3 0 1",
    "2k5/8/2P5/8/8/4K3/8/R6r w - - 0 1",         "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
    "4k3/1p1b4/8/8/8/8/P1P1P3/2B1K3 w - - 0 1",  "8/PK6/8/8/4k3/8/7q/8 w - - 0 1",
};

// The library may call a benchmark function several times while it settles on an iteration count,
// so the flag keeps the setup to one run per process. It happens before the timed loop.
void prepare_engine() {
  static bool done = false;
  if (done) return;
  done = true;
  options_init();
  eval_prepare();
}

// The length is deduced from the array, so a FEN added to a set also enters the item count without
// further changes.
template <std::size_t N>
std::vector<board> boards_of(const char* const (&fens)[N]) {
  std::vector<board> boards(N);
  for (std::size_t i = 0; i < N; ++i) board_from_fen(boards[i], fens[i]);
  return boards;
}

// All three groups must be emptied together; results left in one of them would make the full cost
// look smaller.
void clear_all_caches() {
  eval_caches_clear();
  material_caches_clear();
  pawn_caches_clear();
}

// Full cost: the caches are emptied before each pass over the set, so every evaluation of the
// pass computes material, pawn structure and all terms afresh. The clearing is not timed.
void run_full(benchmark::State& state, const std::vector<board>& boards) {
  int sink = 0;
  for (auto _ : state) {
    // The timer is paused once per pass and not once per evaluation, which spreads the cost of
    // pausing over the whole set.
    state.PauseTiming();
    clear_all_caches();
    state.ResumeTiming();
    for (const board& b : boards) sink += evaluate(b, 0);
  }
  // Using the sum keeps the compiler from dropping the evaluations as dead code.
  benchmark::DoNotOptimize(sink);
  // The library divides this count by the time to report evaluations per second: 1000 iterations
  // over eight boards count as 8000.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(boards.size()));
}

void run_warm(benchmark::State& state, const std::vector<board>& boards) {
  // Clearing first makes the result independent of the benchmark that ran before; the untimed pass
  // below then fills the caches for the timed ones.
  clear_all_caches();
  int sink = 0;
  for (const board& b : boards) sink += evaluate(b, 0);
  for (auto _ : state)
    for (const board& b : boards) sink += evaluate(b, 0);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(boards.size()));
}

void BM_MiddlegameFull(benchmark::State& state) {
  prepare_engine();
  // The boards are parsed before the call, outside the timed loop, and the temporary vector lives
  // until the run returns.
  run_full(state, boards_of(MIDDLEGAMES));
}
void BM_EndgameFull(benchmark::State& state) {
  prepare_engine();
  run_full(state, boards_of(ENDGAMES));
}
void BM_MiddlegameWarm(benchmark::State& state) {
  prepare_engine();
  run_warm(state, boards_of(MIDDLEGAMES));
}
void BM_EndgameWarm(benchmark::State& state) {
  prepare_engine();
  run_warm(state, boards_of(ENDGAMES));
}

}  // namespace

// The order of registration does not matter for the caches, since each run begins by clearing
// them.
BENCHMARK(BM_MiddlegameFull);
BENCHMARK(BM_EndgameFull);
BENCHMARK(BM_MiddlegameWarm);
BENCHMARK(BM_EndgameWarm);
BENCHMARK_MAIN();
