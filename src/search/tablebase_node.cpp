/*
 * Answers a node from the endgame tables so that it need not be searched. The settings start out
 * disabled, so both copies must be taken before the probes can answer. A Nalimov value also goes
 * into the transposition table, while a Syzygy result is turned into a score by
 * syzygy_search_score.
 */
#include "search/tablebase_node.h"

#include "common/options.h"
#include "knowledge/nalimov.h"
#include "knowledge/syzygy.h"
#include "search/state.h"
#include "search/tt.h"

nalimov_search_settings nalimov_settings = {false, 0, 0};
syzygy_search_settings syzygy_settings = {false, 0, 0, false};

void nalimov_settings_copy() {
  nalimov_settings.enabled = option_read_bool("EGTB");
  nalimov_settings.depth = option_read_int_clamped("EGTB Depth");
  nalimov_settings.largest = nalimov_largest();
}

void syzygy_search_begin() {
  syzygy_settings.enabled = option_read_bool("Syzygy");
  syzygy_settings.depth = option_read_int_clamped("Syzygy Depth");
  syzygy_settings.largest = syzygy_largest();
  syzygy_settings.fifty_move_rule = option_read_bool("Syzygy50MoveRule");
}

bool nalimov_node_probe(const board& b, int alpha, int beta, int depth, int height, int node_type,
                        int& value) {
  if (!nalimov_settings.enabled || b.man_count > nalimov_settings.largest) return false;
  const bool open_window = beta != alpha + 1;
  // An open window is probed at any depth; the depth limit holds for zero windows alone.
  if (!open_window && (node_type == PV_NODE || depth < nalimov_settings.depth)) return false;
  int v;
  if (!nalimov_probe(b, v)) return false;
  // Stored as probed, without this node's height, because other paths reach the position at other
  // heights; only the returned value is adjusted.
  tt_store(b.key, MOVE_NONE, depth, v, v, TT_EVAL_NONE);
  value = value_from_tt(v, height);
  return true;
}

bool syzygy_search_probe(board& b, int depth, int height, int nalimov_largest, int& value) {
  // WDL tables assume a fifty-move count of zero, so their result need not hold once the clock has
  // moved.
  if (!syzygy_settings.enabled || b.halfmove_clock != 0) return false;
  const int men = b.man_count;
  // With a largest table of 6 men and a depth setting of 4, a 6-man node at depth 3 is skipped but
  // a 5-man node is probed.
  if (men > syzygy_settings.largest ||
      (men == syzygy_settings.largest && depth < syzygy_settings.depth))
    return false;
  bool success;
  int r = syzygy_probe_wdl(b, success);
  if (!success) return false;
  if (!syzygy_settings.fifty_move_rule) r = wdl_without_fifty_move_rule(r);
  value = syzygy_search_score(r, men, nalimov_largest, height);
  return true;
}

int syzygy_search_score(int wdl, int men, int nalimov_largest, int height) {
  // If Nalimov covers 5 men, a 6-man win at height 3 scores SYZYGY_WIN_SCORE - 3, and a 5-man win
  // there 5000 less.
  const int win = men > nalimov_largest ? SYZYGY_WIN_SCORE : SYZYGY_WIN_SCORE_NALIMOV;
  if (wdl > WDL_CURSED_WIN) return win - height;
  if (wdl < WDL_BLESSED_LOSS) return -win + height;
  return wdl;  // a result the 50-move rule turns into a draw is scored as almost one
}

int syzygy_score_result(int score) {
  return score > WDL_CURSED_WIN ? WDL_WIN : score < WDL_BLESSED_LOSS ? WDL_LOSS : WDL_DRAW;
}

int wdl_without_fifty_move_rule(int wdl) {
  return wdl > WDL_DRAW ? WDL_WIN : wdl < WDL_DRAW ? WDL_LOSS : wdl;
}
