// The engine started and prepared once, as the binary does, with output silenced.
#pragma once

void engine_setup_quiet();
