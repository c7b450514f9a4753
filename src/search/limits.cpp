// Stop rules: hard, extended and soft time, nodes and depth, tested during and between
// iterations.
#include "search/limits.h"

#include "search/driver.h"
#include "search/report.h"
#include "search/root.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"

namespace {

// Fractions of the soft limit after which a finished iteration ends the search: an easy move
// (one root move far ahead at depth 1) and a stable best move with no score drop.
constexpr double EASY_MOVE_FRACTION = 0.2;
constexpr double STABLE_FRACTION = 0.6;

input_poll_function input_poll = nullptr;
search_record* polled_search = nullptr;

bool node_limit_passed(const search_limits_record& l) {
  return static_cast<std::int64_t>(total_nodes()) >= l.node_limit;
}

}  // namespace

void search_set_input_poll(input_poll_function poll) { input_poll = poll; }

void search_poll_register(search_record& s) { polled_search = &s; }

void search_poll() {
  if (polled_search == nullptr) return;
  report_search_stats(*polled_search);
  if (input_poll != nullptr) input_poll();
  search_poll_limits(*polled_search);
}

void search_poll_limits(search_record& s) {
  const double elapsed = search_stats.elapsed;
  const search_limits_record& l = s.limits;
  if (l.depth_limited && s.root.root_depth > l.depth_limit) s.root.limit_reached = true;
  if (l.nodes_limited && s.root.root_depth > 1 && node_limit_passed(l)) s.root.limit_reached = true;
  if (l.time_limited) {
    if (elapsed >= l.time_hard) s.root.limit_reached = true;
    if (elapsed >= l.time_extended && s.root.root_failing) s.root.limit_reached = true;
    // The soft limit stops only while the first root move is searched in a calm position.
    if (elapsed >= l.time_soft && !s.root.score_drop && !s.root.score_drop_previous &&
        !s.root.root_failing && s.root.root_move_index == 0)
      s.root.limit_reached = true;
  }
  // The first iteration is not bounded by the other limits, but once it has a best root move the
  // hard limit and the node limit end it too: a huge first iteration (a quiescence search
  // exploding among promotions) must not overstep the clock or a client's node budget.
  const bool first_past_hard =
      s.lines[0].move != MOVE_NONE &&
      ((l.time_limited && elapsed >= l.time_hard) || (l.nodes_limited && node_limit_passed(l)));
  if ((s.root.can_stop ? s.root.limit_reached : first_past_hard) &&
      !stop_request.load(std::memory_order_relaxed) && !l.infinite)
    stop_request.store(true, std::memory_order_relaxed);
  // A strength budget ends even a pondering search: the bestmove then waits for the ponderhit.
  if (s.root.can_stop && strength_budget_spent())
    stop_request.store(true, std::memory_order_relaxed);
  strength_rearm_poll();
}

void iteration_limits(search_record& s, int depth) {
  const double elapsed = search_stats.elapsed;
  const search_limits_record& l = s.limits;
  if (l.depth_limited && depth >= l.depth_limit) s.root.limit_reached = true;
  if (l.nodes_limited && node_limit_passed(l)) s.root.limit_reached = true;
  if (l.time_limited) {
    const double soft = l.time_soft;
    if (elapsed >= soft && !s.root.score_drop_previous) s.root.limit_reached = true;
    if (elapsed >= EASY_MOVE_FRACTION * soft && s.root.easy_move) s.root.limit_reached = true;
    if (elapsed >= STABLE_FRACTION * soft && !s.root.score_drop_previous && !s.root.best_changed)
      s.root.limit_reached = true;
  }
  if (strength_budget_spent()) stop_request.store(true, std::memory_order_relaxed);
}
