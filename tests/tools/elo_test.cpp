#include "elo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

struct elo_case {
  match_tally tally;
  double score, elo, margin, los;  // worked out by hand from the formulas in elo.h
};

// 6-2-2: s = 0.7, Elo = 400 log10(0.7/0.3) = 147.19; per-game variance
// (6 * 0.09 + 2 * 0.04 + 2 * 0.49) / 10 = 0.16, error sqrt(0.016) = 0.12649, interval
// 0.7 -/+ 0.24792 = [0.45208, 0.94792] -> [-33.37, 504.06], margin 268.72; LOS
// 0.5 (1 + erf(4 / 4)) = 0.92135.
const elo_case CASES[] = {
    {{6, 2, 2}, 0.7, 147.1907, 268.7163, 0.921350},
    // Even score: variance 0.15, interval 0.5 -/+ 0.24005, margin = Elo(0.74005) = 181.74.
    {{3, 4, 3}, 0.5, 0.0, 181.7445, 0.5},
    // Only draws: no spread at all.
    {{0, 10, 0}, 0.5, 0.0, 0.0, 0.5},
    // 30-50-20: s = 0.55, Elo 34.86, margin 48.47; LOS 0.5 (1 + erf(10 / sqrt(100))).
    {{30, 50, 20}, 0.55, 34.8601, 48.4702, 0.921350},
    // 1-0-3: s = 0.25, Elo -400 log10(3); the interval reaches below 0: unbounded margin.
    {{1, 0, 3}, 0.25, -190.8485, INF, 0.158655},
    // A clean sweep: infinite Elo and margin; LOS 0.5 (1 + erf(10 / sqrt(20))).
    {{10, 0, 0}, 1.0, INF, INF, 0.999217},
};

void expect_close(double expected, double actual, double tolerance, const char* what) {
  if (std::isinf(expected)) {
    EXPECT_EQ(expected, actual) << what;
  } else {
    EXPECT_NEAR(expected, actual, tolerance) << what;
  }
}

TEST(EloEstimate, MatchesHandComputedValues) {
  for (const elo_case& c : CASES) {
    SCOPED_TRACE(testing::Message()
                 << c.tally.wins << "-" << c.tally.draws << "-" << c.tally.losses);
    const elo_estimate e = estimate_elo(c.tally);
    expect_close(c.score, e.score, 1e-9, "score");
    expect_close(c.elo, e.elo, 0.01, "elo");
    expect_close(c.margin, e.margin, 0.01, "margin");
    expect_close(c.los, e.los, 1e-5, "los");
  }
}

TEST(EloEstimate, SymmetricWhenTheEnginesSwap) {
  for (const elo_case& c : CASES) {
    const match_tally swapped{c.tally.losses, c.tally.draws, c.tally.wins};
    const elo_estimate a = estimate_elo(c.tally), b = estimate_elo(swapped);
    EXPECT_DOUBLE_EQ(a.elo, -b.elo);
    EXPECT_NEAR(a.los + b.los, 1.0, 1e-12);
    EXPECT_NEAR(a.score + b.score, 1.0, 1e-12);
  }
}

TEST(EloEstimate, ScoreToEloAtKnownPoints) {
  const struct {
    double score, elo;
  } points[] = {{0.5, 0.0},           {0.75, 190.8485}, {0.25, -190.8485},
                {10.0 / 11.0, 400.0}, {0.0, -INF},      {1.0, INF}};
  for (const auto& p : points) expect_close(p.elo, elo_from_score(p.score), 1e-3, "elo");
  EXPECT_EQ(estimate_elo(match_tally{}).elo, 0.0);  // no games: nothing to report
  EXPECT_EQ(tally_games(match_tally{4, 5, 6}), 15);
}

}  // namespace
