// Temporary until the subsystem lands: the headers of the evaluation and search calls the shell
// makes, and declarations of the calls whose subsystem has not landed yet.
#pragma once

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/driver.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/go.h"
