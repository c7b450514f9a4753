// What runs when an option changes: one reaction for each row of the option table, in its order,
// and whether it waits for the engine's preparation.
#pragma once

#include "common/options.h"

// An option was given a value (a button given one does nothing).
void option_changed(option_id id);
// A name was given without a value: a button acts, any other option does nothing.
void button_pressed(option_id id);
