/*
 * Plays a match between two engines, starting both anew for each game, and keeps the score from
 * the side of engine 0. run_match lets worker threads draw game indexes from one shared counter.
 * play_game turns an index into an opening and a colour assignment, replays the opening, starts
 * the engines and hands over to play_moves. That loop asks for a verdict before each move, and
 * play_move then gets the move and checks its time and legality. Endings are written into the
 * game_report through end_game, and the worker tallies and prints the report under a mutex.
 */
#include "match.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "fen_check.h"
#include "referee.h"
#include "xboard_engine.h"

namespace {

constexpr double STOP_WAIT = 1.0;  // how long a late engine may take to answer "stop"

const char* side_name(colour side) { return side == WHITE ? "White" : "Black"; }

std::string short_seconds(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2fs", seconds);
  return buffer;
}

// Scores arrive in hundredths of a pawn: -45 at depth 9 after 1.2 s gives "-0.45/9 1.20s", and a
// mate score of -3 starts the note with "-M3". Without a score only the time is written.
std::string move_note(const go_answer& answer) {
  std::string note;
  if (answer.report.has_score) {
    char buffer[32];
    if (answer.report.mate_score) {
      std::snprintf(buffer, sizeof buffer, "%sM%d", answer.report.score < 0 ? "-" : "+",
                    std::abs(answer.report.score));
    } else {
      std::snprintf(buffer, sizeof buffer, "%+.2f", answer.report.score / 100.0);
    }
    note = std::string(buffer) + "/" + std::to_string(answer.report.depth) + " ";
  }
  return note + short_seconds(answer.seconds);
}

// Rounds to whole milliseconds but returns at least 1, so an empty or slightly overdrawn clock is
// still sent as a positive time: 0.0004 s and -0.05 s both become 1.
long long milliseconds(double seconds) {
  long long ms = std::llround(seconds * 1000.0);
  return ms < 1 ? 1 : ms;
}

// Seconds left and moves made by each colour in one game. moves_made leaves out the opening moves.
// left can fall below zero, because play_move accepts a move that oversteps the clock by no more
// than time_margin.
struct clock_state {
  double left[COLOURS] = {0, 0};
  int moves_made[COLOURS] = {0, 0};
};

// Builds the UCI search command. The fixed limits do not look at the clock. In a clock game both
// times are sent whichever side is to move, and `side` matters only for movestogo.
std::string go_line(const time_control& tc, const clock_state& clock, colour side) {
  switch (tc.kind) {
    case limit_kind::move_time:
      return "go movetime " + std::to_string(milliseconds(tc.move_time));
    case limit_kind::nodes:
      return "go nodes " + std::to_string(tc.nodes);
    case limit_kind::depth:
      return "go depth " + std::to_string(tc.depth);
    default:
      break;
  }
  const long long inc = std::llround(tc.increment * 1000.0);
  std::string line = "go wtime " + std::to_string(milliseconds(clock.left[WHITE])) + " btime " +
                     std::to_string(milliseconds(clock.left[BLACK])) + " winc " +
                     std::to_string(inc) + " binc " + std::to_string(inc);
  if (tc.moves > 0) {
    // Moves left in the current period, the coming one included: with 40 moves a period, 0 made
    // gives 40, 39 made gives 1, and 40 made starts again at 40.
    line += " movestogo " + std::to_string(tc.moves - clock.moves_made[side] % tc.moves);
  }
  return line;
}

// Longest wait for the move of `side`.
double move_deadline(const match_settings& s, const clock_state& clock, colour side) {
  switch (s.tc.kind) {
    case limit_kind::clock:
      // An overdrawn clock counts as empty here, so the wait never drops below the margin.
      return std::max(clock.left[side], 0.0) + s.time_margin;
    case limit_kind::move_time:
      return s.tc.move_time + s.time_margin;
    default:
      return s.hang_timeout;
  }
}

// Decides what silence means in play_move: a loss on time for these two limits, a hang for node
// and depth limits.
bool time_limited(const time_control& tc) {
  return tc.kind == limit_kind::clock || tc.kind == limit_kind::move_time;
}

// Leaving out `problem` clears the field, and run_match then prints nothing to its problem stream
// for this game.
void end_game(game_report& report, game_outcome outcome, const std::string& reason, termination end,
              const std::string& problem = "") {
  report.record.outcome = outcome;
  report.record.reason = reason;
  report.record.end = end;
  report.problem = problem;
}

// Chooses the closing call by protocol. A handle whose config is null goes to engine_close; the
// test matters because callers also pass handles of engines that failed to start.
void close_engine(engine_handle& engine, double grace) {
  if (engine.config != nullptr && engine.config->protocol == protocol_kind::xboard) {
    xboard_close(engine, grace);
  } else {
    engine_close(engine, grace);
  }
}

// The engine of `side` failed to start or to get ready: it loses (or nobody plays).
bool open_both(const match_settings& s, const engine_config configs[2],
               engine_handle engines[COLOURS], game_report& report) {
  std::string error;
  bool ok[COLOURS];
  std::string problems[COLOURS];
  // Black is tried even when White has failed, since one missing engine loses the game while two
  // leave it without a result. The opening step and the new-game step each get the full
  // start_timeout.
  for (colour side : {WHITE, BLACK}) {
    const engine_config& config =
        configs[side == WHITE ? report.white_engine : 1 - report.white_engine];
    ok[side] = config.protocol == protocol_kind::xboard
                   ? xboard_open(engines[side], config, s.start_timeout, error) &&
                         xboard_new_game(engines[side], s.tc, report.record.start_fen,
                                         s.start_timeout, error)
                   : engine_open(engines[side], config, s.start_timeout, error) &&
                         engine_new_game(engines[side], s.start_timeout, error);
    // Saved at once, because the other side writes its reason into the same `error` string.
    if (!ok[side]) problems[side] = "engine '" + config.name + "' did not start: " + error;
  }
  if (ok[WHITE] && ok[BLACK]) return true;
  if (!ok[WHITE] && !ok[BLACK]) {
    // tally_add skips an uncounted game, and its ongoing outcome is written as "*" in the PGN.
    report.counted = false;
    end_game(report, game_outcome::ongoing, "Neither engine started", termination::abandoned,
             problems[WHITE] + "; " + problems[BLACK]);
    return false;
  }
  colour failed = ok[WHITE] ? BLACK : WHITE;
  end_game(report, loss_for(failed), std::string(side_name(failed)) + " did not start",
           termination::abandoned, problems[failed]);
  return false;
}

// One move of `side`; false when the game ended on it.
bool play_move(const match_settings& s, engine_handle& engine, colour side, game_position& game,
               clock_state& clock, game_report& report) {
  const std::string who = std::string(side_name(side)) + " (" + engine.config->name + ")";
  // Worked out from the clock as it stood before the search; the clock is charged only after the
  // move has been accepted.
  const double deadline = move_deadline(s, clock, side);
  // Without a clock an xboard engine is told it has the whole hang timeout, so that its own
  // time management does not cut the depth or move-time search short.
  const bool clocked = s.tc.kind == limit_kind::clock;
  const double own = clocked ? clock.left[side] : s.hang_timeout;
  const double other = clocked ? clock.left[1 - side] : s.hang_timeout;
  go_answer answer =
      engine.config->protocol == protocol_kind::xboard
          ? xboard_move(engine, game, own, other, deadline)
          : engine_go(engine, game_uci_position(game), go_line(s.tc, clock, side), deadline);
  // The status is dealt with first: resigning, a closed engine and a timeout each end the game
  // before the answer's time or move is looked at.
  if (answer.status == go_status::resign) {
    end_game(report, loss_for(side), std::string(side_name(side)) + " resigns",
             termination::normal);
    return false;
  }
  if (answer.status == go_status::closed) {
    end_game(report, loss_for(side), std::string(side_name(side)) + "'s engine crashed",
             termination::abandoned, who + " ended (crashed or quit) during its move");
    return false;
  }
  if (answer.status == go_status::timeout) {
    // With a time limit the silent side forfeits in any case. The "stop" test only adds to the
    // message, and it is made for UCI engines alone, so `hung` stays false for xboard.
    if (time_limited(s.tc)) {
      // A late engine answers "stop"; one that does not has hung (the result is the same).
      const bool hung =
          engine.config->protocol == protocol_kind::uci && !engine_answers_stop(engine, STOP_WAIT);
      end_game(report, loss_for(side), std::string(side_name(side)) + " loses on time",
               termination::time_forfeit,
               who + " gave no move within " + short_seconds(deadline) + " and loses on time" +
                   (hung ? "; it did not answer 'stop' either (hang)" : ""));
    } else {
      end_game(report, loss_for(side), std::string(side_name(side)) + " stopped answering",
               termination::abandoned,
               who + " gave no move within " + short_seconds(deadline) + " (hang)");
    }
    return false;
  }
  // A move that did arrive can still be too late: with 0.05 s left and a margin of 0.1 s, 0.12 s
  // is accepted and 0.16 s loses. This comes before the legality check, so a late illegal move is
  // recorded as a time forfeit.
  const bool over_clock =
      s.tc.kind == limit_kind::clock && answer.seconds > clock.left[side] + s.time_margin;
  const bool over_move_time =
      s.tc.kind == limit_kind::move_time && answer.seconds > s.tc.move_time + s.time_margin;
  if (over_clock || over_move_time) {
    end_game(report, loss_for(side), std::string(side_name(side)) + " loses on time",
             termination::time_forfeit,
             who + " used " + short_seconds(answer.seconds) + " and loses on time");
    return false;
  }
  std::string san;
  // On text that matches no legal move, the empty string included, game_play returns false and
  // leaves the game as it was.
  if (!game_play(game, answer.bestmove, &san)) {
    const std::string shown = answer.bestmove.empty() ? "(none)" : answer.bestmove;
    end_game(report, loss_for(side),
             std::string(side_name(side)) + " makes an illegal move: " + shown,
             termination::rules_infraction, who + " played the illegal move " + shown);
    return false;
  }
  // san and notes must grow together, as pgn_text pairs them by index.
  report.record.san.push_back(san);
  report.record.notes.push_back(move_note(answer));
  if (s.tc.kind == limit_kind::clock) {
    // The increment is credited after the move: 0.05 s left, 0.12 s used and no increment leaves
    // -0.07 s. The move is counted before the period test, so with 40 moves a period the base time
    // is added right after moves 40, 80 and so on.
    clock.left[side] += s.tc.increment - answer.seconds;
    ++clock.moves_made[side];
    if (s.tc.moves > 0 && clock.moves_made[side] % s.tc.moves == 0) clock.left[side] += s.tc.base;
  }
  return true;
}

void play_moves(const match_settings& s, engine_handle engines[COLOURS], game_position& game,
                game_report& report) {
  clock_state clock;
  clock.left[WHITE] = clock.left[BLACK] = s.tc.base;
  // Counts only moves made by the engines, so the length of the opening does not use up max_plies.
  for (int plies = 0;; ++plies) {
    // Judging before asking for a move means that an opening which already ends the game needs no
    // engine move, and that a mate on the last allowed ply stays a mate and is not turned into a
    // draw by move limit.
    verdict v = game_verdict(game);
    if (v.outcome != game_outcome::ongoing) {
      end_game(report, v.outcome, v.reason, termination::normal);
      return;
    }
    if (plies >= s.max_plies) {
      end_game(report, game_outcome::draw, "Draw by move limit", termination::adjudication);
      return;
    }
    const colour side = game.b.side_to_move;
    if (!play_move(s, engines[side], side, game, clock, report)) return;
  }
}

}  // namespace

