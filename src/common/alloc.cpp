/*
 * Wraps malloc and free, keeping the errno of the last refusal in one shared variable so that its
 * text can be asked for later, whatever errno has become.
 */
#include "common/alloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/output.h"

namespace {

int failure_errno = ENOMEM;  // what a refused allocation sets, should the system not say

}  // namespace

void* my_malloc(std::size_t size) {
  void* memory = allocation_try(size);
  if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", allocation_failure_text());
  return memory;
}

void* allocation_try(std::size_t size) {
  // malloc(0) may return null without having failed; asking for one byte keeps that from counting
  // as a refusal.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) allocation_failure_note();
  return memory;
}

void my_free(void* memory) { std::free(memory); }

const char* allocation_failure_text() { return std::strerror(failure_errno); }

void allocation_failure_note() { failure_errno = errno != 0 ? errno : ENOMEM; }
