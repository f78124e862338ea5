/*
 * Sends start(), the poll, the accessibility notification and the guide panel's closing through
 * one refresh, which reads the launch state anew and compares it with what the previous refresh
 * left behind. Two remembered values steer it: whether this object showed the window, and whether
 * the setup was last found incomplete. Callbacks and tasks reach the object through a shared cell
 * holding its address, which the destructor nulls, so a late one does nothing. The first refresh
 * also starts the poll, so installing the observers alone does not poll.
 */
#include "kit/permissions/PermissionCoordinator.h"

#include <algorithm>

#include "core/services/Logger.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {
std::unique_ptr<PermissionCoordinator>& sharedSlot() {
  static std::unique_ptr<PermissionCoordinator> slot;
  // Registered once, on the first access to the slot, which may come from hasShared() as well as
  // shared().
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("PermissionCoordinator", [] { PermissionCoordinator::resetShared(); });
  return slot;
}
}  // namespace

// An empty callable or null centre is replaced here, once, and the platform's loop is captured as
// it is now. productAnalytics_ may stay null: analytics() resolves that at each use.
PermissionCoordinator::PermissionCoordinator(PermissionWindowPresenting& presenter, Dependencies dependencies)
    : presenter_(presenter),
      capabilities_(std::move(dependencies.capabilities)),
      launchStateProvider_(dependencies.launchStateProvider ? std::move(dependencies.launchStateProvider)
                                                            : LaunchStateProvider(&PermissionLaunchState::current)),
      pollInterval_(dependencies.pollInterval),
      revocationPollInterval_(dependencies.revocationPollInterval),
      didReadPermissions_(dependencies.didReadPermissions
                              ? std::move(dependencies.didReadPermissions)
                              : std::function<void()>([] { ExecutionAvailabilityController::shared().refresh(); })),
      notificationCenter_(dependencies.notificationCenter ? dependencies.notificationCenter
                                                          : platform::Platform::current().notifications),
      distributedNotificationCenter_(dependencies.distributedNotificationCenter
                                         ? dependencies.distributedNotificationCenter
                                         : platform::Platform::current().distributedNotifications),
      productAnalytics_(dependencies.productAnalytics),
      loop_(platform::Platform::current().mainLoop) {}

// The cell can outlive this object while a callback holds it locked, so its content is nulled
// rather than relying on the weak pointer to expire. This runs before the members, tasks included,
// are destroyed.
PermissionCoordinator::~PermissionCoordinator() {
  *self_ = nullptr;
}

PermissionCoordinator& PermissionCoordinator::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<PermissionCoordinator>(PermissionOnboardingWindow::shared(), Dependencies{});
  return *slot;
}

bool PermissionCoordinator::hasShared() { return static_cast<bool>(sharedSlot()); }

void PermissionCoordinator::resetShared() { sharedSlot().reset(); }

ProductAnalytics& PermissionCoordinator::analytics() const {
  return productAnalytics_ ? *productAnalytics_ : ProductAnalytics::shared();
}

void PermissionCoordinator::start() {
  installAccessibilityChangeObserver();
  installGuidePanelCloseObserver();
  refreshPermissionPresentationIfNeeded();
}

void PermissionCoordinator::installAccessibilityChangeObserver() {
  // An active observer or a missing centre makes this a no-op, so calling it again does not double
  // the refreshes.
  if (accessibilityChangeObserver_.isActive() || !distributedNotificationCenter_) return;
  std::weak_ptr<PermissionCoordinator*> weak = self_;
  accessibilityChangeObserver_ = distributedNotificationCenter_->addObserver(
      accessibilityChangeNotification, [weak](const platform::DistributedNotification&) {
        auto self = weak.lock();
        if (!self || !*self) return;
        PermissionCoordinator& coordinator = **self;
        // Each delivery refreshes once, a quarter second later, when the system has settled the change.
        std::erase_if(coordinator.delayedRefreshes_, [](const platform::ScopedTask& t) { return t.done(); });
        // Finished tasks were pruned just above, so the list holds the pending delays and not one
        // entry per delivery ever received.
        coordinator.delayedRefreshes_.emplace_back(
            platform::spawn(*coordinator.loop_, coordinator.refreshAfterDelay(weak)));
      });
}

void PermissionCoordinator::installGuidePanelCloseObserver() {
  if (guidePanelCloseObserver_.isActive() || !notificationCenter_) return;
  std::weak_ptr<PermissionCoordinator*> weak = self_;
  guidePanelCloseObserver_ =
      notificationCenter_->addObserver(guidePanelDidCloseNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock(); self && *self) (*self)->refreshPermissionPresentationIfNeeded();
      });
}

