// The learning file as an interface sees it: created when missing, saved by "quit" (never by the
// end of input), the switch-over of "UCI_AnalyseMode" whatever the order of the options, and a
// file that cannot be used: named once, left as it was, and the engine goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "knowledge/book_file_util.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::bytes;

constexpr std::size_t LEARN_FILE_SIZE = 786432;
constexpr std::size_t ENTRY_SIZE = 24;
constexpr std::size_t OPENING_BOOK_SIZE = 1487264;  // a real book named as the learning file
constexpr int LEARN_INDEX_MASK = 32767;
// A game position (half-move clock 1): in analysis mode its exact result is stored.
const char* const GAME_FEN = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1";
const char* const STORING_DEPTH = "7";
const char* const ANALYSIS_ON = "setoption name UCI_AnalyseMode value true";
const char* const ANALYSIS_OFF = "setoption name UCI_AnalyseMode value false";
const char* const LEARNING_ON = "setoption name Learning value true";
// A file that is no table of entries: any byte the engine writes over it shows.
constexpr std::uint8_t FOREIGN_BYTE = 0x5A;

// Reads from the highest byte down: the bytes 34 12 (hex) give 0x12, then 0x1234. The caller makes
// sure that the range lies inside the file.
std::uint64_t get_little(const bytes& file, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | file[at + i];
  return value;
}

// The line that gives up a file: what failed, then the file's name.
std::string refusal(const std::string& reason, const std::string& name) {
  return "info string " + reason + "; learning goes on without the file \"" + name + "\"";
}

std::string size_refusal(const char* function, std::size_t size) {
  const char* what = size < LEARN_FILE_SIZE ? "Broken learn file" : "not a learn file";
  return std::string(function) + ": " + what + " (" + std::to_string(size) + " bytes, not " +
         std::to_string(LEARN_FILE_SIZE) + ")";
}

// `sub` made inside `dir` ("" for the directory itself).
std::string working_dir(const test_support::scratch_dir& dir, const std::string& sub) {
  if (sub.empty()) return dir.path.string();
  fs::create_directory(dir.path / sub);
  return dir.file(sub);
}

// An engine in a fresh directory (or a subdirectory of it), with its learning file there; every
// line it prints is kept.
struct learn_session {
  test_support::scratch_dir dir;
  engine_process engine;
  std::vector<std::string> output;

  explicit learn_session(const std::string& sub = "") : engine(working_dir(dir, sub)) {}

  std::string learn_file() const { return dir.file("learn.bin"); }
  bytes learn_bytes() const { return test_support::read_file(learn_file()); }
  std::vector<std::string> read_until(const std::string& prefix, double seconds = 10.0) {
    const std::vector<std::string> lines = engine.read_until(prefix, seconds);
    output.insert(output.end(), lines.begin(), lines.end());
    return lines;
  }
  // Sends the lines, waiting for the answer of each "uci" and "isready".
  void run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      engine.send(line);
      if (line == "uci") read_until("uciok");
      if (line == "isready") read_until("readyok");
    }
  }
  // True when "readyok" comes within the time.
  bool sync(double seconds = 10.0) {
    engine.send("isready");
    const std::vector<std::string> lines = read_until("readyok", seconds);
    return !lines.empty() && lines.back() == "readyok";
  }
  // Searches the game position; returns the bestmove text.
  std::string analyse() {
    engine.send(std::string("position fen ") + GAME_FEN);
    engine.send(std::string("go depth ") + STORING_DEPTH);
    const std::vector<std::string> lines = read_until("bestmove");
    if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return "";
    return lines.back().substr(9, lines.back().find(' ', 9) - 9);
  }
  // The exit status after "quit".
  int quit(double seconds = 10.0) {
    engine.send("quit");
    const std::vector<std::string> rest = engine.read_all(seconds);
    output.insert(output.end(), rest.begin(), rest.end());
    return engine.wait(seconds);
  }
  // The "default" of the Learning option in a new "uci" listing.
  std::string learning_listed() {
    engine.send("uci");
    std::string value;
    for (const std::string& line : read_until("uciok"))
      if (line.rfind("option name Learning ", 0) == 0) value = line.substr(line.rfind(' ') + 1);
    return value;
  }
  // The info strings printed so far that name the file.
  std::vector<std::string> naming(const std::string& name) const {
    std::vector<std::string> lines;
    for (const std::string& line : output)
      if (line.rfind("info string ", 0) == 0 && line.find('"' + name + '"') != std::string::npos)
        lines.push_back(line);
    return lines;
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

// Shorter or longer than the table (a learn file cut short, an opening book named by mistake):
// the engine says so once, learns without the file through analysis and quit, and never writes it.
TEST(LearnProtocol, FilesOfAnotherSizeAreNamedOnceAndNeverWritten) {
  const struct {
    std::size_t size;
    std::vector<std::string> commands;  // then "isready"
  } cases[] = {
      {2, {LEARNING_ON}},
      {LEARN_FILE_SIZE - ENTRY_SIZE, {"isready", ANALYSIS_ON}},
      {LEARN_FILE_SIZE - 1, {"isready", LEARNING_ON}},
      {LEARN_FILE_SIZE + 1, {ANALYSIS_ON}},
      {OPENING_BOOK_SIZE, {LEARNING_ON, ANALYSIS_ON}},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.size) + " bytes, " + c.commands.back();
    learn_session s;
    const bytes foreign(c.size, FOREIGN_BYTE);
    test_support::write_file(s.learn_file(), foreign);
    s.run(c.commands);
    ASSERT_TRUE(s.sync()) << what << "; stderr: " << s.engine.error_text();
    EXPECT_FALSE(s.analyse().empty()) << what;
    s.engine.send(ANALYSIS_OFF);  // would save a table switched on by analysis
    EXPECT_TRUE(s.sync()) << what;
    EXPECT_EQ(s.quit(), 0) << what;
    EXPECT_EQ(s.naming("learn.bin"),
              std::vector<std::string>{refusal(size_refusal("learn_read()", c.size), "learn.bin")})
        << what;
    EXPECT_EQ(s.learn_bytes(), foreign) << what;
    EXPECT_EQ(s.dir.names(), std::vector<std::string>{"learn.bin"}) << what << ": no new file";
  }
}

