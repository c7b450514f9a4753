/*
 * Fills one plain struct from the option table by option id and returns it by value, so an option
 * changed later does not reach a copy already taken.
 */
#include "search/search_options.h"

#include "common/options.h"

search_options search_options_now() {
  // Nothing is initialised here: a field added to the struct needs its own assignment below, or it
  // is returned indeterminate.
  search_options o;
  o.threads = option_int(option_id::threads);
  o.multi_pv = option_int(option_id::multi_pv);
  o.own_book = option_bool(option_id::own_book);
  o.show_current_line = option_bool(option_id::uci_show_curr_line);
  o.show_refutations = option_bool(option_id::uci_show_refutations);
  o.analyse_mode = option_bool(option_id::uci_analyse_mode);
  o.show_wdl = option_bool(option_id::uci_show_wdl);
  o.limit_strength = option_bool(option_id::uci_limit_strength);
  o.elo = option_int(option_id::uci_elo);
  o.contempt = option_int(option_id::contempt_factor);
  o.learning = option_bool(option_id::learning);
  o.egtb = option_bool(option_id::egtb);
  o.egtb_depth = option_int(option_id::egtb_depth);
  o.syzygy = option_bool(option_id::syzygy);
  o.syzygy_depth = option_int(option_id::syzygy_depth);
  o.syzygy_50_move_rule = option_bool(option_id::syzygy_50_move_rule);
  return o;
}
