// Strength limit: what "UCI_LimitStrength" and "UCI_Elo" make of one search (a node budget, the
// lines searched, the noise on the choice and the blunder rate) and the line the engine plays.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/driver.h"
#include "search/search_record.h"

inline constexpr int STRENGTH_ELO_MIN = 1000;
inline constexpr int STRENGTH_ELO_MAX = 2600;
inline constexpr int PERMILLE_ONE = 1000;

// The weakening of one search, fixed at its start.
struct strength_plan {
  bool active;               // the limit applies to this search
  int elo;                   // "UCI_Elo" within 1000..2600
  int lines;                 // root lines searched with a full window
  std::int64_t node_budget;  // nodes over all threads after which the search ends
  int spread;                // centipawns of noise each candidate line may gain
  int blunder_permille;      // chance that the noise widens to the blunder spread
  int blunder_spread;        // centipawns of noise in a blunder
  std::uint64_t seed;        // from the root position key: the same position chooses the same
};
extern strength_plan strength;

// The plan for an Elo in a position (pure): inactive against a bare king, which every club
// player mates.
strength_plan strength_plan_for(int elo, const board& root_position);
// At the start of a search, with "UCI_LimitStrength" and "UCI_Elo" as the search took them: sets
// `strength` and arms the first poll so the budget is met. True when the limit applies.
bool strength_begin(const board& root_position, bool limit_strength, int elo);
// The limit applies and the nodes of the search have reached its budget.
bool strength_budget_spent();
// After a poll: the next one comes when the budget may have been reached.
void strength_rearm_poll();

// Index in `lines` of the line to play (pure): among the `plan.lines` best exact lines of the
// deepest two depths, the one whose value plus its seeded noise is highest. 0 when none.
int strength_pick(const best_line* lines, int count, const strength_plan& plan);
// The pick for the running search, on best_lines.
int strength_choice(const search_record& s);
// The limited line last printed, so that the one played is the one shown.
void strength_note_shown(const search_record& s, int index);
bool strength_choice_shown(const search_record& s);
