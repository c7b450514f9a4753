// The win-rate model behind "UCI_ShowWDL": a search value and the game ply give the expected
// wins, draws and losses per mille for the side to move, fitted on the engine's own self-play
// games by scripts/fit_wdl.py.
#pragma once

inline constexpr int WDL_TEXT_SIZE = 32;

struct wdl_per_mille {
  int win, draw, loss;  // sum 1000
};

// The game ply of the position the next search starts from (0 = White's first move).
void wdl_set_game_ply(int ply);
// Certain for a mate value; otherwise the model's figures for the value at the game ply set.
wdl_per_mille wdl_of_value(int value);
// A result known for certain, for the side to move: won above 0, drawn at 0, lost below.
wdl_per_mille wdl_of_result(int result);
// " wdl W D L" for the value, and for figures.
void wdl_text(int value, char* text, int size);
void wdl_format(const wdl_per_mille& w, char* text, int size);
