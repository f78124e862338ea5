// PermissionGrantState: the observable list of required permissions that are not granted, so that views
// (the menu-bar icon, the onboarding window, the permissions pane) follow grants without asking the system
// on every redraw. It refreshes itself when the program becomes active and when execution availability
// changes, and on demand. One process-wide instance, shared(). Main thread.
#pragma once

#include <functional>
#include <vector>

#include "core/services/ExecutionAvailability.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

namespace platform {
class NotificationCenter;
}

class PermissionGrantState {
 public:
  using GrantProvider = std::function<bool(PermissionCapability)>;
  static constexpr const char* didBecomeActiveNotification = platform::OwnApplication::didBecomeActiveNotification;

  // Computes the list once, then observes both refresh notifications on `center` for its whole life.
  // No provider: PermissionCapability::isGranted.
  PermissionGrantState(std::vector<PermissionCapability> required, platform::NotificationCenter& center,
                       GrantProvider grantProvider = {});
  PermissionGrantState(const PermissionGrantState&) = delete;
  PermissionGrantState& operator=(const PermissionGrantState&) = delete;

  // Made on first use with PermissionCapability::required() and the installed platform's default centre.
  static PermissionGrantState& shared();
  // Drops the shared instance (the end of a scripted run that shares its process with later ones).
  static void resetShared();

  const std::vector<PermissionCapability>& required() const { return required_; }
  // Inside a tracking scope the read subscribes the reader.
  const std::vector<PermissionCapability>& missingRequired() const { return missingRequired_.get(); }
  const platform::Observable<std::vector<PermissionCapability>>& missingRequiredValue() const { return missingRequired_; }
  // An equal list (same elements, same order) is stored without notifying anybody.
  void setMissingRequired(std::vector<PermissionCapability> missing) { missingRequired_.set(std::move(missing)); }
  void refresh();
  // The provider's answer now, not observed (capabilities outside the required list).
  bool isGrantedNow(PermissionCapability capability) const { return grantProvider_(capability); }

 private:
  std::vector<PermissionCapability> compute() const;

  std::vector<PermissionCapability> required_;
  GrantProvider grantProvider_;
  platform::Observable<std::vector<PermissionCapability>> missingRequired_;
  // Invariant: both observers live as long as the object.
  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<PermissionGrantState*> self_{std::make_shared<PermissionGrantState*>(this)};
};

}  // namespace quillmere
