// DebugCheck: asserts an invariant the code relies on. Every build but the release one checks it (the
// default and sanitizer builds, whatever NDEBUG says); the release build neither evaluates nor checks it.
// A failed check names the condition and its place on standard error and aborts.
//
//   QUILLMERE_DEBUG_CHECK(!firstResponder_ || firstResponder_->window() == this, "first responder outside its window");
#pragma once

#include "quillmere_debug_checks.h"  // generated: QUILLMERE_DEBUG_CHECKS, 1 or 0

namespace quillmere::platform {

[[noreturn]] void debugCheckFailed(const char* condition, const char* message, const char* file, int line);

// Whether this build checks.
inline constexpr bool kDebugChecks = QUILLMERE_DEBUG_CHECKS != 0;

}  // namespace quillmere::platform

#if QUILLMERE_DEBUG_CHECKS
#define QUILLMERE_DEBUG_CHECK(condition, message)                                                         \
  do {                                                                                                    \
    if (!(condition)) ::quillmere::platform::debugCheckFailed(#condition, message, __FILE__, __LINE__); \
  } while (false)
#else
// Still compiled, so that a check's names stay in use and its expression keeps building.
#define QUILLMERE_DEBUG_CHECK(condition, message) \
  do {                                            \
    if (false) (void)(condition);                 \
  } while (false)
#endif
