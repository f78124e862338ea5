// The few platform reads the analytics defaults need, each with a fallback for a process without an
// installed platform: the wall date, the continuous clock (which keeps counting while the machine
// sleeps), the bundle's info texts, and the main-thread check.
#pragma once

#include <string>
#include <string_view>

#include "platform/runloop/Clock.h"

namespace quillmere::analytics_platform {

platform::WallTime now();
platform::Duration continuous();
// The info value under `key` when it is a text, else "unknown".
std::string bundleInfoText(std::string_view key);
// Whole seconds since 1970 (fraction dropped towards zero).
std::int64_t unixSeconds(platform::WallTime time);
// The recorder has no lock: in a debug build, calling it off the installed main loop's thread aborts.
void assertMainThread();

}  // namespace quillmere::analytics_platform
