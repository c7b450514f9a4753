// The options a search reads, taken once as it starts and handed to what needs them: nothing in
// the search reads the option table while it runs.
#pragma once

struct search_options {
  int threads;               // "Threads": the CPU-load cap of the statistics
  int multi_pv;              // "MultiPV"
  bool own_book;             // "OwnBook"
  bool show_current_line;    // "UCI_ShowCurrLine"
  bool show_refutations;     // "UCI_ShowRefutations"
  bool analyse_mode;         // "UCI_AnalyseMode"
  bool show_wdl;             // "UCI_ShowWDL"
  bool limit_strength;       // "UCI_LimitStrength"
  int elo;                   // "UCI_Elo"
  int contempt;              // "Contempt Factor"
  bool learning;             // "Learning"
  bool egtb;                 // "EGTB"
  int egtb_depth;            // "EGTB Depth"
  bool syzygy;               // "Syzygy"
  int syzygy_depth;          // "Syzygy Depth"
  bool syzygy_50_move_rule;  // "Syzygy50MoveRule"
};

// The options as they stand now, each spin option within its announced range.
search_options search_options_now();
