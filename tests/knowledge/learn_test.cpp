// The learning table: storing along a line, replay into a store, the file (little-endian, created
// when missing, never left truncated by a failed save, and a file that cannot be used named once
// and left as it is).
#include "knowledge/learn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "knowledge/book_file_util.h"
#include "support/scratch_dir.h"

namespace {

using test_support::bytes;

constexpr int HEIGHT_MARK = 1000;
const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct stored {
  move best_move;
  int depth;
  int min_value;
  int max_value;
  int eval;
};
std::map<hash_key, stored> replayed;
int replay_calls = 0;

void record_store(hash_key key, move best_move, int depth, int min_value, int max_value, int eval) {
  replayed[key] = {best_move, depth, min_value, max_value, eval};
  ++replay_calls;
}

// What the table holds, as seen through a replay.
std::map<hash_key, stored> table_contents() {
  replayed.clear();
  replay_calls = 0;
  learn_replay(record_store);
  return replayed;
}

// A file record in the on-disk layout.
struct raw_entry {
  std::uint64_t key;
  std::uint32_t check;
  std::uint16_t move;
  std::int16_t value;
  std::uint8_t depth;
  std::uint8_t padding[7];
};

void put_little(bytes& file, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_entry(bytes& file, int index, const raw_entry& e) {
  const std::size_t at = static_cast<std::size_t>(index) * LEARN_ENTRY_BYTES;
  put_little(file, at, e.key, 8);
  put_little(file, at + 8, e.check, 4);
  put_little(file, at + 12, e.move, 2);
  put_little(file, at + 14, static_cast<std::uint16_t>(e.value), 2);
  file[at + 16] = e.depth;
  for (int i = 0; i < 7; ++i) file[at + 17 + i] = e.padding[i];
}

bytes entry_bytes(const bytes& file, int index) {
  const auto at = file.begin() + static_cast<std::ptrdiff_t>(index) * LEARN_ENTRY_BYTES;
  return bytes(at, at + LEARN_ENTRY_BYTES);
}

// Marks each stored value with the height it was stored at, so the heights can be checked.
int mark_height(int value, int height) { return value + HEIGHT_MARK * height; }

std::uint32_t check_of(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32) & 0xFFFF; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines printed on standard output while `act` runs.
std::vector<std::string> printed_by(const std::function<void()>& act) {
  ::testing::internal::CaptureStdout();
  act();
  return lines_of(::testing::internal::GetCapturedStdout());
}

// The same, with `act` run in a child process (whose limits must not reach the tests).
std::vector<std::string> printed_in_child(const std::function<void()>& act) {
  int out[2];
  if (pipe(out) != 0) return {"no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    act();
    std::fflush(stdout);
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended by itself";
  return lines_of(text);
}

// The line that gives a file up.
std::string refusal(const std::string& reason, const std::string& name) {
  return "info string " + reason + "; learning goes on without the file \"" + name + "\"";
}

class LearnTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::fen_key(START); }  // builds the board tables
  void SetUp() override {
    learn_clear();
    learn_file_retry();
  }
  void TearDown() override {
    learn_clear();
    learn_file_retry();
  }

  // Plays the moves (text) from the FEN into a 0-terminated line.
  static std::vector<move> line_of(const char* fen, const std::vector<std::string>& moves,
                                   std::vector<hash_key>* keys = nullptr) {
    board b;
    board_from_fen(b, fen);
    std::vector<move> line;
    undo_info undo;
    for (const std::string& text : moves) {
      if (keys != nullptr) keys->push_back(b.key);
      const move m = move_parse(text.c_str(), b);
      line.push_back(m);
      make_move(b, m, undo);
    }
    if (keys != nullptr) keys->push_back(b.key);
    line.push_back(MOVE_NONE);
    return line;
  }

  test_support::scratch_dir dir;
};

const std::vector<std::string> OPENING = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"};

TEST_F(LearnTest, StoreKeepsTheLinePositionsWhileTheDepthAllows) {
  struct store_case {
    int depth;
    int pv_length;        // moves of OPENING in the line
    int null_at;          // index of a null move in the line, -1 for none
    int expected_stored;  // positions from the root on
  };
  const store_case cases[] = {
      {5, 7, -1, 0},  {6, 7, -1, 1},  {8, 7, -1, 3},
      {10, 7, -1, 5}, {12, 3, -1, 3},  // the line ends before the depth does
      {10, 7, 2, 2},                   // the null move ends the line
  };
  for (const store_case& c : cases) {
    learn_clear();
    std::vector<hash_key> keys;
    const std::vector<std::string> moves(OPENING.begin(), OPENING.begin() + c.pv_length);
    std::vector<move> pv = line_of(START, moves, &keys);
    if (c.null_at >= 0) pv[c.null_at] = MOVE_NULL;
    board b;
    board_from_fen(b, START);
    const hash_key root_key = b.key;
    constexpr int VALUE = 37;
    learn_store_pv(b, c.depth, 0, pv.data(), VALUE, mark_height);
    EXPECT_EQ(b.key, root_key) << "the board is given back as it was";
    const std::map<hash_key, stored> table = table_contents();
    ASSERT_EQ(static_cast<int>(table.size()), c.expected_stored) << "depth " << c.depth;
    for (int h = 0; h < c.expected_stored; ++h) {
      ASSERT_EQ(table.count(keys[h]), 1u) << "height " << h;
      const stored& s = table.at(keys[h]);
      EXPECT_EQ(s.best_move, pv[h]);
      EXPECT_EQ(s.depth, c.depth - h);
      const int mover_value = h % 2 == 0 ? VALUE : -VALUE;
      EXPECT_EQ(s.min_value, mark_height(mover_value, h)) << "from the mover's view at its height";
      EXPECT_EQ(s.max_value, s.min_value) << "replayed as an exact result";
      EXPECT_EQ(s.eval, VALUE_NONE);
    }
  }
}

TEST_F(LearnTest, ReplayFeedsValidEntriesAndClearsTheOthers) {
  constexpr std::uint64_t KEY = 0x1234ABCD00000105ull;  // check 0xABCD
  const std::uint32_t CHECK = check_of(KEY);
  struct replay_case {
    raw_entry entry;
    bool valid;
  };
  const replay_case cases[] = {
      {{KEY, CHECK, 0x0ABC, 50, 10, {1, 2, 3, 4, 5, 6, 7}}, true},
      {{KEY + 1, CHECK, 0x0ABC, 30000, 63, {9, 9, 9, 9, 9, 9, 9}}, true},
      {{KEY + 2, CHECK, 0x0ABC, -30000, 0, {}}, true},
      {{KEY + 3, CHECK ^ 1, 0x0ABC, 50, 10, {1, 2, 3, 4, 5, 6, 7}}, false},  // damaged check
      {{KEY + 4, CHECK, 0x0ABC, 30001, 10, {1, 2, 3, 4, 5, 6, 7}}, false},   // value too high
      {{KEY + 5, CHECK, 0x0ABC, -30001, 10, {1, 2, 3, 4, 5, 6, 7}}, false},  // value too low
      {{KEY + 6, CHECK, 0x0ABC, 50, 64, {1, 2, 3, 4, 5, 6, 7}}, false},      // depth too high
  };
  bytes file(LEARN_FILE_BYTES, 0);
  int index = 100;
  for (const replay_case& c : cases) put_entry(file, index++, c.entry);
  // An entry with check 0 is empty: skipped and left alone, whatever else it holds.
  const int empty_index = index;
  put_entry(file, empty_index, {KEY + 7, 0, 0x0ABC, 50, 10, {1, 2, 3, 4, 5, 6, 7}});
  test_support::write_file(dir.file("in.bin"), file);

  replayed.clear();
  replay_calls = 0;
  learn_read(dir.file("in.bin").c_str(), record_store);
  EXPECT_EQ(replay_calls, 3);
  for (const replay_case& c : cases) {
    EXPECT_EQ(replayed.count(c.entry.key), c.valid ? 1u : 0u) << std::hex << c.entry.key;
    if (!c.valid) continue;
    const stored& s = replayed.at(c.entry.key);
    EXPECT_EQ(s.best_move, c.entry.move);
    EXPECT_EQ(s.depth, c.entry.depth);
    EXPECT_EQ(s.min_value, c.entry.value);
    EXPECT_EQ(s.max_value, c.entry.value);
  }

  learn_save(dir.file("out.bin").c_str());
  const bytes saved = test_support::read_file(dir.file("out.bin"));
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(LEARN_FILE_BYTES));
  index = 100;
  for (const replay_case& c : cases) {
    bytes expected = entry_bytes(file, index);
    if (!c.valid) std::fill(expected.begin(), expected.begin() + 18, 0);  // fields and 1st pad
    EXPECT_EQ(entry_bytes(saved, index), expected) << "entry " << index;
    ++index;
  }
  EXPECT_EQ(entry_bytes(saved, empty_index), entry_bytes(file, empty_index));
  EXPECT_EQ(table_contents().size(), 3u) << "cleared entries stay cleared";
}

