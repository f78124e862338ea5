/*
 * Holds the current screen list and replaces it whenever the system reports changed screen
 * parameters. The shared instance is created on demand and can be dropped, after which the next
 * use reads the screens afresh.
 */
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"

#include <memory>

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedStateResets.h"

namespace quillmere {

namespace {
std::unique_ptr<WorkspaceCurrentScreens>& sharedSlot() {
  static std::unique_ptr<WorkspaceCurrentScreens> instance;
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceCurrentScreens", [] { WorkspaceCurrentScreens::resetShared(); });
  return instance;
}
}  // namespace

// A reference from here dangles after resetShared(), so fetch it anew instead of keeping it.
WorkspaceCurrentScreens& WorkspaceCurrentScreens::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<WorkspaceCurrentScreens>();
  return *slot;
}

void WorkspaceCurrentScreens::resetShared() { sharedSlot().reset(); }

// The list is read even without a platform or notification centre; it then simply stays as first
// read.
WorkspaceCurrentScreens::WorkspaceCurrentScreens() : screens_(WorkspaceScreenSnapshot::currentScreens()) {
  if (!platform::Platform::installed()) return;
  auto* center = platform::Platform::current().notifications;
  if (!center) return;
  // The token dies with this object, so the handler never outlives it.
  observer_ = center->addObserver(platform::Screens::kDidChangeScreenParametersNotification,
                                  [this](const platform::Notification&) { screens_.set(WorkspaceScreenSnapshot::currentScreens()); });
}

}  // namespace quillmere
