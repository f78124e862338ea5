/*
 * Runs one restore offer at a time, from the list of workspaces through the chosen restore to its
 * outcome, and ends it through dismiss. An offer can be hidden and shown again, so offerID_ names
 * the offer and presentationID_ one showing of it; panel callbacks and timers carry these ids and
 * do nothing once they are stale. During a restore, trackProgress must come before
 * presentRestoredSummary or presentResult, which accept only the tracked progress object.
 * isRestoring_ blocks hiding and further choices until the restore fails or the offer ends.
 */
#include "kit/workspaces/WorkspaceDisplayPickerController.h"

#include "kit/workspaces/WorkspaceSharedServices.h"

#include <utility>

#include "core/appearance/AppearanceSettings.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanel.h"
#include "platform/Platform.h"

namespace quillmere {

namespace {

std::shared_ptr<WorkspaceDisplayPickerController>& sharedSlot() {
  static std::shared_ptr<WorkspaceDisplayPickerController> controller;
  return controller;
}

platform::Task<bool> sleepOnLoop(double seconds) {
  // A cancelled sleep returns instead of ending the coroutine, and the timers below take false as
  // the signal to stop without touching the controller.
  const bool slept = co_await platform::sleep(platform::seconds(seconds), platform::OnCancel::Return);
  co_return slept;
}

bool screenIsAttached(const std::optional<platform::Screen>& screen) {
  if (!screen) return false;
  // Screens are compared by display id in the current list, so a screen unplugged since the panel
  // was shown counts as gone.
  for (const platform::Screen& s : OverlayPlatform::screens())
    if (s.displayID == screen->displayID) return true;
  return false;
}

}  // namespace

// ---- Making and sharing ---------------------------------------------------------------------------------

WorkspaceDisplayPickerController::Dependencies WorkspaceDisplayPickerController::Dependencies::live() {
  Dependencies d;
  d.isAvailable = [] {
    const WorkspaceApplyGate gate = WorkspaceApplyGate::live();
    return gate.isFeatureAvailable() && gate.isGloballyEnabled() && gate.isAccessibilityTrusted();
  };
  d.currentTopology = [] { return currentDisplayTopology(); };
  d.currentWorkspaces = [] {
    const ActionRegistry* registry = ActionRegistry::current();
    // Without a registry the list is empty, which makes refreshCandidates end the offer, as no
    // entry can be found again.
    return registry ? registry->catalog().workspaceActions() : std::vector<CatalogAction>{};
  };
  d.sleep = [](double seconds) { return sleepOnLoop(seconds); };
  d.dismissRuntimeToast = [] {
    if (const auto& window = RuntimeToastPresenter::shared().window()) window->dismiss();
  };
  return d;
}

std::shared_ptr<WorkspaceDisplayPickerController> WorkspaceDisplayPickerController::make(Dependencies dependencies) {
  return std::shared_ptr<WorkspaceDisplayPickerController>(new WorkspaceDisplayPickerController(std::move(dependencies)));
}

WorkspaceDisplayPickerController& WorkspaceDisplayPickerController::shared() {
  WorkspaceSharedServices::registerReset();
  auto& slot = sharedSlot();
  if (!slot) slot = make(Dependencies::live());
  return *slot;
}

void WorkspaceDisplayPickerController::installShared(std::shared_ptr<WorkspaceDisplayPickerController> controller) {
  sharedSlot() = std::move(controller);
}

void WorkspaceDisplayPickerController::resetShared() {
  // The slot is emptied before dismiss runs the close callback, so a callback that calls shared()
  // gets a new controller. The local pointer keeps the old one alive until dismiss returns.
  if (auto previous = std::exchange(sharedSlot(), nullptr)) previous->dismiss("reset");
}

WorkspaceDisplayPickerController::WorkspaceDisplayPickerController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
  if (!dependencies_.sleep) dependencies_.sleep = [](double seconds) { return sleepOnLoop(seconds); };
}

// Only the timers are cancelled here. The close callback is not run, so an owner that needs it has
// to dismiss first.
WorkspaceDisplayPickerController::~WorkspaceDisplayPickerController() {
  dismissalTask_.cancel();
  restoredTask_.cancel();
}

platform::MainLoop* WorkspaceDisplayPickerController::loop() const {
  return dependencies_.loop ? dependencies_.loop : OverlayPlatform::mainLoop();
}

// ---- The offer --------------------------------------------------------------------------------------------

