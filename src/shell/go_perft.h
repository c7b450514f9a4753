// "go perft N": the leaf count of the legal move tree below the current position, per root move.
#pragma once

// Prints "move: count" for each legal root move, a blank line and "Nodes searched: N". No search
// runs and no "bestmove" follows. A depth below 1 counts the position itself.
void go_perft(int depth);
