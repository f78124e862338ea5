/*
 * Keeps a simulated login-item registration as one status number under a mutex; registering and
 * unregistering overwrite it, and setStatus replaces it directly.
 */
#include "platform/services/LoginItems.h"

namespace quillmere::platform {

int SimLoginItems::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

Expected<void, std::string> SimLoginItems::registerMainApp() {
  std::lock_guard lock(mutex_);
  // Counted before the outcome is known, so a refused attempt counts too and leaves status_ alone.
  ++registerCount_;
  if (registerError_) return unexpected(*registerError_);
  // The flag is read only here: set after a register that gave enabled (1), it leaves status() at
  // 1, and the next successful register gives 2.
  status_ = requiresApproval_ ? LoginItemStatusValue::requiresApproval : LoginItemStatusValue::enabled;
  return {};
}

Expected<void, std::string> SimLoginItems::unregisterMainApp() {
  std::lock_guard lock(mutex_);
  ++unregisterCount_;
  if (unregisterError_) return unexpected(*unregisterError_);
  status_ = LoginItemStatusValue::notRegistered;
  return {};
}

void SimLoginItems::openSystemSettingsLoginItems() {
  std::lock_guard lock(mutex_);
  ++openSettingsCount_;
}

void SimLoginItems::setStatus(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void SimLoginItems::setRequiresApproval(bool requiresApproval) {
  std::lock_guard lock(mutex_);
  requiresApproval_ = requiresApproval;
}

int SimLoginItems::registerCount() const {
  std::lock_guard lock(mutex_);
  return registerCount_;
}

int SimLoginItems::openSettingsCount() const {
  std::lock_guard lock(mutex_);
  return openSettingsCount_;
}

}  // namespace quillmere::platform
