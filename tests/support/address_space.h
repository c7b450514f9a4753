// The address space of a process (Linux /proc and prlimit), for tests of what the engine does
// when the system refuses to map or allocate.
#pragma once

#include <cstdint>

// Bytes of address space the process (0: this one) holds now; 0 when the system does not tell.
std::uint64_t address_space_in_use(int pid = 0);
// Lets the process (0: this one) hold at most `headroom` bytes more address space than it holds
// now, so that a larger mapping or allocation fails; false when the system refuses the limit.
bool limit_address_space(std::uint64_t headroom, int pid = 0);
