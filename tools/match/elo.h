// Elo difference, its 95% error margin and the likelihood of superiority from a match score.
#pragma once

struct match_tally {
  int wins = 0;  // from the first engine's point of view
  int draws = 0;
  int losses = 0;
};

struct elo_estimate {
  double score = 0.5;  // points per game
  double elo = 0;      // +inf / -inf for a clean sweep
  double margin = 0;   // half width of the 95% interval; +inf when it is unbounded
  double los = 0.5;    // probability that the first engine is the stronger
};

int tally_games(const match_tally& t);
// Elo of a score fraction in (0, 1): -400 log10(1/s - 1); infinite at 0 and 1.
double elo_from_score(double score);
// The per-game variance of the score gives the error of the mean; the 95% interval of the score
// (1.96 standard errors) maps to Elo, and the margin is half its width. LOS is the normal
// approximation over the decisive games.
elo_estimate estimate_elo(const match_tally& t);