void WorkspaceDisplayPickerController::offer(const std::vector<CatalogAction>& candidates, OnChoose onChoose,
                                             std::function<void()> onClose) {
  // The previous offer's close callback runs before anything of the new offer is stored, so the
  // two never mix. An empty candidate list still ends the old offer and closes the new one at
  // once.
  dismiss("replaced");
  if (candidates.empty()) {
    if (onClose) onClose();
    return;
  }
  offerID_ = UUID::random();
  // The displays at this moment are what the offer is for. currentTopology is called without a
  // check and must be set, whereas isAvailable, currentWorkspaces and dismissRuntimeToast may be
  // left empty.
  signature_ = WorkspaceDisplaySignature(dependencies_.currentTopology().displays);
  std::vector<WorkspaceDisplayPickerEntry> list;
  list.reserve(candidates.size());
  for (const CatalogAction& action : candidates) list.emplace_back(action);
  entries_.set(std::move(list));
  onChoose_ = std::move(onChoose);
  onClose_ = std::move(onClose);
  show();
}

bool WorkspaceDisplayPickerController::show() {
  // The refresh may dismiss the offer or drop entries, so the offer id and the list are tested
  // only afterwards. True means that an offer stands, not that a panel is on screen.
  refreshCandidates();
  if (!offerID_ || entries_.peek().empty()) return false;
  if (isRestoring_.peek()) return true;
  // A fresh id for each showing makes callbacks and timers of an earlier showing fail their
  // comparison.
  presentationID_ = UUID::random();
  isHovered_ = false;
  isPresented_.set(true);
  scheduleDismissal();
  // With surfaces suppressed, the state is set and the dismissal timer runs as usual, but no panel
  // is made. That is why panel_ is tested for null throughout.
  if (RuntimeSurfaces::suppressed()) return true;

  if (!panel_) panel_ = WorkspaceDisplayPickerPanel::make();
  const UUID offer = *offerID_;
  const UUID presentation = *presentationID_;
  // Captured weakly because the panel belongs to the controller, and a strong capture held by it
  // could keep both alive.
  std::weak_ptr<WorkspaceDisplayPickerController> weak = weak_from_this();
  panel_->show(
      entries_.peek(),
      [weak, offer, presentation](WorkspaceDisplayPickerEntry entry) {
        if (auto self = weak.lock()) self->panelChose(offer, presentation, entry);
      },
      [weak, offer, presentation] {
        if (auto self = weak.lock()) self->panelLater(offer, presentation);
      },
      [weak, offer, presentation] {
        if (auto self = weak.lock()) self->panelIgnored(offer, presentation);
      },
      [weak, offer, presentation](bool hovered) {
        if (auto self = weak.lock()) self->panelHoverChanged(offer, presentation, hovered);
      });
  return true;
}

void WorkspaceDisplayPickerController::panelChose(const UUID& offer, const UUID& presentation,
                                                  const WorkspaceDisplayPickerEntry& entry) {
  if (offerID_ != offer || presentationID_ != presentation) return;
  if (platform::MainLoop* l = loop()) platform::spawn(*l, chooseFromPanel(weak_from_this(), offer, presentation, entry.id));
}

platform::Task<void> WorkspaceDisplayPickerController::chooseFromPanel(std::weak_ptr<WorkspaceDisplayPickerController> weak,
                                                                       UUID offer, UUID presentation, std::string entryID) {
  auto self = weak.lock();
  // The ids are compared again because the offer may have ended between the click and the moment
  // this task runs.
  if (!self || self->offerID_ != offer || self->presentationID_ != presentation) co_return;
  const bool started = co_await self->choose(std::move(entryID));
  (void)started;
}

void WorkspaceDisplayPickerController::panelLater(const UUID& offer, const UUID& presentation) {
  if (offerID_ != offer || presentationID_ != presentation) return;
  // Later hides this showing but keeps the offer, its entries and its callbacks, so show() can
  // present it again.
  hidePresentation();
}

void WorkspaceDisplayPickerController::panelIgnored(const UUID& offer, const UUID& presentation) {
  if (offerID_ != offer || presentationID_ != presentation) return;
  // Unlike Later, being ignored ends the whole offer. During a restore, or while its outcome is
  // shown, it has no effect.
  if (!isRestoring_.peek()) dismiss("ignored");
}

void WorkspaceDisplayPickerController::panelHoverChanged(const UUID& offer, const UUID& presentation, bool hovered) {
  if (offerID_ != offer || presentationID_ != presentation) return;
  setHovered(hovered);
}

void WorkspaceDisplayPickerController::hidePresentation() {
  // A restore in progress keeps its panel. dismiss therefore clears isRestoring_ before calling
  // this; in the other order the panel would stay up.
  if (isRestoring_.peek()) return;
  cancelDismissal();
  presentationID_.reset();
  isHovered_ = false;
  isPresented_.set(false);
  if (panel_) panel_->hide();
}

