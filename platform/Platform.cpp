#include "platform/Platform.h"

#include "platform/foundation/SharedStateResets.h"

#include <atomic>
#include <cassert>

#include "platform/foundation/Localizer.h"

namespace quillmere::platform {

namespace {
std::atomic<Platform*> installedPlatform{nullptr};
}

Platform& Platform::current() {
  Platform* p = installedPlatform.load(std::memory_order_acquire);
  assert(p && "no Platform installed");
  return *p;
}

bool Platform::installed() { return installedPlatform.load(std::memory_order_acquire) != nullptr; }

void Platform::install(Platform* platform) { installedPlatform.store(platform, std::memory_order_release); }

const Localizer& Platform::currentLocalizer() {
  static const Localizer fallback;
  Platform* p = installedPlatform.load(std::memory_order_acquire);
  return p && p->localizer ? *p->localizer : fallback;
}

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(installedPlatform.load()) { Platform::install(&platform); }
ScopedPlatform::~ScopedPlatform() {
  // The outermost platform going away ends a program run: the process's shared objects go back to their
  // start while this platform is still there for them to let go of, so the next run finds them fresh.
  if (!previous_) SharedStateResets::resetAll();
  Platform::install(previous_);
}

}  // namespace quillmere::platform
