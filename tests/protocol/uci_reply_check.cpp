/*
 * Judges what a UCI engine prints, line by line, against the protocol and against the commands it
 * was sent. command() takes each line of the session and keeps the position, the option values and
 * the replies still owed for uci, isready and go; check() holds one printed line against that
 * state and returns an empty text or the fault. A go copies the position and the settings that
 * bound its output, so info and bestmove lines are judged by what held when the search began. Both
 * must be fed in the order of the conversation, because each reply is only valid after its
 * command.
 */
#include "uci_reply_check.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "board/movegen.h"

namespace uci_check {

namespace {

constexpr int DEEPEST_ITERATION = 63;
// The highest seldepth accepted, itself included; it lies above the deepest iteration because a
// line may be searched further than the nominal depth.
constexpr int HEIGHT_MAX = 256;
constexpr int CENTIPAWN_LIMIT = 29744;  // beyond it a value is a mate score
constexpr int LONGEST_MATE = 128;       // moves: (30001 - 29745) / 2
constexpr int PER_MILLE = 1000;
// A larger "Threads" value is cut to this at go, which in turn caps cpuload at 16 * 1000 and the
// thread number of currline at 16.
constexpr int MAX_THREADS = 16;

// Option names are stored and compared in this form, so "hash" and "Hash" are one option. The cast
// to unsigned char is needed because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The words of a line split at single blanks (the caller has ruled out empty words).
std::vector<std::string> words_of(const std::string& line) {
  // The loop runs while start <= size, so even an empty line gives one (empty) word; callers rely
  // on that when they read words[0] unasked. A blank at the end likewise gives a last empty word.
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Joins the half-open range from..to with single blanks, undoing words_of(); an empty range gives
// an empty text.
std::string join(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

// A decimal count: digits only, no sign, no leading zero.
bool read_count(const std::string& word, long long& value) {
  // Eighteen digits at most always fit a long long, so std::stoll below cannot throw for overflow.
  if (word.empty() || word.size() > 18) return false;
  if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  if (word.size() > 1 && word[0] == '0') return false;
  value = std::stoll(word);
  return true;
}

bool read_signed(const std::string& word, long long& value) {
  // Only one sign is taken off: "--5" leaves "-5", which read_count() refuses, and so is "+5".
  if (word.empty() || word[0] != '-') return read_count(word, value);
  if (!read_count(word.substr(1), value) || value == 0) return false;  // no "-0"
  value = -value;
  return true;
}

// Coordinate notation as the engine writes it: lower case, a promotion letter at most.
bool looks_like_move(const std::string& word) {
  // Tests the form alone, not whether the move can be played: "e7e8q" passes, while "E2E4",
  // "e7e8Q" and the null move "0000" fail.
  if (word.size() != 4 && word.size() != 5) return false;
  const auto file = [](char c) { return c >= 'a' && c <= 'h'; };
  const auto rank = [](char c) { return c >= '1' && c <= '8'; };
  if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
  return word.size() == 4 || std::string("qrbn").find(word[4]) != std::string::npos;
}

// "" when the moves are legal one after the other from the position, else the first that is not.
std::string illegal_in(game_position game, const std::vector<std::string>& moves) {
  // The game is taken by value, so playing the moves leaves the caller's position where it was.
  // Each move is tried after those before it: from the starting position e2e4 e7e5 e1e3 gives
  // "move e1e3 is not legal after e2e4 e7e5". An empty list has no fault.
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (!looks_like_move(moves[i]) || !game_play(game, moves[i])) {
      return "move " + moves[i] +
             (i == 0 ? " is not legal at the root" : " is not legal after " + join(moves, 0, i));
    }
  }
  return "";
}

int legal_move_count(const game_position& game) {
  // The generator works on a copy of the board, since the game is only read here.
  board b = game.b;
  move_list list;
  generate_legal_moves(list, b);
  return list.size;
}

// The lines a program may print before its first reply: the banner and the Nalimov library's
// announcement, both written at start-up.
bool is_startup_line(const std::string& line) {
  return (line.rfind("Vornak Ascend ", 0) == 0 && line.find(" UCI by ") != std::string::npos) ||
         line == "egtb library loaded";
}

// The words of an option line after its type, in pairs of a keyword and a value.
std::string read_spin(const std::vector<std::string>& rest, option_declaration& option) {
  // The pairs may come in any order. Only three keywords are let in and none twice, so three
  // entries at the end mean that default, min and max are all there. An odd word at the end has no
  // number after it and is reported.
  std::map<std::string, long long> fields;
  for (std::size_t i = 0; i < rest.size(); i += 2) {
    long long value = 0;
    if (i + 1 >= rest.size() || !read_signed(rest[i + 1], value))
      return "spin field " + rest[i] + " without a number";
    if ((rest[i] != "default" && rest[i] != "min" && rest[i] != "max") || fields.count(rest[i]))
      return "spin field " + rest[i] + " unknown or repeated";
    fields[rest[i]] = value;
  }
  if (fields.size() != 3) return "spin without default, min and max";
  option.value = std::to_string(fields["default"]);
  option.min = fields["min"];
  option.max = fields["max"];
  if (option.min > option.max || fields["default"] < option.min || fields["default"] > option.max)
    return "spin default outside its range";
  return "";
}

// "default TEXT var A var B ...", the texts possibly with blanks in them.
std::string read_combo(const std::vector<std::string>& rest, option_declaration& option) {
  if (rest.empty() || rest[0] != "default") return "combo without default";
  std::vector<std::string> texts;
  std::size_t start = 1;
  // Runs one step past the last word so that the end closes a text just as "var" does. For
  // "default Solid Play var Solid Play var Risky" the texts close at i = 3, 6 and 8, giving "Solid
  // Play", "Solid Play" and "Risky". Two "var" in a row, or one at the end, leave i == start: an
  // empty value.
  for (std::size_t i = 1; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != "var") continue;
    if (i == start) return "combo with an empty value";
    texts.push_back(join(rest, start, i));
    start = i + 1;
  }
  option.value = texts[0];
  option.vars.assign(texts.begin() + 1, texts.end());
  if (option.vars.empty()) return "combo without var";
  // The comparison is exact, letter case included, unlike that of option names.
  if (std::find(option.vars.begin(), option.vars.end(), option.value) == option.vars.end())
    return "combo default not among its vars";
  return "";
}

// The parts of an info line, as read.
struct info_fields {
  // Each keyword met, for finding repeats and for asking later what the line holds. "wdl" is never
  // among them, being read as part of the score; has_wdl stands for it.
  std::set<std::string> keys;
  std::map<std::string, long long> counts;  // depth, seldepth, multipv, nodes, ...
  bool mate = false;
  // Centipawns, or a signed number of moves when mate is set.
  long long score = 0;
  bool has_wdl = false;
  long long wdl[3] = {0, 0, 0};
  std::string currmove;
  std::vector<std::string> moves;  // of pv, currline or refutation
};

const std::set<std::string> COUNT_KEYS = {"depth",   "seldepth",      "multipv", "nodes",
                                          "nps",     "time",          "tbhits",  "hashfull",
                                          "cpuload", "currmovenumber"};

// Reads the words of an info line into fields; "" or what could not be read.
std::string read_info(const std::vector<std::string>& words, info_fields& f) {
  const std::size_t n = words.size();
  if (n == 1) return "info without anything";
  // The step is left to the branches: each moves i past the words it has used, so i is always at a
  // keyword here.
  for (std::size_t i = 1; i < n;) {
    const std::string& key = words[i];
    // The score branch consumes a wdl that follows the score, so one met here is out of place.
    if (key == "wdl") return "wdl not right after the score";
    if (!f.keys.insert(key).second) return key + " twice";
    if (COUNT_KEYS.count(key)) {
      if (i + 1 >= n || !read_count(words[i + 1], f.counts[key])) return key + " without a count";
      i += 2;
    } else if (key == "score") {
      if (i + 2 >= n || (words[i + 1] != "cp" && words[i + 1] != "mate") ||
          !read_signed(words[i + 2], f.score))
        return "score not followed by cp or mate and a number";
      f.mate = words[i + 1] == "mate";
      i += 3;
      // The optional words have a fixed order, bound first and then wdl: "score cp 31 lowerbound
      // wdl 400 300 300" moves i on by 3, 1 and 4 words.
      if (i < n && (words[i] == "lowerbound" || words[i] == "upperbound")) ++i;
      if (i < n && words[i] == "wdl") {
        if (i + 3 >= n) return "wdl without three counts";
        for (int k = 0; k < 3; ++k)
          if (!read_count(words[i + 1 + k], f.wdl[k])) return "wdl without three counts";
        f.has_wdl = true;
        i += 4;
      }
    } else if (key == "currmove") {
      if (i + 1 >= n) return "currmove without a move";
      f.currmove = words[i + 1];
      i += 2;
    } else if (key == "pv" || key == "refutation" || key == "currline") {
      std::size_t first = i + 1;
      if (key == "currline") {
        if (first >= n || !read_count(words[first], f.counts[key]))
          return "currline without its thread";
        ++first;
      }
      // The moves take the rest of the line, so these keywords must come last: a field after them
      // is read as a move and fails the legality test in check_info(). A currline may give its
      // thread and no moves.
      f.moves.assign(words.begin() + static_cast<long>(std::min(first, n)), words.end());
      if (f.moves.empty() && key != "currline") return key + " without moves";
      i = n;
    } else if (key == "string") {
      // check() lets lines with a text after "info string" through before they get here; the bare
      // "info string" still arrives and is reported.
      if (i != 1) return "string after other fields";
      return n == 2 ? "info string without text" : "";
    } else {
      return "unknown token " + key;
    }
  }
  return "";
}

// W D L: per mille, summing to 1000, leaning the way the score does.
std::string wdl_fault(const info_fields& f) {
  const long long w = f.wdl[0], d = f.wdl[1], l = f.wdl[2];
  // The counts come from read_count(), so none is negative and the sum of three 18-digit numbers
  // cannot overflow.
  if (w > PER_MILLE || d > PER_MILLE || l > PER_MILLE || w + d + l != PER_MILLE)
    return "wdl not summing to 1000";
  if (f.mate && f.score > 0 && w != PER_MILLE)
    return "a mate for the side to move not wdl 1000 0 0";
  if (f.mate && f.score < 0 && l != PER_MILLE)
    return "a mate against the side to move not wdl 0 0 1000";
  // Equal wins and losses are allowed with any centipawn score, as rounding to per mille can hide
  // a small lead: 5 centipawns with 100 800 100 passes, with 100 799 101 it does not.
  if (f.score > 0 && w < l) return "a positive score with more losses than wins";
  if (f.score < 0 && w > l) return "a negative score with more wins than losses";
  if (f.score == 0 && w != l) return "a level score with wins and losses unequal";
  return "";
}

}  // namespace

std::string parse_option_line(const std::string& line, option_declaration& option) {
  const std::string head = "option name ";
  // The name is all that stands between the head and " type ", blanks included. In "option name
  // Hash type spin ..." the head is 12 characters, type_at is 16, the name is the 4 between them,
  // and the type starts at 16 + 6.
  const std::size_t type_at = line.find(" type ", head.size());
  if (line.rfind(head, 0) != 0 || type_at == std::string::npos || type_at == head.size())
    return "option line without name and type";
  option = option_declaration{};
  option.name = line.substr(head.size(), type_at - head.size());
  std::vector<std::string> rest = words_of(line.substr(type_at + 6));
  option.type = rest[0];
  rest.erase(rest.begin());
  if (option.type == "button") return rest.empty() ? "" : "button with a value";
  if (option.type == "spin") return read_spin(rest, option);
  if (option.type == "combo") return read_combo(rest, option);
  if (rest.empty() || rest[0] != "default") return option.type + " without default";
  // The default keeps its blanks, as a string option such as a path may contain them.
  option.value = join(rest, 1, rest.size());
  if (option.type == "check")
    return option.value == "true" || option.value == "false" ? ""
                                                             : "check default not true or false";
  if (option.type == "string") return option.value.empty() ? "string with an empty default" : "";
  return "unknown option type " + option.type;
}

// An option neither listed nor set gives an empty text, which option_int() turns into its fallback
// and option_on() into false.
std::string reply_checker::option_value(const std::string& name) const {
  const auto found = options_.find(lower(name));
  return found == options_.end() ? "" : found->second;
}

// Counts only info lines that passed every test, as check_info() adds to it at its end.
int reply_checker::lines_with(const std::string& key) const {
  const auto found = keys_seen_.find(key);
  return found == keys_seen_.end() ? 0 : found->second;
}

int reply_checker::option_int(const std::string& name, int fallback) const {
  long long value = 0;
  return read_signed(option_value(name), value) ? static_cast<int>(value) : fallback;
}

bool reply_checker::option_on(const std::string& name) const {
  const std::string value = lower(option_value(name));
  return value == "true" || value == "yes" || value == "1";
}

// A fault returned here is the session's own, a command that the checker cannot follow or that
// comes at the wrong time; the engine's faults come from check().
std::string reply_checker::command(const std::string& line) {
  const std::vector<std::string> words = words_of(line);
  const std::string& verb = words[0];
  if (verb == "uci") {
    ++uci_pending_;
    id_name_ = id_author_ = false;
    // The new listing is gathered apart, so listing_ keeps the last complete one until uciok.
    listing_in_progress_.clear();
  } else if (verb == "isready") {
    ++ready_pending_;
  } else if (verb == "setoption") {
    const std::size_t value_at = line.find(" value ");
    if (searching_) return "the session sets an option during a search";
    // "setoption name " has 15 characters and " value " has 7, hence the offsets. A command
    // without a value, as for a button, changes nothing here.
    if (line.rfind("setoption name ", 0) == 0 && value_at != std::string::npos)
      options_[lower(line.substr(15, value_at - 15))] = line.substr(value_at + 7);
  } else if (verb == "position") {
    if (searching_) return "the session sends a position during a search";
    // The index where "moves" should stand: 2 after "position startpos", 8 after "position fen"
    // and its six fields.
    std::size_t i = 2;
    std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    if (words.size() >= 8 && words[1] == "fen") {
      fen = join(words, 2, 8);
      i = 8;
    } else if (words.size() < 2 || words[1] != "startpos") {
      return "the session sends a position it cannot follow";
    }
    game_start(position_, fen);
    position_set_ = true;
    if (i < words.size() && words[i] != "moves") return "the session's position has stray words";
    const std::vector<std::string> moves(
        words.begin() + static_cast<long>(std::min(i + 1, words.size())), words.end());
    // The whole list is tried on a copy before any move is played, so a faulty one leaves
    // position_ at its start and not halfway.
    const std::string fault = illegal_in(position_, moves);
    if (!fault.empty()) return "the session's position: " + fault;
    for (const std::string& m : moves) game_play(position_, m);
  } else if (verb == "go") {
    if (searching_) return "the session starts a search during a search";
    if (!position_set_)
      game_start(position_, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The root is a copy: moves of info lines and the bestmove are judged from here.
    root_ = position_;
    root_moves_ = legal_move_count(root_);
    // Such a search may not end by itself; check_bestmove() wants a stop or a ponderhit first,
    // which sets released_.
    held_ = std::find(words.begin(), words.end(), "infinite") != words.end() ||
            std::find(words.begin(), words.end(), "ponder") != words.end();
    released_ = false;
    threads_ = std::clamp(option_int("Threads", 1), 1, MAX_THREADS);
    multipv_ = std::max(option_int("MultiPV", 1), 1);
    show_currline_ = option_on("UCI_ShowCurrLine");
    show_refutations_ = option_on("UCI_ShowRefutations");
    show_wdl_ = option_on("UCI_ShowWDL");
    scored_lines_ = 0;
    best_line_first_.clear();
    current_ = search_record{};
    searching_ = true;
  } else if (verb == "stop" || verb == "ponderhit") {
    if (searching_) released_ = true;
    if (verb == "ponderhit") scored_lines_ = 0;  // a line is owed again before the bestmove
  }
  return "";
}

std::string reply_checker::check(const std::string& line) {
  if (line.empty()) return "an empty line";
  for (const char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a control character";
  // Start-up lines pass only until the first other line; after that the same text is a fault.
  if (!replied_ && is_startup_line(line)) return "";
  replied_ = true;
  // A message's text is the client's to show as it is.
  if (line.rfind("info string ", 0) == 0) return "";
  // This must come before words_of(), which would turn a doubled blank into an empty word.
  if (line.front() == ' ' || line.back() == ' ' || line.find("  ") != std::string::npos)
    return "a blank too many";
  const std::vector<std::string> words = words_of(line);
  if (words[0] == "id" || words[0] == "option" || line == "uciok") return check_listing_line(line);
  if (line == "readyok") {
    // A count and not a flag, since several isready may be waiting for their answers.
    if (ready_pending_ == 0) return "readyok without isready";
    --ready_pending_;
    return "";
  }
  if (words[0] == "bestmove") return check_bestmove(words);
  if (words[0] == "info") return check_info(words);
  return "not a UCI reply";
}

std::string reply_checker::check_listing_line(const std::string& line) {
  if (uci_pending_ == 0) return "a listing line without uci";
  if (line == "uciok") {
    --uci_pending_;
    if (!id_name_ || !id_author_) return "uciok without id name and id author";
    listing_ = listing_in_progress_;
    // Buttons hold no value; the others start from the default they declare, which go reads until
    // a setoption replaces it.
    for (const option_declaration& o : listing_)
      if (o.type != "button") options_[lower(o.name)] = o.value;
    return "";
  }
  if (line.rfind("id name ", 0) == 0 || line.rfind("id author ", 0) == 0) {
    // The fourth character tells "id name" from "id author"; the two may come in either order, but
    // before the first option.
    bool& seen = line[3] == 'n' ? id_name_ : id_author_;
    if (seen || !listing_in_progress_.empty()) return "id twice or after the options";
    seen = true;
    return "";
  }
  if (line.rfind("option ", 0) != 0) return "malformed id line";
  if (!id_name_ || !id_author_) return "option before id name and id author";
  option_declaration option;
  const std::string fault = parse_option_line(line, option);
  if (!fault.empty()) return fault;
  for (const option_declaration& o : listing_in_progress_)
    if (lower(o.name) == lower(option.name)) return "option " + option.name + " listed twice";
  listing_in_progress_.push_back(option);
  return "";
}

std::string reply_checker::check_bestmove(const std::vector<std::string>& words) {
  if (!searching_) return "a bestmove with no search running";
  // The search is closed and its record kept before any test, so a faulty bestmove still ends it
  // and the next go is accepted.
  searching_ = false;
  const bool well_formed = words.size() == 2 || (words.size() == 4 && words[2] == "ponder");
  current_.bestmove = words.size() >= 2 ? words[1] : "";
  current_.ponder = words.size() == 4 ? words[3] : "";
  last_ = current_;
  if (!well_formed) return "bestmove not of the form bestmove M [ponder P]";
  if (held_ && !released_)
    return "bestmove of an infinite or ponder search before stop or ponderhit";
  // The ponder move is the answer to the bestmove, so it has to be legal after it and not at the
  // root.
  std::vector<std::string> line = {current_.bestmove};
  if (!current_.ponder.empty()) line.push_back(current_.ponder);
  const std::string fault = illegal_in(root_, line);
  if (!fault.empty()) return fault;
  if (scored_lines_ == 0) return "bestmove without a scored line since the search (or ponderhit)";
  // The last scored line numbered 1 decides, a lower or upper bound as well as an exact one.
  if (current_.bestmove != best_line_first_)
    return "bestmove is not the first move of the last line, " + best_line_first_;
  return "";
}

std::string reply_checker::check_info(const std::vector<std::string>& words) {
  info_fields f;
  const std::string unread = read_info(words, f);
  if (!unread.empty()) return unread;
  if (f.keys.count("string")) return "";
  if (!searching_) return "search information with no search running";
  const auto has = [&](const char* key) { return f.keys.count(key) != 0; };
  // Reading a missing key enters a 0 for it, so each use is guarded by has().
  const auto count = [&](const char* key) { return f.counts[key]; };
  if (has("depth") && (count("depth") < 1 || count("depth") > DEEPEST_ITERATION))
    return "depth out of range";
  if (has("seldepth") && count("seldepth") > HEIGHT_MAX) return "seldepth out of range";
  if (has("multipv") &&
      (count("multipv") < 1 || count("multipv") > std::min(multipv_, root_moves_)))
    return "multipv beyond the lines asked for";
  if (has("hashfull") && count("hashfull") > PER_MILLE) return "hashfull above 1000";
  // The load is per mille of one thread and adds up over them: 4 threads allow 4000.
  if (has("cpuload") && count("cpuload") > PER_MILLE * threads_) return "cpuload above the threads";
  if (has("score") != has("pv")) return "a score without pv or a pv without score";
  if (has("score") && !has("depth")) return "a score without depth";
  if (has("score")) {
    // The two ranges meet without a gap: 29744 is the last centipawn score, and mates run from 1
    // to 128 moves either way.
    if (!f.mate && (f.score < -CENTIPAWN_LIMIT || f.score > CENTIPAWN_LIMIT))
      return "a centipawn score in the mate range";
    if (f.mate && (f.score == 0 || f.score < -LONGEST_MATE || f.score > LONGEST_MATE))
      return "a mate distance out of range";
    if (show_wdl_ && !f.has_wdl) return "a score without wdl while UCI_ShowWDL is on";
  }
  if (f.has_wdl) {
    if (!show_wdl_) return "wdl while UCI_ShowWDL is off";
    const std::string fault = wdl_fault(f);
    if (!fault.empty()) return fault;
  }
  if (has("currmove")) {
    const std::string fault = illegal_in(root_, {f.currmove});
    if (!fault.empty()) return "currmove: " + fault;
  }
  if (has("currmovenumber") &&
      (count("currmovenumber") < 1 || count("currmovenumber") > root_moves_))
    return "currmovenumber beyond the root moves";
  if (has("currline")) {
    if (!show_currline_) return "currline while UCI_ShowCurrLine is off";
    if (count("currline") < 1 || count("currline") > threads_) return "currline of no thread";
  }
  if (has("refutation") && !show_refutations_) return "refutation while UCI_ShowRefutations is off";
  // Whichever keyword brought the moves, they are played from the root; a line without moves
  // passes.
  const std::string fault = illegal_in(root_, f.moves);
  if (!fault.empty()) return fault;
  // Nothing is recorded before this point, so a faulty line leaves the counts and the search
  // record as they were.
  for (const std::string& key : f.keys) ++keys_seen_[key];
  if (f.has_wdl) ++keys_seen_["wdl"];
  if (has("tbhits")) current_.highest_tbhits = std::max(current_.highest_tbhits, count("tbhits"));
  if (has("score")) {
    // A scored line without multipv counts as the first line.
    const int number = has("multipv") ? static_cast<int>(count("multipv")) : 1;
    current_.highest_multipv = std::max(current_.highest_multipv, number);
    if (number == 1) {
      ++scored_lines_;
      // There is a first move, because a score requires a pv and read_info() refuses an empty one.
      best_line_first_ = f.moves[0];
      current_.last_score_is_mate = f.mate;
      current_.last_score = static_cast<int>(f.score);
    }
  }
  return "";
}

}  // namespace uci_check