void WorkspaceDisplayPickerController::refreshCandidates() {
  if (!offerID_) return;
  const DisplayTopology topology = dependencies_.currentTopology();
  const bool available = !dependencies_.isAvailable || dependencies_.isAvailable();
  // Any change to the signature ends the offer, even when the same displays were only rearranged,
  // because the whole signature is compared.
  if (!available || !signature_ || *signature_ != WorkspaceDisplaySignature(topology.displays)) {
    dismiss("context changed");
    return;
  }
  const std::vector<CatalogAction> workspaces =
      dependencies_.currentWorkspaces ? dependencies_.currentWorkspaces() : std::vector<CatalogAction>{};
  std::vector<WorkspaceDisplayPickerEntry> rebuilt;
  for (const WorkspaceDisplayPickerEntry& entry : entries_.peek())
    if (auto fresh = refreshedEntry(entry, workspaces, topology)) rebuilt.push_back(std::move(*fresh));
  if (rebuilt.empty()) {
    dismiss("candidates no longer available");
    return;
  }
  // An unchanged list returns here, leaving the panel and the running dismissal timer alone.
  if (rebuilt == entries_.peek()) return;
  entries_.set(std::move(rebuilt));
  // The panel received its entries when it was shown, so a changed list needs a new showing, which
  // also restarts the dismissal delay.
  if (isPresented_.peek() && !isRestoring_.peek()) {
    hidePresentation();
    show();
  }
}

std::optional<WorkspaceDisplayPickerEntry> WorkspaceDisplayPickerController::refreshedEntry(
    const WorkspaceDisplayPickerEntry& entry, const std::vector<CatalogAction>& workspaces,
    const DisplayTopology& topology) const {
  for (const CatalogAction& action : workspaces) {
    if (action.id.rawValue() != entry.id) continue;
    const WorkspaceContent* content = action.content.workspace();
    if (!content || content->slots.empty() || !content->displayTopology) return std::nullopt;
    // A workspace whose display-change switch has been turned on since leaves the list, as it now
    // restores by itself on these displays.
    if (!topology.hasSameDisplays(*content->displayTopology) || content->autoApplyOnTopologyMatch) return std::nullopt;
    return WorkspaceDisplayPickerEntry(action);
  }
  return std::nullopt;
}

void WorkspaceDisplayPickerController::dismiss(const std::string& reason) {
  // The test and the reset of offerID_ below let an offer end once only; a repeated or nested call
  // returns here, and the close callback cannot run twice.
  if (!offerID_) return;
  clearOutcome();
  offerID_.reset();
  signature_.reset();
  isRestoring_.set(false);
  trackedProgress_.reset();
  entries_.set({});
  hidePresentation();
  // The close callback is moved out and called last, after the state is cleared, so it may start a
  // new offer without this call wiping it.
  std::function<void()> close = std::exchange(onClose_, nullptr);
  onChoose_ = nullptr;
  Logger::info("[WorkspacePicker] Restore opportunity ended (" + reason + ")");
  if (close) close();
}

// ---- Timers and hover -------------------------------------------------------------------------------------

void WorkspaceDisplayPickerController::scheduleDismissal() {
  cancelDismissal();
  // The countdown runs only while entries can be chosen and the pointer is elsewhere. setHovered
  // and a failed restore come back here to start it afresh.
  if (!isPresented_.peek() || isRestoring_.peek() || isHovered_ || !offerID_ || !presentationID_) return;
  dismissalID_ = UUID::random();
  if (platform::MainLoop* l = loop())
    dismissalTask_ = platform::spawn(
        *l, dismissalTimer(weak_from_this(), dependencies_.dismissalDelay, *offerID_, *presentationID_, *dismissalID_));
}

platform::Task<void> WorkspaceDisplayPickerController::dismissalTimer(std::weak_ptr<WorkspaceDisplayPickerController> weak,
                                                                      double delay, UUID offer, UUID presentation,
                                                                      UUID dismissal) {
  std::function<platform::Task<bool>(double)> sleep;
  // Only the sleep function is copied out, and the strong reference is dropped before the wait, so
  // a pending timer does not keep the controller alive.
  if (auto self = weak.lock()) sleep = self->dependencies_.sleep;
  if (!sleep) co_return;
  const bool slept = co_await sleep(delay);
  if (!slept) co_return;
  auto self = weak.lock();
  // The dismissal id catches a countdown that was cancelled or restarted within the same showing,
  // which the other two ids cannot tell apart.
  if (!self || self->offerID_ != offer || self->presentationID_ != presentation || self->dismissalID_ != dismissal) co_return;
  if (!self->isPresented_.peek() || self->isRestoring_.peek() || self->isHovered_) co_return;
  // Running out of time hides the panel but does not end the offer, so the close callback is not
  // run.
  self->hidePresentation();
}