// Where no file can be made: the working directory is gone (no one, not even root, can write
// there), a directory is missing, or the path runs through a regular file. Analysis goes on, and
// switching it off and on again, and quit, say nothing more.
TEST(LearnProtocol, UnusableLocationsAreNamedOnceAndAnalysisGoesOn) {
  const struct {
    const char* what;
    std::string learn_file;  // "" leaves LearnFile at learn.bin in the working directory
    int error;
    bool analysis_before_isready;
  } cases[] = {
      {"working directory removed", "", ENOENT, true},
      {"working directory removed", "", ENOENT, false},
      {"missing directory", "no/such/dir/learn.bin", ENOENT, false},
      {"under a regular file", "plain.bin/learn.bin", ENOTDIR, true},
  };
  for (const auto& c : cases) {
    learn_session s("work");
    const std::string name = c.learn_file.empty() ? "learn.bin" : s.dir.file(c.learn_file);
    test_support::write_file(s.dir.file("plain.bin"), bytes(10, 1));
    s.run({"uci"});  // the engine runs in its directory before that is removed
    if (c.learn_file.empty()) fs::remove(s.dir.path / "work");
    if (!c.learn_file.empty()) s.engine.send("setoption name LearnFile value " + name);
    if (c.analysis_before_isready) s.engine.send(ANALYSIS_ON);
    ASSERT_TRUE(s.sync()) << c.what << "; stderr: " << s.engine.error_text();
    if (!c.analysis_before_isready) s.engine.send(ANALYSIS_ON);
    EXPECT_FALSE(s.analyse().empty()) << c.what;
    s.run({ANALYSIS_OFF, ANALYSIS_ON, "isready"});
    EXPECT_FALSE(s.analyse().empty()) << c.what;
    EXPECT_EQ(s.quit(), 0) << c.what;
    const std::string reason = std::string("learn_save(): fopen(): ") + std::strerror(c.error);
    EXPECT_EQ(s.naming(name), std::vector<std::string>{refusal(reason, name)}) << c.what;
    EXPECT_EQ(s.engine.error_text(), "") << c.what;
    const std::vector<std::string> left = c.learn_file.empty()
                                              ? std::vector<std::string>{"plain.bin"}
                                              : std::vector<std::string>{"plain.bin", "work"};
    EXPECT_EQ(s.dir.names(), left) << c.what << ": nothing made";
  }
}

// Opening a FIFO waits for a writer and a device or a directory is no file: none is ever opened,
// so "isready" answers at once and "quit" ends the engine.
TEST(LearnProtocol, FilesThatAreNotRegularAreRefusedWithoutOpeningThem) {
  const char* const kinds[] = {"fifo", "directory", "device"};
  for (const std::string kind : kinds) {
    learn_session s;
    const std::string path = s.dir.file(kind);
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "directory") {
      fs::create_directory(path);
    } else {
      fs::create_symlink("/dev/null", path);
    }
    s.run({"setoption name LearnFile value " + path, LEARNING_ON});
    ASSERT_TRUE(s.sync(1.0)) << kind << ": no readyok within a second";
    EXPECT_FALSE(s.analyse().empty()) << kind;
    EXPECT_EQ(s.quit(5.0), 0) << kind;
    EXPECT_EQ(s.naming(path),
              std::vector<std::string>{refusal("learn_read(): not a regular file", path)})
        << kind;
    EXPECT_EQ(fs::is_fifo(path), kind == "fifo");
    EXPECT_EQ(fs::is_directory(path) && fs::is_empty(path), kind == "directory");
    EXPECT_EQ(fs::is_symlink(path) && fs::read_symlink(path) == "/dev/null", kind == "device");
    EXPECT_EQ(s.dir.names(), std::vector<std::string>{kind}) << kind << ": no new file";
  }
}

