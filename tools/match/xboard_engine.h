// One engine process driven through the xboard (CECP) protocol, version 2 or 1.
#pragma once

#include <string>

#include "referee.h"
#include "time_control.h"
#include "uci_engine.h"

// Whether the limit can be expressed to an xboard engine (no node limits, whole seconds per move).
bool xboard_supports(const time_control& tc, std::string& error);
// "xboard", "protover 2", the feature exchange (bounded by timeout_seconds; an engine that sends no
// features within two seconds is taken as version 1).
bool xboard_open(engine_handle& engine, const engine_config& config, double timeout_seconds,
                 std::string& error);
// "new", no pondering, thinking output, the time control, force mode and the start position.
bool xboard_new_game(engine_handle& engine, const time_control& tc, const std::string& fen,
                     double timeout_seconds, std::string& error);
// Tells the engine the moves it has not seen, its clocks (centiseconds) and "go"; waits at most
// timeout_seconds for "move", and puts the engine back into force mode.
go_answer xboard_move(engine_handle& engine, const game_position& game, double own_clock,
                      double other_clock, double timeout_seconds);
void xboard_close(engine_handle& engine, double grace_seconds);

// Reads a thinking line "depth score time nodes pv..." into the report.
void parse_thinking_line(const std::string& line, search_report& report);
