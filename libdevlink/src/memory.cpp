/*
 * Thin malloc and free wrappers for releasing blocks the library returns.
 */
#include "devlink/memory.h"

#include <cstdlib>

void *DevlinkMalloc(size_t size) { return std::malloc(size); }

void DevlinkFree(void *block) { std::free(block); }
