/*
 * Answers search nodes from the Nalimov tables, gated by settings copied once at search start so
 * that they stay fixed during a search, and shares each answer through the transposition table.
 */
#include "search/nalimov_node.h"

#include "common/options.h"
#include "knowledge/nalimov.h"
#include "search/state.h"
#include "search/tt.h"

nalimov_search_settings nalimov_settings = {false, 0, 0};

void nalimov_settings_copy() {
  nalimov_settings.enabled = option_read_bool("EGTB");
  nalimov_settings.depth = option_read_int_clamped("EGTB Depth");
  nalimov_settings.largest = nalimov_largest();
}

bool nalimov_node_probe(const board& b, int alpha, int beta, int depth, int height, int node_type,
                        int& value) {
  if (!nalimov_settings.enabled || b.man_count > nalimov_settings.largest) return false;
  const bool open_window = beta != alpha + 1;
  if (!open_window && (node_type == PV_NODE || depth < nalimov_settings.depth)) return false;
  int v;
  if (!nalimov_probe(b, v)) return false;
  // v goes into the table as probed; only the returned value is converted for this height.
  tt_store(b.key, MOVE_NONE, depth, v, v, TT_EVAL_NONE);
  value = value_from_tt(v, height);
  return true;
}
