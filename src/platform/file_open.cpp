// What every system shares: the question of each system's path_status_of, asked one way.
#include "platform/file_open.h"

bool file_is_regular(const char* path) { return path_status_of(path).kind == path_kind::regular; }