bool opening_is_chess960(const match_settings& s, const opening& start) {
  return s.chess960 || fen_is_chess960(start.fen);
}

game_report play_game(const match_settings& s, int index) {
  game_report report;
  report.white_engine = index % 2;
  // Games come in pairs on one opening with colours swapped: indexes 4 and 5 both use opening 2,
  // with engine 0 as White in the first. The modulo starts the list again when it runs out, and
  // needs at least one opening.
  const opening& start = s.openings[static_cast<std::size_t>(index / 2) % s.openings.size()];
  // A reference, so whatever end_game writes through `report` later lands in this same record.
  game_record& record = report.record;
  record.event = s.event;
  record.date = pgn_date_today();
  record.round = index + 1;
  record.white = s.engines[report.white_engine].name;
  record.black = s.engines[1 - report.white_engine].name;
  record.time_control = time_control_tag(s.tc);
  record.start_fen = start.fen;
  const bool chess960 = opening_is_chess960(s, start);
  record.variant = chess960 ? "Chess960" : "";

  game_position game;
  game_start(game, start.fen, chess960);
  // Opening moves pass the same legality check as engine moves and enter the record with an empty
  // note, which keeps notes in step with san. A bad move returns before any engine has been
  // started, so there is nothing to close.
  for (const std::string& m : start.moves) {
    std::string san;
    if (!game_play(game, m, &san)) {
      report.counted = false;
      end_game(report, game_outcome::ongoing, "Bad opening", termination::abandoned,
               "opening move " + m + " is illegal");
      return report;
    }
    record.san.push_back(san);
    record.notes.push_back("");
  }
  // Copies for this game alone: `s` is shared by the worker threads, and the Chess960 option must
  // not carry over to other games. They stay in scope until the handles, which carry a config
  // pointer, have been closed.
  engine_config configs[2] = {s.engines[0], s.engines[1]};
  if (chess960) {
    for (engine_config& config : configs) {
      if (config.protocol == protocol_kind::uci)
        config.options.emplace_back("UCI_Chess960", "true");
    }
  }
  engine_handle engines[COLOURS];
  if (open_both(s, configs, engines, report)) play_moves(s, engines, game, report);
  // Runs even when open_both failed, so that an engine which did start is stopped when its
  // opponent did not.
  for (engine_handle& e : engines) close_engine(e, s.quit_grace);
  return report;
}

