// Stop rules: hard, extended and soft time, nodes and depth, tested during and between
// iterations.
#include "search/limits.h"

#include "search/driver.h"
#include "search/report.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"

search_limits_record search_limits;

namespace {

// Fractions of the soft limit after which a finished iteration ends the search: an easy move
// (one root move far ahead at depth 1) and a stable best move with no score drop.
constexpr double EASY_MOVE_FRACTION = 0.2;
constexpr double STABLE_FRACTION = 0.6;

input_poll_function input_poll = nullptr;

bool node_limit_passed() {
  return static_cast<std::int64_t>(total_nodes()) >= search_limits.node_limit;
}

}  // namespace

void search_set_input_poll(input_poll_function poll) { input_poll = poll; }

void search_poll() {
  report_search_stats();
  if (input_poll != nullptr) input_poll();
  search_poll_limits();
}

void search_poll_limits() {
  const double elapsed = search_stats.elapsed;
  const search_limits_record& l = search_limits;
  if (l.depth_limited && root.root_depth > l.depth_limit) root.limit_reached = true;
  if (l.nodes_limited && root.root_depth > 1 && node_limit_passed()) root.limit_reached = true;
  if (l.time_limited) {
    if (elapsed >= l.time_hard) root.limit_reached = true;
    if (elapsed >= l.time_extended && root.root_failing) root.limit_reached = true;
    // The soft limit stops only while the first root move is searched in a calm position.
    if (elapsed >= l.time_soft && !root.score_drop && !root.score_drop_previous &&
        !root.root_failing && root.root_move_index == 0)
      root.limit_reached = true;
  }
  // The first iteration is not bounded by the other limits, but once it has a best root move the
  // hard limit and the node limit end it too: a huge first iteration (a quiescence search
  // exploding among promotions) must not overstep the clock or a client's node budget.
  const bool first_past_hard =
      best_lines[0].move != MOVE_NONE &&
      ((l.time_limited && elapsed >= l.time_hard) || (l.nodes_limited && node_limit_passed()));
  if ((root.can_stop ? root.limit_reached : first_past_hard) &&
      !stop_request.load(std::memory_order_relaxed) && !l.infinite)
    stop_request.store(true, std::memory_order_relaxed);
  // A strength budget ends even a pondering search: the bestmove then waits for the ponderhit.
  if (root.can_stop && strength_budget_spent()) stop_request.store(true, std::memory_order_relaxed);
  strength_rearm_poll();
}

void iteration_limits(int depth) {
  const double elapsed = search_stats.elapsed;
  const search_limits_record& l = search_limits;
  if (l.depth_limited && depth >= l.depth_limit) root.limit_reached = true;
  if (l.nodes_limited && node_limit_passed()) root.limit_reached = true;
  if (l.time_limited) {
    const double soft = l.time_soft;
    if (elapsed >= soft && !root.score_drop_previous) root.limit_reached = true;
    if (elapsed >= EASY_MOVE_FRACTION * soft && root.easy_move) root.limit_reached = true;
    if (elapsed >= STABLE_FRACTION * soft && !root.score_drop_previous && !root.best_changed)
      root.limit_reached = true;
  }
  if (strength_budget_spent()) stop_request.store(true, std::memory_order_relaxed);
}
