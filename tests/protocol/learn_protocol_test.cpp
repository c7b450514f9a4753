// The learning file as an interface sees it: created when missing, refused when short, saved by
// "quit" (never by the end of input), and the switch-over of "UCI_AnalyseMode".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "knowledge/book_file_util.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"

namespace {

using test_support::bytes;

// Checks the learning file on disk against what the engine is told over UCI. A session owns a
// scratch directory and an engine running in it; sync() makes the engine prepare and catch up,
// analyse() runs a fixed search, and the tests then compare the file's bytes. The result is either
// an all-zero table, the untouched original file, or an entry decoded by
// expect_game_position_stored(). Where a test ends the engine, it waits for the exit before
// reading the file.
constexpr std::size_t LEARN_FILE_SIZE = 786432;
constexpr std::size_t ENTRY_SIZE = 24;
// The file holds 786432 / 24 = 32768 entries, so the low 15 bits of a key select one.
constexpr int LEARN_INDEX_MASK = 32767;
// A game position (half-move clock 1): in analysis mode its exact result is stored.
const char* const GAME_FEN = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1";
// Text, because it is joined to the "go" command; the depth byte checked in the stored entry must
// agree with it.
const char* const STORING_DEPTH = "7";

// Reads from the highest byte down: the bytes 34 12 (hex) give 0x12, then 0x1234. The caller makes
// sure that the range lies inside the file.
std::uint64_t get_little(const bytes& file, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | file[at + i];
  return value;
}

// An engine in a fresh directory, with its learning file there.
struct learn_session {
  // Must stay ahead of the engine, whose initializer uses the path.
  test_support::scratch_dir dir;
  engine_process engine{dir.path.string()};
  std::string learn_file() const { return dir.file("learn.bin"); }
  bytes learn_bytes() const { return test_support::read_file(learn_file()); }
  void send_all(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) engine.send(line);
  }
  // The first call triggers preparation. Later ones act as a barrier: after "readyok" the commands
  // sent before have been handled and their effect on the file can be checked.
  void sync() {
    engine.send("isready");
    engine.read_until("readyok");
  }
  // Searches the game position; returns the bestmove text.
  std::string analyse() {
    engine.send(std::string("position fen ") + GAME_FEN);
    engine.send(std::string("go depth ") + STORING_DEPTH);
    const std::string last = engine.read_until("bestmove").back();
    // "bestmove " is 9 characters long. In "bestmove e7e5 ponder d2d4" the next space is at 13,
    // which leaves 4 characters; without a ponder move the rest of the line is taken.
    return last.substr(9, last.find(' ', 9) - 9);
  }
  // The "default" of the Learning option in a new "uci" listing.
  std::string learning_listed() {
    engine.send("uci");
    std::string value;
    // Takes the last word of the option's line; the result stays empty if the option is not
    // listed.
    for (const std::string& line : engine.read_until("uciok"))
      if (line.rfind("option name Learning ", 0) == 0) value = line.substr(line.rfind(' ') + 1);
    return value;
  }
};

// The stored entry of the game position matches the search that was made.
void expect_game_position_stored(const bytes& file, const std::string& best) {
  // Guards the reads below; on failure it leaves this helper, not the calling test.
  ASSERT_EQ(file.size(), LEARN_FILE_SIZE);
  board b;
  const hash_key key = test_support::fen_key(GAME_FEN);
  board_from_fen(b, GAME_FEN);
  // The slot follows from the key alone: low bits of 5 give byte 5 * 24 = 120.
  const std::size_t at = (key & LEARN_INDEX_MASK) * ENTRY_SIZE;
  EXPECT_EQ(get_little(file, at, 8), key);
  // A four-byte field that holds bits 32 to 47 of the key, so its upper two bytes must be zero.
  EXPECT_EQ(get_little(file, at + 8, 4), (key >> 32) & 0xFFFF);
  // The move text is parsed on the same position, which has to be set up first, and compared in
  // its two-byte form.
  EXPECT_EQ(get_little(file, at + 12, 2), move_parse(best.c_str(), b));
  EXPECT_EQ(get_little(file, at + 16, 1), 7u);
}

const bytes EMPTY_TABLE(LEARN_FILE_SIZE, 0);

TEST(LearnProtocol, FileIsCreatedAtPreparationOnlyWhenLearningIsOn) {
  learn_session off;
  off.sync();
  off.analyse();
  off.engine.send("quit");
  EXPECT_EQ(off.engine.wait(), 0);
  EXPECT_FALSE(off.dir.has("learn.bin")) << "Learning off: no file read or written";

  learn_session on;
  on.engine.send("setoption name Learning value true");
  EXPECT_FALSE(on.dir.has("learn.bin")) << "nothing happens before preparation";
  on.sync();
  EXPECT_EQ(on.learn_bytes(), EMPTY_TABLE);
}

