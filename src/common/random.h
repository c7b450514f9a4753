// The engine's own pseudo-random sequence (book choices, strength limiting).
#pragma once

void random_seed(unsigned seed);
// An integer in [0, n).
int random_below(int n);
