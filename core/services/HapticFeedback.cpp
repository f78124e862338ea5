/*
 * Routes haptic ticks and the force-touch question through two replaceable process-wide slots, one
 * holding the performer and one the provider. Both slots fill themselves with a default on first
 * use, and passing an empty value to a setter puts that default back. A tick passes the test-host,
 * place and platform checks in turn before it reaches the system.
 */
#include "core/services/HapticFeedback.h"

#include "core/services/AppEnvironment.h"
#include "platform/Platform.h"
#include "platform/services/Haptics.h"
#include "platform/services/IORegistry.h"

namespace quillmere {

using platform::Platform;

SystemHapticFeedbackPerformer::SystemHapticFeedbackPerformer(std::function<bool(HapticPlace)> isEnabled)
    : SystemHapticFeedbackPerformer(std::move(isEnabled), [] { return TestProcess::isActive(); }) {}

SystemHapticFeedbackPerformer::SystemHapticFeedbackPerformer(std::function<bool(HapticPlace)> isEnabled,
                                                             std::function<bool()> isTestHost)
    : isEnabled(std::move(isEnabled)), isTestHost_(std::move(isTestHost)) {}

void SystemHapticFeedbackPerformer::perform(HapticPlace place) {
  if (isTestHost_ && isTestHost_()) return;
  // An empty predicate counts as disabled for every place.
  if (!isEnabled || !isEnabled(place)) return;
  if (!Platform::installed() || !Platform::current().haptics) return;
  Platform::current().haptics->perform(platform::HapticPattern::alignment, platform::HapticPerformanceTime::defaultTime);
}

namespace {

// A real object that refuses every place, so performer() can dereference the slot without a null
// check.
std::shared_ptr<HapticFeedbackPerforming> silentPerformer() {
  return std::make_shared<SystemHapticFeedbackPerformer>([](HapticPlace) { return false; });
}

std::shared_ptr<HapticFeedbackPerforming>& performerSlot() {
  static std::shared_ptr<HapticFeedbackPerforming> performer = silentPerformer();
  return performer;
}

std::function<bool()>& providerSlot() {
  static std::function<bool()> provider = [] { return ForceTouchCapability::detected(); };
  return provider;
}

}  // namespace

HapticFeedbackPerforming& HapticFeedback::performer() { return *performerSlot(); }

// Replacing the performer drops the slot's ownership of the old one, so a reference kept from
// performer() may dangle afterwards.
void HapticFeedback::setPerformer(std::shared_ptr<HapticFeedbackPerforming> performer) {
  performerSlot() = performer ? std::move(performer) : silentPerformer();
}

bool ForceTouchCapability::probe() {
  // The registry cannot tell: assume force click, so the setting is offered.
  if (!Platform::installed() || !Platform::current().ioRegistry) return true;
  auto services = Platform::current().ioRegistry->matchingServices("AppleMultitouchDevice");
  // A failed lookup answers true, while a successful but empty list falls through to false.
  if (!services) return true;
  for (const auto& service : *services) {
    auto it = service.properties.find("ForceSupported");
    if (it != service.properties.end() && it->second.getBool() == std::optional<bool>(true)) return true;
  }
  return false;
}

bool ForceTouchCapability::detected() {
  // The static's initialisation is thread-safe and runs the probe once, so a trackpad connected
  // later does not change the answer.
  static const bool value = probe();
  return value;
}

bool ForceTouchCapability::isSupported() { return providerSlot()(); }

void ForceTouchCapability::setProvider(std::function<bool()> provider) {
  providerSlot() = provider ? std::move(provider) : [] { return ForceTouchCapability::detected(); };
}

}  // namespace quillmere