TEST(LearnProtocol, ShortFileEndsTheEngineAndIsLeftAsItIs) {
  struct short_case {
    std::vector<std::string> commands;
  };
  // The short file must be refused whether learning is switched on before preparation, after it,
  // or through analysis mode.
  const short_case cases[] = {
      {{"setoption name Learning value true", "isready"}},
      {{"isready", "setoption name Learning value true", "isready"}},
      {{"isready", "setoption name UCI_AnalyseMode value true", "isready"}},
  };
  for (const short_case& c : cases) {
    learn_session s;
    // One entry too short, and filled with 7 so that any rewriting would show.
    const bytes short_file(LEARN_FILE_SIZE - ENTRY_SIZE, 7);
    test_support::write_file(s.learn_file(), short_file);
    s.send_all(c.commands);
    EXPECT_EQ(s.engine.wait(), 1) << c.commands[1];
    EXPECT_NE(s.engine.error_text().find("learn_read(): Broken learn file"), std::string::npos)
        << s.engine.error_text();
    EXPECT_EQ(s.learn_bytes(), short_file);
  }
}

TEST(LearnProtocol, LongerFileIsAcceptedAndSavedBackWhole) {
  learn_session s;
  bytes file(LEARN_FILE_SIZE + 100, 0x33);
  // The table part is zero and the 100 surplus bytes are not, so the comparison after "quit" shows
  // that the surplus is dropped.
  std::fill(file.begin(), file.begin() + LEARN_FILE_SIZE, 0);
  test_support::write_file(s.learn_file(), file);
  s.send_all({"setoption name Learning value true", "isready", "quit"});
  EXPECT_EQ(s.engine.wait(), 0);
  EXPECT_EQ(s.learn_bytes(), EMPTY_TABLE);
}

TEST(LearnProtocol, QuitSavesTheTableAndTheEndOfInputDoesNot) {
  for (const bool quit : {true, false}) {
    learn_session s;
    s.send_all({"setoption name Learning value true", "setoption name UCI_AnalyseMode value true"});
    s.sync();
    const std::string best = s.analyse();
    if (quit) {
      s.engine.send("quit");
    } else {
      s.engine.close_input();
    }
    EXPECT_EQ(s.engine.wait(), 0);
    if (quit) {
      expect_game_position_stored(s.learn_bytes(), best);
    } else {
      // Preparation created the file with zeros, so it must still be so although the search had a
      // result to store.
      EXPECT_EQ(s.learn_bytes(), EMPTY_TABLE) << "end of input saves nothing";
    }
  }
}

TEST(LearnProtocol, QuitBeforePreparationLeavesTheFileAlone) {
  learn_session s;
  bytes file(LEARN_FILE_SIZE, 0);
  // One non-zero byte is enough to tell the original file from an empty table written over it.
  file[100] = 0x42;
  test_support::write_file(s.learn_file(), file);
  s.send_all({"setoption name Learning value true", "quit"});
  EXPECT_EQ(s.engine.wait(), 0);
  EXPECT_EQ(s.learn_bytes(), file) << "the table was never loaded: saving it would wipe the file";
}

TEST(LearnProtocol, AnalyseModeSwitchesLearningOnForItsDuration) {
  learn_session s;
  s.sync();
  EXPECT_EQ(s.learning_listed(), "false");
  s.engine.send("setoption name UCI_AnalyseMode value true");
  s.sync();
  EXPECT_EQ(s.learning_listed(), "true");
  EXPECT_EQ(s.learn_bytes(), EMPTY_TABLE) << "the missing file is created when it is read";
  const std::string best = s.analyse();
  // Leaving analysis mode is what saves here: the entry is expected in the file without any
  // "quit".
  s.engine.send("setoption name UCI_AnalyseMode value false");
  s.sync();
  EXPECT_EQ(s.learning_listed(), "false");
  expect_game_position_stored(s.learn_bytes(), best);
}

// Learning switched on by its own setoption, before or after preparation.
TEST(LearnProtocol, AnalyseModeLeavesExplicitLearningAlone) {
  // In both orders learning was asked for by itself, so it must still be on after analysis mode
  // ends, with the result not yet on disk.
  for (const bool before_preparation : {true, false}) {
    learn_session s;
    if (before_preparation) s.engine.send("setoption name Learning value true");
    s.sync();
    if (!before_preparation) s.engine.send("setoption name Learning value true");
    s.engine.send("setoption name UCI_AnalyseMode value true");
    s.analyse();
    s.engine.send("setoption name UCI_AnalyseMode value false");
    s.sync();
    EXPECT_EQ(s.learning_listed(), "true") << before_preparation;
    EXPECT_EQ(s.learn_bytes(), EMPTY_TABLE) << "leaving analysis mode does not save";
  }
}

}  // namespace
