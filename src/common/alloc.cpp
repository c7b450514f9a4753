/*
 * Wraps malloc and free; size zero becomes one byte, so a null result always means failure.
 */
#include "common/alloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/output.h"

void* my_malloc(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
  return memory;
}

void my_free(void* memory) { std::free(memory); }