// The coordinator may be gone after the sleep, so only `weak`, which lives in the coroutine's own
// frame, is touched from then on. A cancelled sleep yields false and skips the refresh.
platform::Task<void> PermissionCoordinator::refreshAfterDelay(std::weak_ptr<PermissionCoordinator*> weak) {
  const bool slept = co_await platform::sleep(accessibilityRefreshDelay, platform::OnCancel::Return);
  if (!slept) co_return;
  if (auto self = weak.lock(); self && *self) (*self)->refreshPermissionPresentationIfNeeded();
}

void PermissionCoordinator::refreshPermissionPresentationIfNeeded() {
  const PermissionLaunchState state = launchStateProvider_(capabilities_);
  windowControlScriptState_.set(state.windowControlScriptState);

  // Without this test, a coordinator that does not watch Accessibility would find it absent from
  // missingRequired and report it as granted.
  const bool checksAccessibility =
      std::find(capabilities_.begin(), capabilities_.end(), PermissionCapability::accessibility) != capabilities_.end();
  if (checksAccessibility) {
    const bool missing = std::find(state.missingRequired.begin(), state.missingRequired.end(),
                                   PermissionCapability::accessibility) != state.missingRequired.end();
    analytics().recordPermissionStatusChange(
        PermissionCapability::accessibility,
        missing ? ProductAnalytics::PermissionStatus::notGranted : ProductAnalytics::PermissionStatus::granted,
        "accessibility_observer");
  }

  const bool incomplete = state.isSetupIncomplete();
  // Must be read before isSetupIncomplete_ is overwritten below. An absent value, before the first
  // refresh, counts as not incomplete.
  const bool wasIncomplete = isSetupIncomplete_.get() == true;
  if (incomplete) {
    // Later incomplete refreshes leave a window the user has closed alone, because the flag stays
    // set until closeWindow().
    if (!hasPresentedPermissionCenter_.get()) {
      presenter_.show();
      hasPresentedPermissionCenter_.set(true);
    } else if (presenter_.isSetAsideForGuide() && !presenter_.isPresenting()) {
      // The guide panel closed without the grant: the set-aside window comes back.
      presenter_.show();
    }
  } else if (hasPresentedPermissionCenter_.get() || (wasIncomplete && presenter_.isPresenting())) {
    // With the flag clear and the previous refresh already complete, this branch is not reached,
    // so a window opened elsewhere after setup stays open through later polls.
    closeWindow();
  }
  isSetupIncomplete_.set(incomplete);
  didReadPermissions_();

  // Started after isSetupIncomplete_ has its first value, so the first wait already has the right
  // length: with the defaults, 1 s if incomplete and 5 s if complete.
  if (!pollingTask_.handle().valid() && loop_) pollingTask_ = platform::spawn(*loop_, poll(self_));
  logOptionalCapabilities(state.missingOptional);
}

void PermissionCoordinator::closeWindow() {
  // The grant check comes before the close, while the guide panel still stands:
  // PermissionFlowController::checkForGrant() ignores calls made without a visible panel.
  if (presenter_.isGuidePanelVisible()) presenter_.checkGuideForGrant();
  presenter_.close("permission_granted");
  // Clearing the flag is what lets a later revocation show the window again.
  hasPresentedPermissionCenter_.set(false);
}

// Logs a set of missing capabilities only when it differs from the last one logged, since the poll
// would otherwise repeat the line on each pass. If the set "a,b" empties and then returns, it is
// logged again, because the empty pass resets the signature.
void PermissionCoordinator::logOptionalCapabilities(const std::vector<PermissionCapability>& missingOptional) {
  if (missingOptional.empty()) {
    lastOptionalCapabilitySignature_.reset();
    return;
  }
  std::string signature;
  for (PermissionCapability capability : missingOptional) {
    if (!signature.empty()) signature += ',';
    signature += capability.rawValue();
  }
  if (signature == lastOptionalCapabilitySignature_) return;
  Logger::log("[PermissionCoordinator] Optional permissions missing: " + signature, LogLevel::info);
  lastOptionalCapabilitySignature_ = std::move(signature);
}

// The interval is chosen anew in each round, so a change of state affects the next wait and not
// the one in progress. The locked pointer is confined to the inner block and is not held across
// the sleep.
platform::Task<void> PermissionCoordinator::poll(std::weak_ptr<PermissionCoordinator*> weak) {
  while (true) {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    platform::Duration interval{};
    {
      auto self = weak.lock();
      if (!self || !*self) co_return;
      interval = (*self)->isSetupIncomplete_.get() == false ? (*self)->revocationPollInterval_ : (*self)->pollInterval_;
    }
    co_await platform::sleep(interval, platform::OnCancel::Return);
    // The sleep returns early on cancellation and its result is ignored, so this check is what
    // prevents one last refresh.
    const bool cancelledWhileWaiting = co_await platform::isCancelled();
    if (cancelledWhileWaiting) co_return;
    if (auto self = weak.lock(); self && *self) (*self)->refreshPermissionPresentationIfNeeded();
  }
}

}  // namespace quillmere
