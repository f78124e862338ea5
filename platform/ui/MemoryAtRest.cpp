#include "platform/ui/MemoryAtRest.h"

#include <malloc.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform::ui {

namespace {

struct Releases {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::function<void()>>> all;
  // Main thread only.
  TimerHandle rest;
  MainLoop* restLoop{nullptr};
};

Releases& releases() {
  static Releases r;
  return r;
}

void registerReset() {
  static const bool registered = SharedStateResets::add("MemoryAtRest", [] {
    Releases& r = releases();
    r.rest.cancel();
    r.rest = {};
    r.restLoop = nullptr;
  });
  (void)registered;
}

}  // namespace

bool MemoryAtRest::add(const std::string& name, std::function<void()> release) {
  Releases& r = releases();
  const std::lock_guard lock(r.mutex);
  for (const auto& [known, _] : r.all)
    if (known == name) return true;
  r.all.emplace_back(name, std::move(release));
  return true;
}

void MemoryAtRest::memoryLetGo() {
  if (!Platform::installed()) return;
  MainLoop* loop = Platform::current().mainLoop;
  if (!loop || !loop->onMainThread()) return;
  registerReset();
  Releases& r = releases();
  if (r.rest && r.restLoop == loop && r.rest.isActive()) {
    r.rest.rescheduleAfter(seconds(kRest));
    return;
  }
  r.restLoop = loop;
  r.rest = loop->after(seconds(kRest), [] { releaseNow(); });
}

void MemoryAtRest::releaseNow() {
  std::vector<std::function<void()>> all;
  {
    Releases& r = releases();
    const std::lock_guard lock(r.mutex);
    for (const auto& [_, release] : r.all) all.push_back(release);
  }
  for (const auto& release : all) release();
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

bool MemoryAtRest::waiting() {
  const Releases& r = releases();
  return r.rest && r.rest.isActive();
}

}  // namespace quillmere::platform::ui
