/*
 * Sends the running search's periodic info lines. The statistics report limits itself through the
 * last_report stamp in search_stats and ends with the hash fill; the current-move report has only
 * a start delay and keeps no stamp, so its callers set how often it appears.
 */
#include "search/report.h"

#include "board/move.h"
#include "common/output.h"
#include "search/root.h"
#include "search/search_record.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/tt.h"

namespace {

constexpr double REPORT_INTERVAL = 1.0;
constexpr double MS_PER_SECOND = 1000.0;
constexpr double PERMILLE = 1000.0;

}  // namespace

void report_search_stats(const search_record& search) {
  update_search_stats();
  const search_statistics& s = search_stats;
  // The interval runs from the last report sent, not on a fixed grid: after one at 5.3 s the next
  // can come from 6.3 s on.
  if (s.elapsed < s.last_report + REPORT_INTERVAL) return;
  search_stats.last_report = s.elapsed;
  const double ms = s.elapsed * MS_PER_SECOND;
  const long long nodes = static_cast<long long>(total_nodes());
  if (search.root.show_current_line && search.root.position != nullptr) {
    for (int i = 0; i < search.root.threads; ++i) {
      // A thread waiting for work searches no line: its currline has no move.
      char text[PV_TEXT_SIZE + 1] = "";
      move line[HEIGHT_MAX];
      if (current_line_copy(thread_record(i), *search.root.position, line) > 0) {
        // The separating space is part of the text, so a line without moves ends right after the
        // thread number.
        text[0] = ' ';
        pv_to_string(line, search.root.castling_notation, text + 1);
      }
      uci_send("info time %.0f nodes %lld nps %.0f tbhits %lld cpuload %.0f currline %d%s", ms,
               nodes, s.nodes_per_second, tablebase_hits(), s.cpu_load * PERMILLE, i + 1, text);
    }
  } else {
    uci_send("info time %.0f nodes %lld nps %.0f tbhits %lld cpuload %.0f", ms, nodes,
             s.nodes_per_second, tablebase_hits(), s.cpu_load * PERMILLE);
  }
  report_hashfull();
}

void report_hashfull() { uci_send("info hashfull %.0f", tt_hashfull()); }

void report_current_move(const search_record& search) {
  update_search_stats();
  if (search_stats.elapsed < REPORT_INTERVAL) return;
  char text[MOVE_TEXT_SIZE];
  if (!move_text(search.root.root_move, search.root.castling_notation, text, sizeof text)) return;
  // The index counts from 0, the number sent from 1.
  uci_send("info currmove %s currmovenumber %d", text, search.root.root_move_index + 1);
}