void tally_add(match_tally& tally, const game_report& report) {
  if (!report.counted) return;
  const game_outcome o = report.record.outcome;
  if (o == game_outcome::draw) {
    ++tally.draws;
  } else if (o == game_outcome::white_wins || o == game_outcome::black_wins) {
    const bool engine0_white = report.white_engine == 0;
    const bool white_won = o == game_outcome::white_wins;
    // Engine 0 won when both flags agree. If it had Black (white_engine is 1) and Black won, both
    // are false and wins goes up.
    if (white_won == engine0_white) {
      ++tally.wins;
    } else {
      ++tally.losses;
    }
  }
}

bool probe_engines(const match_settings& s, std::string& error) {
  for (const engine_config& config : s.engines) {
    engine_handle engine;
    std::string why;
    const bool xboard = config.protocol == protocol_kind::xboard;
    // For xboard the time control is checked first, and an unsupported one fails without starting
    // the program.
    bool ok = xboard
                  ? xboard_supports(s.tc, why) && xboard_open(engine, config, s.start_timeout, why)
                  : engine_open(engine, config, s.start_timeout, why);
    // Closed before the result is looked at, so an engine that failed halfway through opening is
    // cleaned up too.
    close_engine(engine, s.quit_grace);
    if (!ok) {
      error = "engine '" + config.name + "' cannot be used: " + why;
      return false;
    }
  }
  return true;
}

