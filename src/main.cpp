#include "shell/engine.h"

int main() { engine_main(); }