void WorkspaceDisplayPickerController::cancelDismissal() {
  dismissalID_.reset();
  dismissalTask_.cancel();
  dismissalTask_ = {};
}

void WorkspaceDisplayPickerController::setHovered(bool hovered) {
  if (!isPresented_.peek() || hovered == isHovered_) return;
  // Set before any timer is started, because scheduleDismissal reads it and would refuse to start
  // if it were still true.
  isHovered_ = hovered;
  // A result that can be opened waits while the pointer is over it and gets a new delay on
  // leaving. Summaries and results without a target keep their timer whatever the pointer does.
  if (resultContent_ && resultContent_->openTarget) {
    restoredTask_.cancel();
    restoredTask_ = {};
    if (!hovered) scheduleResultDismissal(Appearance::current().toast.hoverExitDismissDelay);
    return;
  }
  if (hovered)
    cancelDismissal();
  else
    scheduleDismissal();
}

// Hover is not checked here, so callers must not start this for an openable result while the
// pointer is on it.
void WorkspaceDisplayPickerController::scheduleResultDismissal(double seconds) {
  if (!resultContent_ || !offerID_) return;
  restoredTask_.cancel();
  if (platform::MainLoop* l = loop())
    restoredTask_ = platform::spawn(*l, resultTimer(weak_from_this(), seconds, *offerID_, *resultContent_));
}

platform::Task<void> WorkspaceDisplayPickerController::resultTimer(std::weak_ptr<WorkspaceDisplayPickerController> weak,
                                                                   double delay, UUID offer, RuntimeToastContent content) {
  return dismissWhenStillShown(
      weak, delay,
      [offer, content](const WorkspaceDisplayPickerController& c) {
        return c.offerID_ == offer && c.resultContent_ == content;
      },
      "result completed");
}

void WorkspaceDisplayPickerController::clearOutcome() {
  // Summary and result share this one task, so clearing both before storing a new outcome leaves
  // at most one outcome and one timer.
  restoredTask_.cancel();
  restoredTask_ = {};
  restoredSummary_.reset();
  resultContent_.reset();
}

// ---- The restore and its outcome --------------------------------------------------------------------------

platform::Task<bool> WorkspaceDisplayPickerController::choose(std::string entryID) {
  // isRestoring_ is set further down before the first suspension, so a second choice made during
  // the restore is refused here.
  if (isRestoring_.peek()) co_return false;
  // Entries are refreshed before the lookup, so a workspace that was deleted or no longer fits the
  // displays cannot be restored from an old panel. The entry is then copied, because the list may
  // be cleared during the wait.
  refreshCandidates();
  if (!offerID_) co_return false;
  const UUID offer = *offerID_;
  std::optional<WorkspaceDisplayPickerEntry> entry;
  for (const WorkspaceDisplayPickerEntry& e : entries_.peek())
    if (e.id == entryID) {
      entry = e;
      break;
    }
  if (!entry || !onChoose_) co_return false;
  cancelDismissal();
  isRestoring_.set(true);
  if (panel_) panel_->setRestoringID(entry->id);
  // The offer's callback may end the offer (and drop itself) while it runs: call a copy.
  OnChoose restore = onChoose_;
  // Held across the restore: the caller may have dropped its last reference meanwhile.
  std::shared_ptr<WorkspaceDisplayPickerController> keep = shared_from_this();
  const bool started = co_await restore(*entry);
  // The offer was dismissed or replaced during the restore. The state now belongs to someone else
  // or is already cleared, so only the result is passed back.
  if (offerID_ != offer) co_return started;
  trackedProgress_.reset();
  if (!started) {
    // When the restore does not start, the same offer returns to choosing and its countdown begins
    // again.
    isRestoring_.set(false);
    if (panel_) panel_->setRestoringID(std::nullopt);
    scheduleDismissal();
    co_return false;
  }
  // An outcome presented during the restore stays until its own timer or a click ends the offer,
  // and isRestoring_ remains set until then. Without one, the offer ends at once.
  if (!restoredSummary_ && !resultContent_) dismiss("restore completed");
  co_return true;
}

bool WorkspaceDisplayPickerController::trackProgress(const std::shared_ptr<WorkspaceApplyProgress>& progress) {
  // False means the picker is not taking this progress: no restore is running, nothing is
  // presented or the pointer is null.
  if (!isRestoring_.peek() || !isPresented_.peek() || !progress) return false;
  clearOutcome();
  trackedProgress_ = progress;
  if (panel_) panel_->showProgress(progress);
  return true;
}

