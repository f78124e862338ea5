// IORegistry: the device registry's service lookups (IOKit): the services of a class with their registry
// properties, for the multi-touch device's "ForceSupported" and the like. SimIORegistry holds a list of
// services that tests and the simulated desktop set, and can make the lookup fail. Thread-safe.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/Expected.h"

namespace quillmere::platform {

struct IORegistryEntry {
  std::string className;                 // "AppleMultitouchDevice"
  DefaultsValue::Dictionary properties;  // registry properties by key
  friend bool operator==(const IORegistryEntry&, const IORegistryEntry&) = default;
};

enum class IORegistryError {
  noMatchingDictionary,  // no matching dictionary could be made for the class
  lookupFailed,          // the lookup in the main port failed
};

class IORegistry {
 public:
  virtual ~IORegistry() = default;
  // The services of `className`, in registry order.
  virtual Expected<std::vector<IORegistryEntry>, IORegistryError> matchingServices(std::string_view className) = 0;
};

class SimIORegistry final : public IORegistry {
 public:
  Expected<std::vector<IORegistryEntry>, IORegistryError> matchingServices(std::string_view className) override;

  void setEntries(std::vector<IORegistryEntry> entries);
  void addEntry(IORegistryEntry entry);
  // Every lookup fails with `error`; none: lookups succeed.
  void setFailure(std::optional<IORegistryError> error);

  // A trackpad that senses force ("AppleMultitouchDevice" with "ForceSupported" true), as a default
  // simulated machine has.
  static IORegistryEntry forceTouchTrackpad(bool forceSupported = true);

 private:
  mutable std::mutex mutex_;
  std::vector<IORegistryEntry> entries_;  // guarded by mutex_
  std::optional<IORegistryError> failure_;
  int lookupCount_{0};
};

}  // namespace quillmere::platform
