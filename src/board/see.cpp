#include "board/see.h"
int piece_value[BOARD_SIZE];
