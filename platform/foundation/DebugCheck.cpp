/*
 * Prints a failed check's place, message and condition to standard error, flushes it, then aborts
 * the process.
 */
#include "platform/foundation/DebugCheck.h"

#include <cstdio>
#include <cstdlib>

namespace quillmere::platform {

void debugCheckFailed(const char* condition, const char* message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, message, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace quillmere::platform
