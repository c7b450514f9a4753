// The search with a damaged Syzygy table: the failed probes leave it as it is without tables.
#include <gtest/gtest.h>

#include <string>

#include "knowledge/syzygy.h"
#include "knowledge/syzygy_test_support.h"
#include "search/driver.h"
#include "search/search_test_setup.h"
#include "search/stats.h"
#include "search/tt.h"
#include "support/shared_data.h"

namespace {

using syzygy_test::captured_output;

std::string search_result(const char* fen) {
  tt_clear();
  search_fixed_depth(fen, 6);
  return std::to_string(best_lines[0].move) + " " + std::to_string(best_lines[0].value) + " " +
         std::to_string(total_nodes());
}

// Rook against pawn: the only three-man ending the search meets is king and rook against king,
// after the pawn is taken, so every probe needs the damaged table.
TEST(SyzygySearch, ACorruptTableLeavesTheSearchUnchanged) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const char* fen = "4k3/8/8/8/8/3p4/8/3RK3 w - - 0 1";
  search_setup_quiet();
  syzygy_startup();
  const std::string without_tables = search_result(fen);
  syzygy_test::temp_dir dir;
  dir.copy_table(shared, "KRvK");
  dir.damage_first_byte("KRvK");
  captured_output([&dir] { syzygy_path(dir.path.c_str()); });
  std::string with_broken_table;
  const std::string printed = captured_output([&] { with_broken_table = search_result(fen); });
  EXPECT_EQ(with_broken_table, without_tables);
  EXPECT_GT(syzygy_probe_count(), 0u) << "the search tried the table";
  EXPECT_EQ(syzygy_hit_count(), 0u) << "a failed probe is no hit";
  syzygy_startup();
  std::size_t reports = 0;
  for (std::size_t at = 0; (at = printed.find("Corrupted table.", at)) != std::string::npos; ++at)
    ++reports;
  EXPECT_EQ(reports, 1u);
}

}  // namespace