bool WorkspaceDisplayPickerController::presentRestoredSummary(const WorkspaceRestoredSummary& summary,
                                                              const WorkspaceApplyProgress& progress) {
  // The progress is compared by address, so a summary from another restore is turned away even if
  // its contents are equal. After choose resets the tracked progress, late calls are refused too.
  if (!isRestoring_.peek() || !isPresented_.peek() || trackedProgress_.get() != &progress || !offerID_) return false;
  const UUID offer = *offerID_;
  if (dependencies_.dismissRuntimeToast) dependencies_.dismissRuntimeToast();
  clearOutcome();
  restoredSummary_ = summary;
  if (panel_) panel_->showRestored(summary);
  // A summary with notes gets the toast delay for a message with secondary text; a plain one uses
  // the fixed kSummaryDelay.
  const double delay = summary.hasNotes ? Appearance::current().toast.dismissDelay(true, false) : kSummaryDelay;
  if (platform::MainLoop* l = loop()) restoredTask_ = platform::spawn(*l, summaryTimer(weak_from_this(), delay, offer, summary));
  return true;
}

platform::Task<void> WorkspaceDisplayPickerController::summaryTimer(std::weak_ptr<WorkspaceDisplayPickerController> weak,
                                                                    double delay, UUID offer, WorkspaceRestoredSummary summary) {
  return dismissWhenStillShown(
      weak, delay,
      [offer, summary](const WorkspaceDisplayPickerController& c) {
        return c.offerID_ == offer && c.restoredSummary_ == summary;
      },
      "restore completed");
}

platform::Task<void> WorkspaceDisplayPickerController::dismissWhenStillShown(
    std::weak_ptr<WorkspaceDisplayPickerController> weak, double delay,
    std::function<bool(const WorkspaceDisplayPickerController&)> stillShown, std::string reason) {
  std::function<platform::Task<bool>(double)> sleep;
  if (auto self = weak.lock()) sleep = self->dependencies_.sleep;
  if (!sleep) co_return;
  const bool slept = co_await sleep(delay);
  if (!slept) co_return;
  auto self = weak.lock();
  // The predicate is asked only after the wait and a new lock, so a replaced outcome or a later
  // offer is not dismissed by an old timer.
  if (!self || !stillShown(*self)) co_return;
  self->dismiss(reason);
}

bool WorkspaceDisplayPickerController::presentResult(const RuntimeToastContent& content,
                                                     const WorkspaceApplyProgress& progress) {
  if (!isRestoring_.peek() || !isPresented_.peek() || trackedProgress_.get() != &progress || !offerID_) return false;
  // Tested before any state changes, so when the panel's screen has gone the false return leaves
  // the toast and the current outcome as they were. With surfaces suppressed no panel is required.
  if (!RuntimeSurfaces::suppressed() && (!panel_ || !screenIsAttached(panel_->presentationScreen()))) return false;
  if (dependencies_.dismissRuntimeToast) dependencies_.dismissRuntimeToast();
  clearOutcome();
  resultContent_ = content;
  if (panel_) {
    std::weak_ptr<WorkspaceDisplayPickerController> weak = weak_from_this();
    panel_->showResult(
        content,
        [weak] {
          if (auto self = weak.lock()) self->dismiss("result dismissed");
        },
        [weak, content] {
          if (auto self = weak.lock()) self->activateResult(content);
        });
  }
  const bool clickable = content.openTarget.has_value();
  // The pointer is already over an openable result, so no timer starts here; setHovered starts one
  // when it leaves.
  if (clickable && isHovered_) return true;
  scheduleResultDismissal(Appearance::current().toast.dismissDelay(content.secondaryMessage.has_value(), clickable));
  return true;
}

void WorkspaceDisplayPickerController::activateResult(const RuntimeToastContent& content) {
  // A click for a result that has since been replaced or cleared does nothing.
  if (!resultContent_ || *resultContent_ != content || !content.openTarget) return;
  // Copied before dismiss, which clears the stored result and may release the callback holding
  // `content`. The offer's close callback therefore runs before the target is opened.
  const RuntimeToastContent::OpenTarget target = *content.openTarget;
  dismiss("result opened");
  target.perform();
}

void WorkspaceDisplayPickerController::yieldToOrdinaryFeedback() {
  // Only a finished outcome gives way. An offer still waiting for a choice, or a restore with no
  // outcome yet, stays in place.
  if (restoredSummary_ || resultContent_) dismiss("replaced by ordinary feedback");
}

}  // namespace quillmere
