/*
 * Turns win, draw and loss counts into a score fraction, maps it to Elo on a logistic scale, and
 * sends both ends of the score's error interval through the same mapping to get the margin.
 */
#include "elo.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Z_95 = 1.959963984540054;
constexpr double ELO_SCALE = 400.0;

}  // namespace

int tally_games(const match_tally& t) { return t.wins + t.draws + t.losses; }

double elo_from_score(double score) {
  const double inf = std::numeric_limits<double>::infinity();
  if (score <= 0) return -inf;
  if (score >= 1) return inf;
  const double elo = -ELO_SCALE * std::log10(1.0 / score - 1.0);
  return elo == 0 ? 0.0 : elo;  // no negative zero for an even score
}

elo_estimate estimate_elo(const match_tally& t) {
  elo_estimate e;
  const int n = tally_games(t);
  if (n == 0) return e;
  const double games = n;
  const double w = t.wins / games, d = t.draws / games, l = t.losses / games;
  e.score = w + 0.5 * d;
  e.elo = elo_from_score(e.score);
  const double variance = w * (1 - e.score) * (1 - e.score) +
                          d * (0.5 - e.score) * (0.5 - e.score) + l * e.score * e.score;
  const double error = std::sqrt(variance / games);
  const double high = elo_from_score(e.score + Z_95 * error);
  const double low = elo_from_score(e.score - Z_95 * error);
  e.margin = (high - low) / 2;
  // After a clean sweep both bounds are the same infinity and their difference is NaN, so a
  // non-finite margin of either sort is stored as +inf.
  if (!std::isfinite(e.margin)) e.margin = std::numeric_limits<double>::infinity();
  const int decisive = t.wins + t.losses;
  // With draws only, los keeps its 0.5 and the division by zero is avoided.
  if (decisive > 0) {
    e.los = 0.5 * (1 + std::erf((t.wins - t.losses) / std::sqrt(2.0 * decisive)));
  }
  return e;
}
