#include "kit/permissions/PermissionGrantState.h"

#include <memory>

#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {
std::unique_ptr<PermissionGrantState>& sharedSlot() {
  static std::unique_ptr<PermissionGrantState> slot;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("PermissionGrantState", [] { PermissionGrantState::resetShared(); });
  return slot;
}
}  // namespace

PermissionGrantState::PermissionGrantState(std::vector<PermissionCapability> required,
                                           platform::NotificationCenter& center, GrantProvider grantProvider)
    : required_(std::move(required)),
      grantProvider_(grantProvider ? std::move(grantProvider)
                                   : GrantProvider([](PermissionCapability capability) { return capability.isGranted(); })),
      missingRequired_(compute()) {
  std::weak_ptr<PermissionGrantState*> weak = self_;
  auto refreshIfAlive = [weak](const platform::Notification&) {
    if (auto self = weak.lock(); self && *self) (*self)->refresh();
  };
  observers_.push_back(center.addObserver(ExecutionAvailabilityController::didChangeNotification, refreshIfAlive));
  observers_.push_back(center.addObserver(didBecomeActiveNotification, refreshIfAlive));
}

PermissionGrantState& PermissionGrantState::shared() {
  auto& slot = sharedSlot();
  if (!slot)
    slot = std::make_unique<PermissionGrantState>(PermissionCapability::required(),
                                                  *platform::Platform::current().notifications);
  return *slot;
}

void PermissionGrantState::resetShared() { sharedSlot().reset(); }

std::vector<PermissionCapability> PermissionGrantState::compute() const {
  std::vector<PermissionCapability> missing;
  for (PermissionCapability capability : required_)
    if (!grantProvider_(capability)) missing.push_back(capability);
  return missing;
}

void PermissionGrantState::refresh() { missingRequired_.set(compute()); }

}  // namespace quillmere
