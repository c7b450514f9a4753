#include "shell/engine.h"

#include "shell/options.h"

// Placeholder until the command loop lands.
int engine_main() {
  options_init();
  return 0;
}
