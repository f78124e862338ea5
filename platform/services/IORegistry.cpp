/*
 * Answers service lookups from an in-memory list, or with a preset error, holding one mutex across
 * lookups and setters alike.
 */
#include "platform/services/IORegistry.h"

namespace quillmere::platform {

Expected<std::vector<IORegistryEntry>, IORegistryError> SimIORegistry::matchingServices(std::string_view className) {
  std::lock_guard lock(mutex_);
  ++lookupCount_;
  // The lookup is counted before this, so failed ones count too. The error hides the entries
  // without removing them; setFailure(nullopt) brings them back. No match is a success with an
  // empty vector.
  if (failure_) return unexpected(*failure_);
  std::vector<IORegistryEntry> matches;
  for (const auto& entry : entries_) {
    if (entry.className == className) matches.push_back(entry);
  }
  return matches;
}

void SimIORegistry::setEntries(std::vector<IORegistryEntry> entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
}

void SimIORegistry::addEntry(IORegistryEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void SimIORegistry::setFailure(std::optional<IORegistryError> error) {
  std::lock_guard lock(mutex_);
  failure_ = error;
}

IORegistryEntry SimIORegistry::forceTouchTrackpad(bool forceSupported) {
  return IORegistryEntry{"AppleMultitouchDevice", {{"ForceSupported", DefaultsValue(forceSupported)}}};
}

}  // namespace quillmere::platform
