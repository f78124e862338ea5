/*
 * Brings a finished restore's report to the screen. The engine's callbacks, filled in at the end,
 * lead to the shared progress panel and to the router, which asks the deduplicator, then the
 * policy, and for a runtime surface offers the content to the panel before falling back to a
 * toast. Panel, clock, context and toast are reached through replaceable behaviours, and a missing
 * one is tolerated. The panel must have finished the run before feedback is routed, because its
 * notes flag is read first.
 */
#include "kit/workspaces/WorkspaceApplyFeedbackPresenter.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/services/ScreenUtility.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace {

std::unique_ptr<WorkspaceApplyFeedbackPresenter>& sharedSlot() {
  static std::unique_ptr<WorkspaceApplyFeedbackPresenter> presenter;
  // A static, so the reset is registered once, on the first use of the slot.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceApplyFeedbackPresenter", [] { WorkspaceApplyFeedbackPresenter::resetShared(); });
  return presenter;
}

std::string upper(std::string text) {
  // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

WorkspaceApplyFeedbackPresenter::Behaviours WorkspaceApplyFeedbackPresenter::Behaviours::live() {
  Behaviours b;
  b.context = [] { return WorkspaceApplyFeedbackPolicy::currentContext(); };
  b.showRuntime = [](const RuntimeToastContent& content, const std::optional<std::string>& uuid) {
    presentRuntimeFeedback(content, uuid);
  };
  // Wall time, from the platform's clock when there is one, so a replaced clock also drives the
  // deduplicator's window.
  b.now = [] {
    if (platform::Platform::installed() && platform::Platform::current().clock) return platform::Platform::current().clock->now();
    return platform::WallTime(std::chrono::system_clock::now());
  };
  b.progressPanel = [] { return &WorkspaceApplyProgressPanel::shared(); };
  return b;
}

WorkspaceApplyFeedbackPresenter& WorkspaceApplyFeedbackPresenter::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<WorkspaceApplyFeedbackPresenter>(Behaviours::live());
  return *slot;
}

// The deduplicator's memory goes with the presenter, so a result shown just before can be shown
// again.
void WorkspaceApplyFeedbackPresenter::resetShared() { sharedSlot().reset(); }

// Returns the surface the policy chose, also when the panel took the content or no content could
// be made for the toast.
WorkspaceApplyFeedbackSurface WorkspaceApplyFeedbackPresenter::routeWorkspaceApplyFeedback(const WorkspaceApplyReport& report,
                                                                                          TriggerSource source,
                                                                                          bool notesShownInCapsule) {
  WorkspaceApplyProgressPanel* panel = behaviours_.progressPanel ? behaviours_.progressPanel() : nullptr;
  // Without a clock each call reads the same zero time: the elapsed time stays 0, and an equal
  // automatic result is held back until the key changes or the memory is cleared.
  const platform::WallTime now = behaviours_.now ? behaviours_.now() : platform::WallTime{};
  WorkspaceApplyFeedbackSurface surface = WorkspaceApplyFeedbackSurface::none();
  // Runs before the policy, so an automatic result is remembered even if the policy then chooses
  // no surface for it.
  if (deduplicator_.shouldPresent(report, source.isWorkspaceAutomatic(), now)) {
    const WorkspaceApplyFeedbackPolicy::Context context =
        behaviours_.context ? behaviours_.context() : WorkspaceApplyFeedbackPolicy::Context{};
    surface = WorkspaceApplyFeedbackPolicy::surface(report, source, context, notesShownInCapsule);
  }
  if (surface.kind == WorkspaceApplyFeedbackSurface::Kind::runtime) {
    if (auto content = RuntimeToastContent::workspaceApplyReport(report)) {
      // The panel has first refusal; a toast follows only if there is no panel or it declines, so
      // the result isn't shown twice.
      const bool taken = panel && panel->presentResult(*content, report);
      if (!taken && behaviours_.showRuntime) behaviours_.showRuntime(*content, surface.displayUUID);
    }
  }
  // Called whatever the surface, none included, so the panel learns that routing is over even for
  // a silent result.
  if (panel) panel->feedbackRouted(report);
  return surface;
}

// UUIDs are compared without regard to case, and a screen without a display ID or UUID is passed
// over. An unknown or absent UUID gives the first screen; the result is empty only when there are
// no screens.
std::optional<platform::Screen> WorkspaceApplyFeedbackPresenter::screen(const std::optional<std::string>& displayUUID) {
  const std::vector<platform::Screen> screens = OverlayPlatform::screens();
  if (displayUUID) {
    for (const auto& s : screens) {
      const auto id = ScreenGeometry::displayID(s);
      if (!id) continue;
      const auto uuid = displayUUIDString(*id);
      if (uuid && upper(*uuid) == upper(*displayUUID)) return s;
    }
  }
  if (screens.empty()) return std::nullopt;
  return screens.front();
}

void WorkspaceApplyFeedbackPresenter::presentRuntimeFeedback(const RuntimeToastContent& content,
                                                             const std::optional<std::string>& displayUUID) {
  const std::optional<platform::Screen> wanted = screen(displayUUID);
  RuntimeToastPresenter& toasts = RuntimeToastPresenter::shared();
  // The capsule yields before the suppression test, so it does so even when no toast follows. Both
  // the callback and the capsule it returns may be missing.
  if (RuntimeToastPresenter::ProgressCapsule* capsule = toasts.progressPanel ? toasts.progressPanel() : nullptr) {
    capsule->yieldToOrdinaryFeedback();
  }
  if (RuntimeSurfaces::suppressed()) return;
  // The toast presenter's own road: the preferred screen, its one window, VoiceOver.
  toasts.present(content, RuntimeToastPresenter::presentationScreen(wanted));
}

// The notes flag is taken from the panel before routing, since the policy needs it to keep a clean
// result from being told twice.
WorkspaceApplyFeedbackSurface presentWorkspaceApplyFeedback(const WorkspaceApplyReport& report, TriggerSource source) {
  const bool notes = WorkspaceApplyProgressPanel::shared().takeNotesShownInCapsule();
  return WorkspaceApplyFeedbackPresenter::shared().routeWorkspaceApplyFeedback(report, source, notes);
}

// Overwrites the caller's three callbacks in place, so call it before they are copied or moved
// into an engine. The closures capture nothing and look up the shared panel and presenter at each
// call, so they stay valid after either is reset.
void connectWorkspaceApplyFeedback(
    std::function<void(WorkspaceApplyProgress&)>& progressDidStart,
    std::function<void(WorkspaceApplyProgress&, const WorkspaceApplyReport&, TriggerSource)>& progressDidFinish,
    std::function<WorkspaceApplyFeedbackSurface(const WorkspaceApplyReport&, TriggerSource)>& presentFeedback) {
  progressDidStart = [](WorkspaceApplyProgress& progress) { WorkspaceApplyProgressPanel::shared().begin(progress); };
  progressDidFinish = [](WorkspaceApplyProgress& progress, const WorkspaceApplyReport& report, TriggerSource source) {
    WorkspaceApplyProgressPanel::shared().finish(progress, report, source);
  };
  presentFeedback = [](const WorkspaceApplyReport& report, TriggerSource source) {
    return presentWorkspaceApplyFeedback(report, source);
  };
}

}  // namespace quillmere