std::string summary_text(const match_settings& s, const match_tally& t) {
  const elo_estimate e = estimate_elo(t);
  char buffer[512];
  // The first line gives wins, losses, draws, while the second gives wins, draws, losses. snprintf
  // cuts the text at the buffer size if the engine names are very long.
  std::snprintf(buffer, sizeof buffer,
                "Score of %s vs %s: %d - %d - %d  [%.3f] %d\n"
                "%s: %d wins, %d draws, %d losses\n",
                s.engines[0].name.c_str(), s.engines[1].name.c_str(), t.wins, t.losses, t.draws,
                e.score, tally_games(t), s.engines[0].name.c_str(), t.wins, t.draws, t.losses);
  // Copied out now, because the buffer is used again for the Elo line.
  std::string out = buffer;
  // Three cases: a finite value with a finite margin, a finite value without a bound, and an
  // infinite value, of which only the sign is printed.
  if (std::isfinite(e.elo) && std::isfinite(e.margin)) {
    std::snprintf(buffer, sizeof buffer, "Elo difference: %.1f +/- %.1f, LOS: %.1f %%\n", e.elo,
                  e.margin, e.los * 100);
  } else if (std::isfinite(e.elo)) {
    std::snprintf(buffer, sizeof buffer, "Elo difference: %.1f +/- inf, LOS: %.1f %%\n", e.elo,
                  e.los * 100);
  } else {
    std::snprintf(buffer, sizeof buffer, "Elo difference: %sinf (no error bound), LOS: %.1f %%\n",
                  e.elo > 0 ? "+" : "-", e.los * 100);
  }
  return out + buffer;
}

