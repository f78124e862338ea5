#include "platform/ui/BoundedCache.h"

#include "platform/foundation/SharedStateResets.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quillmere::platform::ui {

// The live instances of every name. Made before the first instance and so ended after the last.
struct CacheInstances {
  std::mutex lock;
  std::vector<ResettableCache*> all;

  static CacheInstances& shared() {
    static CacheInstances instances;
    return instances;
  }

  void reset(const std::string& name) {
    std::lock_guard guard(lock);
    const std::thread::id here = std::this_thread::get_id();
    for (ResettableCache* cache : all) {
      if (cache->name_ != name) continue;
      if (cache->owner_ == here && !cache->markedOnly_)
        cache->removeAll();
      else
        cache->resetAsked_.store(true, std::memory_order_release);
    }
  }
};

ResettableCache::ResettableCache(std::string name, std::size_t byteBound)
    : name_(std::move(name)), byteBound_(byteBound), owner_(std::this_thread::get_id()) {
  CacheInstances& instances = CacheInstances::shared();
  {
    std::lock_guard guard(instances.lock);
    instances.all.push_back(this);
  }
  // One reset for the name, registered by its first instance; it finds the instances alive when it runs.
  SharedStateResets::add("cache " + name_, [name = name_] { CacheInstances::shared().reset(name); });
}

ResettableCache::~ResettableCache() {
  CacheInstances& instances = CacheInstances::shared();
  std::lock_guard guard(instances.lock);
  instances.all.erase(std::find(instances.all.begin(), instances.all.end(), this));
}

}  // namespace quillmere::platform::ui