TEST_F(LearnTest, MissingFileIsCreatedFromTheTable) {
  const std::string path = dir.file("learn.bin");
  replay_calls = 0;
  learn_read(path.c_str(), record_store);
  EXPECT_EQ(replay_calls, 0);
  EXPECT_EQ(test_support::read_file(path), bytes(LEARN_FILE_BYTES, 0));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"learn.bin"});
}

// The table's file image after storing the opening line (fills several entries).
void fill_table() {
  std::vector<move> pv;
  board b;
  board_from_fen(b, START);
  undo_info undo;
  for (const std::string& text : OPENING) {
    pv.push_back(move_parse(text.c_str(), b));
    make_move(b, pv.back(), undo);
  }
  pv.push_back(MOVE_NONE);
  board_from_fen(b, START);
  learn_store_pv(b, 12, 0, pv.data(), 20, mark_height);
}

// Relative names resolve in the scratch directory, which must stay empty; the table is neither
// replayed nor replaced by a read.
TEST_F(LearnTest, NamesNamingNothingAreNeitherReadNorWritten) {
  fill_table();
  const std::size_t stored = table_contents().size();
  ASSERT_GT(stored, 0u);
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  for (const char* name : {"", "<empty>", "<EMPTY>", "<Empty>"}) {
    replay_calls = 0;
    learn_read(name, record_store);
    learn_save(name);
    EXPECT_EQ(replay_calls, 0) << '"' << name << '"';
  }
  std::filesystem::current_path(was);
  EXPECT_TRUE(dir.names().empty());
  EXPECT_EQ(table_contents().size(), stored);
}