bool run_match(const match_settings& s, FILE* progress, FILE* problems, match_tally& tally,
               std::string& error) {
  FILE* pgn = nullptr;
  if (!s.pgn_path.empty()) {
    // Append mode keeps games already in the file. Opening it before any game starts means a bad
    // path fails at once and not after the first result.
    pgn = std::fopen(s.pgn_path.c_str(), "a");
    if (pgn == nullptr) {
      error = "cannot open the PGN file '" + s.pgn_path + "' for writing";
      return false;
    }
  }
  // Without a set number, 60 openings give 120 games, enough for each pair of indexes to get its
  // own opening.
  const int games = s.games > 0 ? s.games : static_cast<int>(s.openings.size()) * 2;
  std::atomic<int> next{0};
  std::mutex lock;
  auto worker = [&] {
    // The atomic increment gives each index to exactly one thread, and a thread ends at its first
    // index past the last game.
    for (int index = next++; index < games; index = next++) {
      // Played outside the lock so that games can run side by side. From the guard on, the tally,
      // both streams and the PGN file belong to one thread at a time. Games are written as they
      // finish, so Round numbers in the file can be out of order.
      game_report report = play_game(s, index);
      std::lock_guard<std::mutex> guard(lock);
      tally_add(tally, report);
      if (!report.problem.empty()) {
        std::fprintf(problems, "game %d: %s\n", index + 1, report.problem.c_str());
      }
      const elo_estimate e = estimate_elo(tally);
      std::fprintf(progress,
                   "Finished game %d of %d (%s vs %s): %s {%s}  Score of %s vs %s: %d - %d - %d "
                   "[%.3f] %d\n",
                   index + 1, games, report.record.white.c_str(), report.record.black.c_str(),
                   outcome_text(report.record.outcome), report.record.reason.c_str(),
                   s.engines[0].name.c_str(), s.engines[1].name.c_str(), tally.wins, tally.losses,
                   tally.draws, e.score, tally_games(tally));
      std::fflush(progress);
      if (pgn != nullptr) {
        std::fputs(pgn_text(report.record).c_str(), pgn);
        std::fflush(pgn);
      }
    }
  };
  // Concurrency 8 with 3 games starts 3 threads; a concurrency of zero or less still starts one.
  const int threads = std::max(1, std::min(s.concurrency, games));
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  // Every worker must be done before the file is closed and before the tally is read without the
  // lock.
  for (std::thread& t : pool) t.join();
  if (pgn != nullptr) std::fclose(pgn);
  std::fputs(summary_text(s, tally).c_str(), progress);
  return true;
}
