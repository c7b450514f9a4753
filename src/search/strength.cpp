// Strength limit. A weaker player sees less and misjudges more: the search ends at a node budget
// that halves with every ELO_PER_DOUBLING points below the top, several root lines are searched
// with a full window, and the line played is the best after a seeded noise whose spread, and the
// chance that it widens to a blunder, grow as the Elo falls.
#include "search/strength.h"

#include <cmath>

#include "search/root.h"
#include "search/search_record.h"
#include "search/state.h"

strength_plan strength;

namespace {

// Lines searched: (2700 - Elo) / 200 + 1, from 1 at 2600 to 9 at 1000.
constexpr int LINES_ELO_TOP = 2700;
constexpr int LINES_ELO_STEP = 200;
// Node budget at the lowest Elo, doubling every ELO_PER_DOUBLING points.
constexpr double BUDGET_AT_MIN = 150.0;
constexpr double ELO_PER_DOUBLING = 120.0;
// Noise and blunder rate fall linearly from their values at the lowest Elo to 0 at the top.
constexpr int SPREAD_AT_MIN = 120;
constexpr int BLUNDER_PERMILLE_AT_MIN = 150;
constexpr int BLUNDER_SPREAD_FACTOR = 4;
// The calibration, measured at 10 s + 0.1 s against stockfish's rated scale: the formulas above,
// read at the Elo of the second column, play about the Elo of the first. In between the two are
// interpolated; from 2200 up the engine plays at its full strength, which is about that.
struct calibration_point {
  int elo, plan_elo;
};
constexpr calibration_point CALIBRATION[] = {
    {1000, 1050}, {1400, 1445}, {1800, 1860}, {2200, 2600}, {2600, 2600}};

int plan_elo(int elo) {
  const int last = static_cast<int>(sizeof CALIBRATION / sizeof CALIBRATION[0]) - 1;
  for (int i = 0; i < last; ++i) {
    const calibration_point& a = CALIBRATION[i];
    const calibration_point& b = CALIBRATION[i + 1];
    if (elo <= b.elo)
      return a.plan_elo + (elo - a.elo) * (b.plan_elo - a.plan_elo) / (b.elo - a.elo);
  }
  return CALIBRATION[last].plan_elo;
}
// Polls are never closer than this many main-thread nodes: the first iteration, which no budget
// ends, must not poll at every node.
constexpr int POLL_GAP_MIN = 32;

struct shown_line {
  bool set;
  int move, value, depth;
};
shown_line shown = {false, 0, 0, 0};

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The share of the way from the top Elo down to the lowest, in permille.
int weakness_permille(int elo) {
  return (STRENGTH_ELO_MAX - elo) * PERMILLE_ONE / (STRENGTH_ELO_MAX - STRENGTH_ELO_MIN);
}

bool bare_king(const board& b, int c) { return b.piece_count[c] == 1 && b.pawn_count[c] == 0; }

bool usable(const best_line& line) { return line.move != MOVE_NONE && line.bound == BOUND_EXACT; }

// Noise of one line: in [0, spread], from the seed and the line's move.
int line_noise(const strength_plan& plan, int move, int spread) {
  if (spread <= 0) return 0;
  const std::uint64_t r = mix(plan.seed ^ mix(static_cast<std::uint64_t>(move)));
  return static_cast<int>(r % static_cast<std::uint64_t>(spread + 1));
}

bool blunders(const strength_plan& plan) {
  return static_cast<int>(mix(plan.seed) % PERMILLE_ONE) < plan.blunder_permille;
}

}  // namespace

strength_plan strength_plan_for(int elo, const board& root_position) {
  if (elo < STRENGTH_ELO_MIN) elo = STRENGTH_ELO_MIN;
  if (elo > STRENGTH_ELO_MAX) elo = STRENGTH_ELO_MAX;
  strength_plan p{};
  const int us = root_position.side_to_move;
  p.active = !(bare_king(root_position, us ^ 1) && !bare_king(root_position, us));
  p.elo = elo;
  elo = plan_elo(elo);
  p.lines = (LINES_ELO_TOP - elo) / LINES_ELO_STEP + 1;
  if (p.lines > BEST_LINES_SIZE) p.lines = BEST_LINES_SIZE;
  const double doublings = (elo - STRENGTH_ELO_MIN) / ELO_PER_DOUBLING;
  p.node_budget = static_cast<std::int64_t>(BUDGET_AT_MIN * std::exp2(doublings));
  const int weak = weakness_permille(elo);
  p.spread = SPREAD_AT_MIN * weak / PERMILLE_ONE;
  p.blunder_permille = BLUNDER_PERMILLE_AT_MIN * weak / PERMILLE_ONE;
  p.blunder_spread = BLUNDER_SPREAD_FACTOR * p.spread;
  p.seed = root_position.key;
  return p;
}

bool strength_begin(const board& root_position, bool limit_strength, int elo) {
  shown.set = false;
  if (!limit_strength) {
    strength = strength_plan{};
    return false;
  }
  strength = strength_plan_for(elo, root_position);
  if (strength.active) strength_rearm_poll();
  return strength.active;
}

bool strength_budget_spent() {
  return strength.active && static_cast<std::int64_t>(total_nodes()) >= strength.node_budget;
}

void strength_rearm_poll() {
  if (!strength.active) return;
  std::int64_t gap = strength.node_budget - static_cast<std::int64_t>(total_nodes());
  const int threads = search_thread_count > 1 ? search_thread_count : 1;
  gap /= threads;
  if (gap < POLL_GAP_MIN) gap = POLL_GAP_MIN;
  search_thread& t = main_thread();
  if (gap < t.check_countdown) t.check_countdown = static_cast<int>(gap);
}

int strength_pick(const best_line* lines, int count, const strength_plan& plan) {
  int deepest = 0;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    if (!usable(lines[i])) continue;
    if (lines[i].depth > deepest) deepest = lines[i].depth;
    if (best < 0 || lines[i].value > lines[best].value) best = i;
  }
  // A mate it has seen, it plays: no noise trades it for a longer one or for none.
  if (best >= 0 && lines[best].value > VALUE_EVAL_LIMIT) return best;
  // The candidates: the plan.lines best of the recent lines, earlier slots first among equals.
  bool taken[BEST_LINES_SIZE] = {};
  const int spread = blunders(plan) ? plan.blunder_spread : plan.spread;
  int chosen = 0;
  long long chosen_key = 0;
  bool have = false;
  for (int k = 0; k < plan.lines; ++k) {
    int next = -1;
    for (int i = 0; i < count; ++i) {
      if (taken[i] || !usable(lines[i]) || lines[i].depth < deepest - 1) continue;
      if (next < 0 || lines[i].value > lines[next].value) next = i;
    }
    if (next < 0) break;
    taken[next] = true;
    const long long key =
        static_cast<long long>(lines[next].value) + line_noise(plan, lines[next].move, spread);
    if (!have || key > chosen_key) {
      chosen = next;
      chosen_key = key;
      have = true;
    }
  }
  return chosen;
}

int strength_choice(const search_record& s) {
  int count = s.root.root_move_count;
  if (count > BEST_LINES_SIZE) count = BEST_LINES_SIZE;
  return strength_pick(s.lines, count, strength);
}

void strength_note_shown(const search_record& s, int index) {
  const best_line& line = s.lines[index];
  shown = shown_line{true, line.move, line.value, line.depth};
}

bool strength_choice_shown(const search_record& s) {
  const best_line& line = s.lines[strength_choice(s)];
  return shown.set && shown.move == line.move && shown.value == line.value &&
         shown.depth == line.depth;
}
