/*
 * Answers time, bundle and thread questions from the installed platform, or from the host when
 * there is none. The platform is asked for anew at each call, so the functions keep no state and a
 * platform installed later serves the next read.
 */
#include "kit/analytics/AnalyticsPlatformReads.h"

#include <cassert>
#include <chrono>

#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::analytics_platform {

platform::WallTime now() {
  if (platform::Platform::installed()) {
    // An installed platform can still have no clock; the system clock below then answers as well.
    if (const platform::Clock* clock = platform::Platform::current().clock) return clock->now();
  }
  return std::chrono::system_clock::now();
}

platform::Duration continuous() {
  if (platform::Platform::installed()) {
    if (const platform::Clock* clock = platform::Platform::current().clock) return clock->continuous();
  }
  return platform::SystemClock().continuous();
}

std::string bundleInfoText(std::string_view key) {
  std::optional<platform::DefaultsValue> value;
  if (platform::Platform::installed() && platform::Platform::current().bundle) {
    value = platform::Platform::current().bundle->infoValue(key);
  } else {
    auto info = platform::Bundle::ownInfo();
    if (auto it = info.find(key); it != info.end()) value = it->second;
  }
  // A value of another type, such as a number, ends as "unknown" just like a missing key.
  if (value && value->getString()) return *value->getString();
  return "unknown";
}

std::int64_t unixSeconds(platform::WallTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

void assertMainThread() {
  if (!platform::Platform::installed()) return;
  if (platform::MainLoop* loop = platform::Platform::current().mainLoop) {
    // Under NDEBUG the assert vanishes; the cast below keeps the variable used.
    assert(loop->onMainThread() && "ProductAnalytics is main-thread only");
    (void)loop;
  }
}

}  // namespace quillmere::analytics_platform
