#include "search/root_filter.h"

void root_keep_moves(move_list& list, const move_list& wanted, bool keep_last) {
  int kept = 0;
  for (int i = 0; i < list.size; ++i) {
    const bool last = keep_last && i == list.size - 1;
    if (!last && !move_in_list(wanted, list.moves[i])) continue;
    list.moves[kept] = list.moves[i];
    list.values[kept] = list.values[i];
    ++kept;
  }
  list.size = kept;
}
