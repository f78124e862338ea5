/*
 * Keeps one set of values for the whole process, with the callbacks to run when it changes.
 * Callbacks get no arguments, so they read the new values through current(), while applied()
 * merges them into an environment on request.
 */
#include "platform/ui/SystemUISettings.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere::platform::ui {

namespace {

struct Store {
  SystemUISettings::Values values;
  uint64_t nextId{1};
  // Shared pointers let a copied list keep a callback alive even if its entry is erased while it
  // runs.
  std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void()>>>> observers;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

const SystemUISettings::Values& SystemUISettings::current() { return store().values; }

void SystemUISettings::set(Values values) {
  Store& s = store();
  if (s.values == values) return;
  // Stored before the calls below, so that an observer reading current() sees the new values.
  s.values = values;
  // A copy: an observer may come or go while they are told.
  const auto observers = s.observers;
  for (const auto& [id, fn] : observers)
    if (*fn) (*fn)();
}

Subscription SystemUISettings::observe(std::function<void()> onChange) {
  Store& s = store();
  const uint64_t id = s.nextId++;
  s.observers.emplace_back(id, std::make_shared<std::function<void()>>(std::move(onChange)));
  // Captures the id, not a position, because erasing other entries shifts positions.
  return Subscription([id] {
    auto& list = store().observers;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o.first == id; }), list.end());
  });
}

EnvironmentValues SystemUISettings::applied(EnvironmentValues environment, const EnvironmentValues& own) {
  const Values& v = current();
  // Tests `own`, not `environment`: a value already in `environment` is replaced unless `own` has
  // that key.
  if (!own.has(env::colorScheme)) environment = environment.setting(env::colorScheme, v.colorScheme);
  if (!own.has(env::reduceMotion)) environment = environment.setting(env::reduceMotion, v.reduceMotion);
  if (!own.has(env::systemVersion)) environment = environment.setting(env::systemVersion, v.version);
  return environment;
}

}  // namespace quillmere::platform::ui
