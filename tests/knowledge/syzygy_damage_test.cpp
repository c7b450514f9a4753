// Damaged table files: truncated, with bytes changed in the header or the data, or scrambled
// after the header. Each copy is read into a heap block of its exact size (so that the
// AddressSanitizer build reports any read past it) and probed for WDL and DTZ; a lookup may
// fail, never crash or read outside the file. Some copies also go through the engine's
// registry as files. The suite runs a few hundred copies; VORNAK_SYZYGY_DAMAGE=N runs N.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_test_util.h"
#include "common/options.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_decode.h"
#include "knowledge/syzygy_test_support.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;
using syzygy_test::next_random;

namespace {

constexpr int SUITE_CASES = 300;
constexpr int POSITIONS = 40;
constexpr int THROUGH_FILES_EVERY = 25;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

syzygy_material material_of(const std::string& name) {
  syzygy_material m{};
  for (const syzygy_test::man& x : syzygy_test::men_of(name)) ++m.counts[x.colour][x.kind];
  m.men = static_cast<int>(syzygy_test::men_of(name).size());
  m.symmetric = std::equal(std::begin(m.counts[0]), std::end(m.counts[0]), std::begin(m.counts[1]));
  return m;
}

// One damaged copy of the file, chosen by the seed.
std::vector<std::uint8_t> damaged(const std::vector<std::uint8_t>& original, std::uint64_t& seed) {
  std::vector<std::uint8_t> bytes = original;
  const std::size_t size = bytes.size();
  switch (next_random(seed) % 5) {
    case 0:  // truncated
      bytes.resize(next_random(seed) % size);
      break;
    case 1:  // a few bytes of the header and the tables after it
      for (int n = 1 + static_cast<int>(next_random(seed) % 8); n > 0; --n)
        bytes[next_random(seed) % std::min<std::size_t>(size, 1024)] =
            static_cast<std::uint8_t>(next_random(seed));
      break;
    case 2:  // bytes anywhere
      for (int n = 1 + static_cast<int>(next_random(seed) % 64); n > 0; --n)
        bytes[next_random(seed) % size] = static_cast<std::uint8_t>(next_random(seed));
      break;
    case 3:  // everything after the first bytes scrambled
      for (std::size_t i = 5 + next_random(seed) % 64; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(next_random(seed));
      break;
    default:  // the header's flags byte
      bytes[4] = static_cast<std::uint8_t>(next_random(seed));
      break;
  }
  return bytes;
}

struct table_files {
  std::string name;
  std::vector<std::uint8_t> files[2];  // WDL, DTZ
  std::vector<syzygy_position> positions;
};

class SyzygyDamage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!option_table_ready()) options_init();
  }
  void TearDown() override { syzygy_startup(); }
};

TEST_F(SyzygyDamage, DamagedCopiesFailLookupsWithoutCrashing) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  const char* count_text = std::getenv("VORNAK_SYZYGY_DAMAGE");
  const int cases = count_text != nullptr ? std::atoi(count_text) : SUITE_CASES;
  // A pawn table, and pawnless tables of both encodings.
  std::vector<table_files> tables;
  for (const char* name : {"KRvKP", "KBNvK", "KQQvK"}) {
    table_files t;
    t.name = name;
    for (int kind = 0; kind < 2; ++kind)
      t.files[kind] = read_file(fs::path(shared) / (t.name + (kind == 0 ? ".rtbw" : ".rtbz")));
    ASSERT_GT(t.files[0].size(), 64u) << name;
    for (const std::string& fen : syzygy_test::random_fens(name, POSITIONS, 77)) {
      board b;
      board_from_fen(b, fen.c_str());
      t.positions.push_back(syzygy_position_of(b));
    }
    tables.push_back(std::move(t));
  }
  syzygy_test::temp_dir dir;
  std::uint64_t seed = 0x2545F4914F6CDD1DULL;
  int readable = 0, sound_lookups = 0;
  for (int c = 0; c < cases; ++c) {
    const table_files& t = tables[static_cast<std::size_t>(c) % tables.size()];
    const int kind = static_cast<int>(next_random(seed) & 1);
    const std::vector<std::uint8_t> bytes = damaged(t.files[kind], seed);
    // The exact size on the heap: a read past the end is the sanitizer's to see.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    syzygy_layout layout;
    if (syzygy_layout_read(copy.get(), bytes.size(), kind == 1, material_of(t.name), layout)) {
      ++readable;
      for (const syzygy_position& p : t.positions) {
        int value;
        const syzygy_lookup l{&p, false};
        if (kind == 0) {
          sound_lookups += syzygy_layout_wdl(layout, l, value);
        } else {
          sound_lookups += syzygy_layout_dtz(layout, l, 2, value) == DTZ_FOUND;
          sound_lookups += syzygy_layout_dtz(layout, l, -1, value) == DTZ_FOUND;
        }
      }
    }
    if (c % THROUGH_FILES_EVERY == 0) {
      // The same copy as a file beside sound ones, through the registry and the engine's probes.
      syzygy_startup();
      fs::remove_all(dir.path);
      fs::create_directory(dir.path);
      for (const table_files& other : tables) {
        write_file(fs::path(dir.path) / (other.name + ".rtbw"), other.files[0]);
        write_file(fs::path(dir.path) / (other.name + ".rtbz"), other.files[1]);
      }
      write_file(fs::path(dir.path) / (t.name + (kind == 0 ? ".rtbw" : ".rtbz")), bytes);
      syzygy_test::captured_output([&] {
        syzygy_path(dir.path.c_str());
        for (const table_files& other : tables) {
          for (const std::string& fen : syzygy_test::random_fens(other.name, 5, c)) {
            board b;
            board_from_fen(b, fen.c_str());
            bool success;
            syzygy_probe_wdl(b, success);
            syzygy_probe_dtz(b, success);
          }
        }
      });
    }
  }
  std::printf("%d damaged copies: %d still readable, %d lookups answered\n", cases, readable,
              sound_lookups);
  // Some damage is harmless (a byte of data the positions never reach); most is seen.
  EXPECT_GT(readable, 0);
  EXPECT_LT(readable, cases);
}

// The crash: KPvK's header flags byte overwritten with 0xcc.
TEST_F(SyzygyDamage, AChangedFlagsByteIsACorruptedTable) {
  REQUIRE_SHARED_DIR(shared, "syzygy");
  syzygy_test::temp_dir dir;
  std::vector<std::uint8_t> bytes = read_file(fs::path(shared) / "KPvK.rtbw");
  bytes[4] = 0xCC;
  write_file(fs::path(dir.path) / "KPvK.rtbw", bytes);
  syzygy_test::captured_output([&] { syzygy_path(dir.path.c_str()); });
  board b;
  board_from_fen(b, "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1");
  bool success = true;
  EXPECT_EQ(syzygy_test::captured_output([&] { syzygy_probe_wdl(b, success); }),
            "info string Corrupted table.\n");
  EXPECT_FALSE(success);
}

}  // namespace