// The file read at the start is replaced while the engine runs (by a FIFO, a book, a cut copy):
// the save at quit names it and leaves the newcomer alone.
TEST(LearnProtocol, FileReplacedDuringTheSessionIsNotOverwrittenAtQuit) {
  const struct {
    const char* what;
    std::size_t size;  // of the regular file put in its place
  } cases[] = {{"fifo", 0}, {"opening book", OPENING_BOOK_SIZE}, {"cut copy", 2}};
  for (const auto& c : cases) {
    learn_session s;
    s.engine.send(LEARNING_ON);
    ASSERT_TRUE(s.sync()) << c.what;
    ASSERT_EQ(s.learn_bytes(), EMPTY_TABLE) << c.what;
    EXPECT_FALSE(s.analyse().empty()) << c.what;
    fs::remove(s.learn_file());
    const bytes foreign(c.size, FOREIGN_BYTE);
    if (c.size == 0) {
      ASSERT_EQ(mkfifo(s.learn_file().c_str(), 0600), 0);
    } else {
      test_support::write_file(s.learn_file(), foreign);
    }
    EXPECT_EQ(s.quit(5.0), 0) << c.what;
    const std::string reason =
        c.size == 0 ? "learn_save(): not a regular file" : size_refusal("learn_save()", c.size);
    EXPECT_EQ(s.naming("learn.bin"), std::vector<std::string>{refusal(reason, "learn.bin")})
        << c.what;
    if (c.size == 0) {
      EXPECT_TRUE(fs::is_fifo(s.learn_file())) << c.what;
    } else {
      EXPECT_EQ(s.learn_bytes(), foreign) << c.what;
    }
    EXPECT_EQ(s.dir.names(), std::vector<std::string>{"learn.bin"}) << c.what << ": no new file";
  }
}

TEST(LearnProtocol, QuitSavesTheTableAndTheEndOfInputDoesNot) {
  for (const bool quit : {true, false}) {
    learn_session s;
    s.run({"setoption name Learning value true", "setoption name UCI_AnalyseMode value true"});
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
      EXPECT_EQ(s.learn_bytes(), EMPTY_TABLE) << "end of input saves nothing";
    }
  }
}

TEST(LearnProtocol, QuitBeforePreparationLeavesTheFileAlone) {
  for (const char* switch_on : {LEARNING_ON, ANALYSIS_ON}) {
    learn_session s;
    bytes file(LEARN_FILE_SIZE, 0);
    file[100] = 0x42;
    test_support::write_file(s.learn_file(), file);
    s.run({switch_on, "quit"});
    EXPECT_EQ(s.engine.wait(), 0) << switch_on;
    EXPECT_EQ(s.learn_bytes(), file)
        << switch_on << ": the table was never loaded: saving it would wipe the file";
  }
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

// Analysis mode sent before or after "uci" and the first "isready", and LearnFile before or after
// it: the file is read (its entry survives) and the analysis is saved when analysis mode ends.
TEST(LearnProtocol, AnalyseModeWorksWhateverTheOrderOfTheOptions) {
  const std::string learn_file = "setoption name LearnFile value learn.bin";
  const std::vector<std::string> orders[] = {
      {ANALYSIS_ON, "uci", "isready"},      {"uci", ANALYSIS_ON, "isready"},
      {"uci", "isready", ANALYSIS_ON},      {ANALYSIS_ON, learn_file, "isready"},
      {learn_file, ANALYSIS_ON, "isready"}, {"isready", ANALYSIS_ON, learn_file},
  };
  // An entry of another position, valid, that only a read of the file puts in the table.
  constexpr std::uint64_t KEY = 0x0000ABCD00001234ull;
  const std::size_t at = (KEY & LEARN_INDEX_MASK) * ENTRY_SIZE;
  const std::uint8_t entry[ENTRY_SIZE] = {0x34, 0x12, 0,  0, 0xCD, 0xAB, 0, 0, 0xCD, 0xAB, 0, 0,
                                          0x23, 0x01, 10, 0, 9,    0,    0, 0, 0,    0,    0, 0};
  for (const std::vector<std::string>& order : orders) {
    std::string what;
    for (const std::string& line : order) what += line + "; ";
    SCOPED_TRACE(what);
    learn_session s;
    bytes file(LEARN_FILE_SIZE, 0);
    std::copy(entry, entry + ENTRY_SIZE, file.begin() + static_cast<std::ptrdiff_t>(at));
    test_support::write_file(s.learn_file(), file);
    s.run(order);
    ASSERT_TRUE(s.sync()) << what;
    const std::string best = s.analyse();
    s.engine.send(ANALYSIS_OFF);
    ASSERT_TRUE(s.sync()) << what;
    EXPECT_EQ(s.learning_listed(), "false") << what;
    const bytes saved = s.learn_bytes();
    expect_game_position_stored(saved, best);
    ASSERT_EQ(saved.size(), LEARN_FILE_SIZE) << what;
    EXPECT_TRUE(std::equal(entry, entry + ENTRY_SIZE, saved.begin() + static_cast<long>(at)))
        << what << ": the file was read";
    EXPECT_EQ(s.quit(), 0) << what;
  }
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