// Shorter or longer than the table: someone else's file (an opening book, a file cut short). It is
// not read, a save leaves it alone, and it is named once until it is asked for anew.
TEST_F(LearnTest, FilesOfAnotherSizeAreNeitherReadNorWritten) {
  const std::size_t sizes[] = {
      0,      2, LEARN_FILE_BYTES - LEARN_ENTRY_BYTES, LEARN_FILE_BYTES - 1, LEARN_FILE_BYTES + 1,
      1487264};  // an opening book named as the learning file
  constexpr std::uint64_t KEY = 0x00000042000001F0ull;
  const std::string path = dir.file("learn.bin");
  const std::string other = dir.file("other.bin");
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    learn_clear();
    learn_file_retry();
    // A valid entry in front: a read of the file's first part would replay it.
    bytes file(size, 0x5A);
    if (size > 8 * LEARN_ENTRY_BYTES) put_entry(file, 7, {KEY, check_of(KEY), 0x0123, -45, 9, {}});
    test_support::write_file(path, file);
    fill_table();
    const std::size_t held = table_contents().size();
    const std::string why =
        std::string(size < LEARN_FILE_BYTES ? "Broken learn file" : "not a learn file") + " (" +
        std::to_string(size) + " bytes, not 786432)";
    replay_calls = 0;
    EXPECT_EQ(printed_by([&] { learn_read(path.c_str(), record_store); }),
              std::vector<std::string>{refusal("learn_read(): " + why, path)});
    EXPECT_EQ(replay_calls, 0) << "nothing replayed";
    EXPECT_EQ(table_contents().size(), held) << "the table stays as it was";
    EXPECT_EQ(printed_by([&] {
                learn_save(path.c_str());
                learn_read(path.c_str(), record_store);
              }),
              std::vector<std::string>{})
        << "said once";
    learn_file_retry();
    EXPECT_EQ(printed_by([&] { learn_save(path.c_str()); }),
              std::vector<std::string>{refusal("learn_save(): " + why, path)});
    EXPECT_EQ(test_support::read_file(path), file);
    // The file given up on is that one alone.
    learn_save(other.c_str());
    EXPECT_EQ(test_support::read_file(other).size(), static_cast<std::size_t>(LEARN_FILE_BYTES));
    std::filesystem::remove(other);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"learn.bin"});
  }
}

// Opening a FIFO waits for a writer, and a directory or a device holds no table: none is opened,
// for reading or for writing.
TEST_F(LearnTest, FilesThatAreNotRegularAreNeverOpened) {
  const std::string fifo = dir.file("fifo");
  const std::string directory = dir.file("directory");
  const std::string device = dir.file("device");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(directory);
  std::filesystem::create_symlink("/dev/null", device);
  fill_table();
  const std::size_t held = table_contents().size();
  constexpr unsigned HANG_SECONDS = 10;
  alarm(HANG_SECONDS);  // ends the tests should an opening wait
  for (const std::string& path : {fifo, directory, device}) {
    replay_calls = 0;
    EXPECT_EQ(printed_by([&] { learn_read(path.c_str(), record_store); }),
              std::vector<std::string>{refusal("learn_read(): not a regular file", path)});
    EXPECT_EQ(replay_calls, 0) << path;
    EXPECT_EQ(printed_by([&] { learn_save(path.c_str()); }), std::vector<std::string>{}) << path;
    learn_file_retry();
    EXPECT_EQ(printed_by([&] { learn_save(path.c_str()); }),
              std::vector<std::string>{refusal("learn_save(): not a regular file", path)});
  }
  alarm(0);
  EXPECT_EQ(table_contents().size(), held);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_directory(directory) && std::filesystem::is_empty(directory));
  EXPECT_EQ(std::filesystem::read_symlink(device), "/dev/null");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"device", "directory", "fifo"}));
}

