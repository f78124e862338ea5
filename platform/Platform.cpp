#include "platform/Platform.h"

#include <atomic>
#include <cassert>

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

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(installedPlatform.load()) { Platform::install(&platform); }
ScopedPlatform::~ScopedPlatform() { Platform::install(previous_); }

}  // namespace quillmere::platform
