/*
 * Starts and prepares the engine on the first call only, but silences output on every call.
 */
#include "shell/shell_test_setup.h"

#include "common/output.h"
#include "shell/engine.h"

void engine_setup_quiet() {
  static bool done = false;
  if (!done) {
    done = true;
    engine_startup();
    engine_prepare();
  }
  quiet_output = true;
}