// Where no file can be made (a missing directory, a path through a regular file) the read says so
// once and learning goes on with the table, which is still replayed. Asked for anew once the
// directory exists, the file is made.
TEST_F(LearnTest, FileThatCannotBeMadeIsNamedOnceAndTheTableStillServes) {
  test_support::write_file(dir.file("plain.bin"), bytes(10, 1));
  const struct {
    std::string path;
    int error;
  } cases[] = {{dir.file("missing/learn.bin"), ENOENT}, {dir.file("plain.bin/learn.bin"), ENOTDIR}};
  fill_table();
  const int held = static_cast<int>(table_contents().size());
  for (const auto& c : cases) {
    replay_calls = 0;
    const std::string reason = std::string("learn_save(): fopen(): ") + std::strerror(c.error);
    EXPECT_EQ(printed_by([&] { learn_read(c.path.c_str(), record_store); }),
              std::vector<std::string>{refusal(reason, c.path)});
    EXPECT_EQ(replay_calls, held) << c.path;
    EXPECT_EQ(printed_by([&] {
                learn_read(c.path.c_str(), record_store);
                learn_save(c.path.c_str());
              }),
              std::vector<std::string>{})
        << c.path << ": said once";
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"plain.bin"});
  std::filesystem::create_directory(dir.path / "missing");
  learn_file_retry();
  EXPECT_EQ(printed_by([&] { learn_read(cases[0].path.c_str(), record_store); }),
            std::vector<std::string>{});
  EXPECT_EQ(test_support::read_file(cases[0].path).size(),
            static_cast<std::size_t>(LEARN_FILE_BYTES));
}

// Saves with files limited to a few kilobytes.
void save_beyond_size_limit(const std::string& path) {
  signal(SIGXFSZ, SIG_IGN);
  constexpr rlim_t SIZE_LIMIT = 4096;
  const rlimit limit{SIZE_LIMIT, SIZE_LIMIT};
  setrlimit(RLIMIT_FSIZE, &limit);
  learn_save(path.c_str());
}

// A save that cannot finish (here the file-size limit stands in for a full disk) names the file
// and the system's reason once, leaves the previous file as it was and no temporary file behind.
TEST_F(LearnTest, FailedSaveLeavesThePreviousFileIntact) {
  const std::string path = dir.file("learn.bin");
  fill_table();
  learn_save(path.c_str());
  const bytes previous = test_support::read_file(path);
  ASSERT_EQ(previous.size(), static_cast<std::size_t>(LEARN_FILE_BYTES));
  learn_clear();
  const std::vector<std::string> said = printed_in_child([&] {
    save_beyond_size_limit(path);
    learn_save(path.c_str());  // given up: not tried again
  });
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("info string learn_save(): ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find(std::string(std::strerror(EFBIG)) +
                         "; learning goes on without the file \"" + path + '"'),
            std::string::npos)
      << said[0];
  EXPECT_EQ(test_support::read_file(path), previous);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"learn.bin"});
}

// A process killed at any moment of its saves leaves one whole file: the old one or the new one.
TEST_F(LearnTest, KilledSaveLeavesAWholeFile) {
  const std::string path = dir.file("learn.bin");
  learn_save(path.c_str());
  const bytes empty_image = test_support::read_file(path);
  fill_table();
  learn_save(dir.file("filled.bin").c_str());
  const bytes filled_image = test_support::read_file(dir.file("filled.bin"));
  ASSERT_NE(empty_image, filled_image);
  constexpr int ROUNDS = 12;
  for (int round = 0; round < ROUNDS; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        learn_clear();
        if (i % 2 == 0) fill_table();
        learn_save(path.c_str());
      }
    }
    usleep(static_cast<useconds_t>(2000 + 1500 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const bytes now = test_support::read_file(path);
    ASSERT_EQ(now.size(), static_cast<std::size_t>(LEARN_FILE_BYTES)) << "round " << round;
    EXPECT_TRUE(now == empty_image || now == filled_image) << "round " << round;
  }
}

}  // namespace
