#include "common/random.h"

namespace {

// The classic 15-bit linear congruential generator: r in 0..32767.
unsigned random_state = 1;

int random_next() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int>((random_state >> 16) & 0x7fff);
}

}  // namespace

void random_seed(unsigned seed) { random_state = seed; }

int random_below(int n) {
  const double r = random_next();
  return static_cast<int>(r * (1.0 / 32768.0) * n);
}
