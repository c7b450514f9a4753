/*
 * Starts the engine's state before a benchmark run, and hands any other start to engine_main.
 */
#include "shell/bench.h"
#include "shell/command_line.h"
#include "shell/engine.h"

int main(int argc, char** argv) {
  int bench_depth = 0;
  if (read_command_line(argc, argv, bench_depth) == start_mode::bench) {
    engine_startup();
    bench_run(bench_depth);
    return 0;
  }
  engine_main();
}
