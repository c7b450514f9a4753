// A build without the Syzygy probing library: no table is ever registered, and every attempt to
// register tables says so in place of the found-tablebases line.
#include "common/output.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_tables.h"

void syzygy_tables_clear() {}

int syzygy_init(const char*) {
  uci_send("info string Syzygy tablebases are not available in this build");
  return 0;
}

bool syzygy_table_probe(const syzygy_position&, int&) { return false; }

int syzygy_probe_dtz(board&, bool& success) {
  success = false;
  return 0;
}
