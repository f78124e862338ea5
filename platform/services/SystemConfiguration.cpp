/*
 * Holds one process-wide pointer to the configuration in use, which current() follows, falling
 * back to a built-in simulated one while it is null.
 */
#include "platform/services/SystemConfiguration.h"

#include <atomic>

namespace quillmere::platform {

namespace {
std::atomic<SystemConfiguration*> installedConfiguration{nullptr};
}  // namespace

const SystemConfiguration& SystemConfiguration::current() {
  if (SystemConfiguration* configuration = installedConfiguration.load()) return *configuration;
  // Built on the first call that finds nothing installed; being const, it keeps the default name.
  static const SimSystemConfiguration fallback;
  return fallback;
}

void SystemConfiguration::install(SystemConfiguration* configuration) { installedConfiguration.store(configuration); }

SystemConfiguration* SystemConfiguration::installed() { return installedConfiguration.load(); }

std::optional<std::string> SimSystemConfiguration::computerName() const {
  std::lock_guard lock(mutex_);
  return computerName_;
}

void SimSystemConfiguration::setComputerName(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  computerName_ = std::move(name);
}

// previous_ is read before the install overwrites it, so scopes must end in reverse order: with B
// inside A, B's end reinstates A.
ScopedSystemConfiguration::ScopedSystemConfiguration(SystemConfiguration& configuration) : previous_(SystemConfiguration::installed()) {
  SystemConfiguration::install(&configuration);
}

ScopedSystemConfiguration::~ScopedSystemConfiguration() { SystemConfiguration::install(previous_); }

}  // namespace quillmere::platform
