// DockPreviewService, its session road: hovering a Dock icon moves the session, whose effects list the
// windows, show and hide the panel and keep its deadline and prefetch.
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockPreviewServiceParts.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <unistd.h>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/MotionPreference.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/AppEnvironment.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureExecutor.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/gestures/EventTapThread.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/EventMonitor.h"

namespace quillmere {

using namespace dockpreview;

// ---- Session road -------------------------------------------------------------------------------------

bool DockPreviewService::isPanelUp() const {
  // Switching counts as up because the old application's cards stay while the next one waits;
  // pending does not count. This is the session's view, not the window's: runListing needs it true
  // before it calls show, so it can hold while the panel is not yet on screen.
  const Kind k = session_.phase.kind;
  return k == Kind::visible || k == Kind::switching || k == Kind::closing;
}

// While switching this is the application being left, not the one in `to`. A hidden phase gives
// nullopt, whatever its pid field holds.
std::optional<pid_t> DockPreviewService::phasePID() const {
  if (session_.phase.kind == Kind::hidden) return std::nullopt;
  return session_.phase.pid;
}

// An icon without a process, and this program's own icon, both count as no hover, so moving onto
// one is handled like leaving the Dock.
std::optional<pid_t> DockPreviewService::newPID(const std::optional<DockAppTarget>& target) const {
  if (!target || !target->processIdentifier || *target->processIdentifier == deps_.ownPID) return std::nullopt;
  return target->processIdentifier;
}

Point DockPreviewService::pointer() const { return currentPointerLocation().origin; }

// Without a frame from the Dock the pointer's own rectangle stands in, so a display can still be
// picked and the panel still has something to be placed by.
Rect DockPreviewService::iconFrame(const DockAppTarget& target) const {
  return target.iconFrame ? *target.iconFrame : currentPointerLocation();
}

// Changes the session directly and yields no effects, so the caller must see to the panel itself,
// as hidePanelNow does.
void DockPreviewService::hidePhase() {
  session_.phase = Phase::hidden();
  session_.isPointerInPanel = false;
  session_.isPinned = false;
}

void DockPreviewService::hidePanelNow(bool keepingActions, bool fades) {
  // Read before hidePhase: once the phase is hidden, isPanelUp is false and no hide effect would
  // be made.
  const bool wasUp = isPanelUp();
  hidePhase();
  Effects effects;
  if (wasUp) effects.push_back(DockPreviewSession::Effect::hide(fades));
  // Applied even when the list is empty, since apply also brings the prefetch, the deadline timer
  // and the monitors in line with the hidden phase.
  apply(effects, keepingActions);
}

void DockPreviewService::hoverDidChange(const std::optional<DockAppTarget>& target) {
  if (!isRunning_ || isLentToSwitcher_) return;
  const std::optional<pid_t> pid = newPID(target);
  const bool changed = pid != session_.hoveredPID;
  const bool shownPID = pid && shownTarget_ && shownTarget_->processIdentifier == pid;
  if (changed) {
    // Pictures go on loading when the pointer leaves the Dock or comes back to the application
    // already shown. A move to another application gives false, and stopListing then drops them.
    const bool keep = panel().isVisible() && shownTarget_ && (!pid || shownPID);
    stopListing(keep);
    // Raising the generation makes a preparation begun for the earlier icon out of date.
    if (isPreparingIconGesture_) {
      ++iconGestureGeneration_;
      isPreparingIconGesture_ = false;
    }
    // A hover that only leaves the Dock leaves a running card action alone: the pointer's positions reach
    // the service through the main queue, so the move onto a card can arrive after the click on it, once
    // its select has hidden the panel.
    if (!keep && pid) cancelCardActions();
  }
  // Leaving the Dock does not clear hoveredTarget_. A listing still needs the last target, for its
  // pid check and for the frame the panel is placed by.
  if (pid) {
    hoveredTarget_ = target;
    // Read anew for each hover and set ahead of hoverChanged, so the session has the current delay
    // when it takes the hover.
    session_.showDelay = deps_.showDelay();
  }
  // A copy, because hoverChanged moves the phase in place and the old value is compared below.
  const Phase before = session_.phase;
  apply(session_.hoverChanged(pid, deps_.clock()), false);
  // Covers a quick trip from shown application A to B and back. Going to B cancelled A's pictures
  // and emptied thumbnailTask_, but the panel still shows A's cards, so their pictures are loaded
  // again without a new listing.
  if (changed && shownPID && panel().isVisible() && !thumbnailTask_) {
    if (auto display = DockPreviewDisplay::pick(iconFrame(*target), pointer(), deps_.displayProvider());
        display && deps_.isContentsEnabled() && deps_.isScreenRecordingGranted()) {
      loadThumbnails(shownWindows_, *pid, thumbnailRequests(shownWindows_, *display, DockOrientation::current()), true);
    }
  }
  const Phase& now = session_.phase;
  // The stopwatch starts only on a change of phase into a wait, so repeated hovers within the same
  // wait do not restart it. show reads it for the time since the hover.
  if (!(now == before) && (now.kind == Kind::pending || now.kind == Kind::switching)) {
    hoverStartedAt_ = deps_.clock();
    const pid_t waiting = now.kind == Kind::pending ? now.pid : now.to;
    info("[DockPreviews] dock preview pending pid=" + std::to_string(waiting) + " delay=" + number(session_.showDelay),
         "hoverDidChange(_:)");
  }
}

void DockPreviewService::apply(const Effects& effects, bool keepingActions) {
  for (const auto& effect : effects) {
    if (effect.kind == DockPreviewSession::Effect::Kind::hide) {
      hidePanel(effect.fades, keepingActions);
      continue;
    }
    // Any effect other than hide asks for a listing. Raising the generation before the spawn means
    // an earlier listing that still finishes is turned away by runListing, even if its
    // cancellation comes too late.
    const std::uint64_t generation = ++listingGeneration_;
    listingTask_.cancel();
    // The effect carries just a pid, while the panel also needs the target's icon frame; if the
    // last hovered target is of another process, there is nothing to place it by.
    if (!hoveredTarget_ || hoveredTarget_->processIdentifier != effect.pid || !deps_.loop) continue;
    // Taken out of the member so that updatePrefetch, run after this loop, cannot cancel the read
    // this listing is about to use. From here runListing owns it and either waits for it or
    // cancels it.
    std::optional<Prefetch> taken = std::exchange(prefetch_, std::nullopt);
    listingTask_ = platform::spawn(*deps_.loop, runListing(weak_from_this(), std::move(taken), effect.pid,
                                                           WindowControlBackend::current(), generation, *hoveredTarget_));
  }
  // This upkeep follows every batch, an empty one too, because the session can change phase
  // without an effect. It must come after the loop, when shownTarget_ and the panel have settled.
  updatePrefetch();
  deps_.catalog->prune(pidsInUse(true));
  updateDeadlineTimer();
  updateEventMonitors();
  updatePointerMonitor();
  updateExplicitTargetRegion();
}

std::set<pid_t> DockPreviewService::pidsInUse(bool includeActionPID) const {
  std::set<pid_t> pids;
  if (shownTarget_ && shownTarget_->processIdentifier) pids.insert(*shownTarget_->processIdentifier);
  const Phase& p = session_.phase;
  switch (p.kind) {
    case Kind::pending:
    case Kind::visible:
    case Kind::closing: pids.insert(p.pid); break;
    case Kind::switching:
      pids.insert(p.pid);
      pids.insert(p.to);
      break;
    case Kind::hidden: break;
  }
  // Selecting a card hides the panel before its action runs, so neither the phase nor shownTarget_
  // names that process any more. Counting actionPID_ keeps prune from dropping what the catalog
  // holds for it.
  if (includeActionPID && actionPID_) pids.insert(*actionPID_);
  return pids;
}

void DockPreviewService::updateDeadlineTimer() {
  auto deadline = session_.deadline();
  // With no deadline a timer left running would fire into a phase that did not ask for it.
  if (!deadline || !deps_.loop) {
    deadlineTimer_.cancel();
    deadlineTimer_ = {};
    return;
  }
  // The deadline and the clock are whole nanoseconds carried as seconds: the wait is the nearest whole
  // nanosecond of their difference. Cut to a nanosecond below, the panel would show a nanosecond early, and
  // each showing of it would begin its appear animation at another phase of the frames that draw it.
  const double wait = std::max(0.0, *deadline - deps_.clock());
  // A wait of 0.3 s may come out of the subtraction as 0.29999999999. Rounding gives 300000000 ns,
  // where a plain cast would give 299999999. A deadline already past gives 0 and fires at the next
  // chance.
  const platform::Duration delay{static_cast<platform::Duration::rep>(std::llround(wait * 1e9))};
  // Kept in a member rather than captured by the callback: an active timer is moved with its old
  // callback, which must then read the newest deadline.
  scheduledDeadline_ = *deadline;
  if (deadlineTimer_.isActive()) {
    deadlineTimer_.rescheduleAfter(delay);
    return;
  }
  std::weak_ptr<DockPreviewService> weak = weak_from_this();
  deadlineTimer_ = deps_.loop->after(delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Emptied first, because apply leads back into updateDeadlineTimer, which should then make a
    // new timer instead of moving the one that has just fired.
    self->deadlineTimer_ = {};
    // The timer's clock and the session's may differ by a rounding: the deadline it fired for has passed.
    self->apply(self->session_.timerFired(std::max(self->deps_.clock(), self->scheduledDeadline_)), false);
  });
}

// Reads the windows during the show delay, so the listing may be ready when the delay ends. It
// works from the phase alone and can be called again at any time: the same pid leaves a running
// read as it is, and any other state cancels it.
void DockPreviewService::updatePrefetch() {
  std::optional<pid_t> waiting;
  if (isRunning_ && session_.phase.kind == Kind::pending) waiting = session_.phase.pid;
  if (isRunning_ && session_.phase.kind == Kind::switching) waiting = session_.phase.to;
  if (!waiting) {
    cancelPrefetch();
    return;
  }
  if (prefetch_ && prefetch_->pid == *waiting) return;
  cancelPrefetch();
  if (!hoveredTarget_ || hoveredTarget_->processIdentifier != *waiting || !deps_.loop) return;
  // Shared between the task and the Prefetch record. It stays empty until the task has an answer,
  // which is how runListing tells waiting from done.
  auto result = std::make_shared<std::optional<DockWindowListingResult>>();
  auto task = platform::spawn(*deps_.loop, runPrefetch(weak_from_this(), *waiting, WindowControlBackend::current(),
                                                       *hoveredTarget_, result));
  // The time stored is the start of the read, not its end, so kPrefetchLifetime also counts the
  // time the read takes.
  prefetch_ = Prefetch{*waiting, task, result, deps_.clock()};
}

void DockPreviewService::cancelPrefetch() {
  if (!prefetch_) return;
  // Moved out and the member cleared before anything is cancelled, so whatever the cancellation
  // sets off finds no prefetch. The pid is still needed for the thumbnails' own prefetch.
  Prefetch taken = std::move(*prefetch_);
  prefetch_.reset();
  taken.task.cancel();
  deps_.thumbnails->cancelPrefetch(taken.pid);
}

platform::Task<void> DockPreviewService::runPrefetch(std::weak_ptr<DockPreviewService> weak, pid_t pid,
                                                     WindowControlBackend backend, DockAppTarget target,
                                                     std::shared_ptr<std::optional<DockWindowListingResult>> out) {
  auto self = weak.lock();
  bool cancelled = co_await platform::isCancelled();
  // An answer is written even when giving up, so a listing that waits on this result finds a
  // value.
  if (!self || cancelled) {
    *out = platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
    co_return;
  }
  auto catalog = self->deps_.catalog;
  // The strong reference is let go across the wait, so a slow listing does not keep the service
  // alive; the catalog is held on its own.
  self.reset();
  DockWindowListingResult listing = co_await catalog->windows(pid);
  self = weak.lock();
  cancelled = co_await platform::isCancelled();
  // Everything is checked again after the wait. A listing from another window control backend is
  // not passed on, as its windows belong to that backend.
  if (!self || cancelled || !self->isRunning_ || WindowControlBackend::current() != backend) {
    *out = platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
    co_return;
  }
  // A failed or empty listing skips the pictures but is still handed over below, so runListing
  // learns of it without asking the catalog again.
  if (listing && !listing->windows.empty() && self->deps_.isContentsEnabled() && self->deps_.isScreenRecordingGranted()) {
    if (auto display = DockPreviewDisplay::pick(self->iconFrame(target), self->pointer(), self->deps_.displayProvider())) {
      self->deps_.thumbnails->prefetch(thumbnailRequests(listing->windows, *display, DockOrientation::current()), pid);
    }
  }
  *out = std::move(listing);
}

platform::Task<void> DockPreviewService::runListing(std::weak_ptr<DockPreviewService> weak, std::optional<Prefetch> prefetch,
                                                    pid_t pid, WindowControlBackend backend, std::uint64_t generation,
                                                    DockAppTarget target) {
  auto self = weak.lock();
  if (!self) co_return;
  std::optional<DockWindowListingResult> result;
  // With a read started at 10.0, a listing at 10.4 uses it (0.4 < 1), while one at 11.2 cancels it
  // and asks the catalog afresh.
  const bool usesPrefetch = prefetch && prefetch->pid == pid && self->deps_.clock() - prefetch->readAt < kPrefetchLifetime;
  auto catalog = self->deps_.catalog;
  self.reset();
  if (usesPrefetch) {
    // The prefetch runs as its own task: wait for its result, cancelling it with this task.
    while (!prefetch->result->has_value() && !prefetch->task.done()) {
      const bool cancelled = co_await platform::isCancelled();
      if (cancelled) {
        prefetch->task.cancel();
        co_return;
      }
      // Resumes when the prefetch task ends. Should it end without a result the loop stops as
      // well, and the catalog is asked directly below.
      co_await prefetch->task.completion();
    }
    if (prefetch->result->has_value()) result = **prefetch->result;
  } else {
    if (prefetch) prefetch->task.cancel();
  }
  if (!result) result = co_await catalog->windows(pid);
  self = weak.lock();
  const bool cancelled = co_await platform::isCancelled();
  // The generation is the main test: stopListing and each newer listing raise it, so a late answer
  // cannot replace the panel of a newer hover.
  if (!self || cancelled || !self->isRunning_ || WindowControlBackend::current() != backend ||
      self->listingGeneration_ != generation) {
    co_return;
  }
  if (self->isPreparingIconGesture_ && self->iconPreparationCancelled_ && self->iconPreparationCancelled_->load()) co_return;
  const Phase& phase = self->session_.phase;
  // The delay must have ended for this very process. The pointer may have moved on during the
  // wait, so both phase and hovered target are compared.
  if (!self->isPanelUp() || phase.pid != pid) co_return;
  if (!self->hoveredTarget_ || self->hoveredTarget_->processIdentifier != pid) co_return;
  // Two layers: the optional is filled by now, and this tests the listing inside it. A failure and
  // an empty list end alike, with the panel hidden rather than shown without cards.
  if (!*result) {
    self->hidePanelNow(false);
    co_return;
  }
  if ((*result)->windows.empty()) {
    self->hidePanelNow(false);
    co_return;
  }
  self->show((*result)->windows, target, pid);
}

void DockPreviewService::show(const std::vector<DockPreviewWindow>& windows, const DockAppTarget& target, pid_t pid) {
  // Must be worked out before shownTarget_ is overwritten on the next line.
  const bool sameApplication = shownTarget_ && shownTarget_->processIdentifier == pid;
  shownTarget_ = target;
  shownWindows_ = windows;
  std::optional<DockPreviewImage> icon;
  if (deps_.bundleIdentifier) {
    if (auto bundle = deps_.bundleIdentifier(pid)) icon = DockPreviewImage{{}, {}, *bundle};
  }
  model_->appIcon.set(icon);
  const bool contentsEnabled = deps_.isContentsEnabled();
  const bool captures = contentsEnabled && deps_.isScreenRecordingGranted();
  // Showing the same application again, with its panel still up, keeps the cards' passing state;
  // any other showing starts clean.
  if (!(sameApplication && panel().isVisible())) model_->resetTransientState();
  const Rect icons = iconFrame(target);
  auto display = DockPreviewDisplay::pick(icons, pointer(), deps_.displayProvider());
  // shownTarget_ and shownWindows_ are already set here; hidePanelNow leads to hidePanel, which
  // clears them again.
  if (!display) {
    hidePanelNow(false);
    return;
  }
  const DockOrientation orientation = DockOrientation::current();
  const DockPreviewGrid grid =
      DockPreviewGrid::fitting(static_cast<int>(windows.size()), orientation, display->visibleFrame.size);
  model_->update(windows, grid, captures ? capturePlaces(windows) : std::map<std::uint32_t, DockCardWindowPlace>{});
  std::optional<Rect> label;
  if (deps_.rendersWindows && deps_.dockLabelFrame) label = deps_.dockLabelFrame(orientation, icons);
  panel().show(icons, orientation, display->visibleFrame, label, deps_.reduceMotion());
  updateExplicitTargetRegion();
  const double now = deps_.clock();
  // Set before the pictures are asked for, since their callback measures from it.
  shownAt_ = now;
  std::vector<DockWindowThumbnailProvider::Request> requests;
  if (captures) requests = thumbnailRequests(windows, *display, orientation);
  int cached = 0;
  for (const auto& r : requests) {
    if (deps_.thumbnails->cachedImage(r)) ++cached;
  }
  // A hover at 12.0 and a showing at 12.35 log 350ms. The start is used once, so a showing with no
  // fresh hover behind it logs 0.
  const long long sinceHover = hoverStartedAt_ ? wholeMilliseconds(now - *hoverStartedAt_) : 0;
  hoverStartedAt_.reset();
  info("[DockPreviews] dock preview shown pid=" + std::to_string(pid) + " windows=" + std::to_string(windows.size()) +
           " cachedImages=" + std::to_string(cached) + " sinceHover=" + std::to_string(sinceHover) + "ms",
       "show(_:target:pid:)");
  // Called even when nothing may be captured: it then clears the old pictures and starts a new
  // generation.
  loadThumbnails(windows, pid, requests, captures);
  // Must follow loadThumbnails, which raises the generation and clears the recorded flag; recorded
  // earlier, the refusal would be wiped by that load.
  if (contentsEnabled && !captures) recordContentsUse("refused", "permission_not_usable", thumbnailGeneration_);
}

std::map<std::uint32_t, DockCardWindowPlace> DockPreviewService::capturePlaces(const std::vector<DockPreviewWindow>& windows) const {
  std::vector<std::uint32_t> ids;
  for (const auto& w : windows) {
    // Minimised windows, those of hidden applications and those without a number have no place on
    // screen to ask about. If none remain, cardPlaces is not called.
    if (!w.isMinimized && !w.isAppHidden && w.windowID && *w.windowID != 0) ids.push_back(*w.windowID);
  }
  if (ids.empty()) return {};
  return deps_.cardPlaces(ids);
}

void DockPreviewService::hidePanel(bool fades, bool keepingActions) {
  if (!keepingActions) cancelCardActions();
  // Must run before shownTarget_ is reset, because it cancels the loads by that target's pid.
  stopListing(false);
  closeCheckTask_.cancel();
  cancelCardGesture();
  isPinnedForDockGesture_ = false;
  ++thumbnailGeneration_;
  if (thumbnailTask_) thumbnailTask_->cancel();
  thumbnailTask_.reset();
  shownTarget_.reset();
  shownWindows_.clear();
  deps_.thumbnails->pruneCache();
  panel().hide(fades, deps_.reduceMotion());
}

void DockPreviewService::stopListing(bool keepingThumbnails) {
  // The closed card check compares this generation too, so raising it ends that check along with
  // the listing.
  ++listingGeneration_;
  listingTask_.cancel();
  listingTask_ = {};
  closeCheckTask_.cancel();
  cancelPrefetch();
  if (!keepingThumbnails) {
    ++thumbnailGeneration_;
    if (shownTarget_ && shownTarget_->processIdentifier) deps_.thumbnails->cancelLoads(*shownTarget_->processIdentifier);
    if (thumbnailTask_) thumbnailTask_->cancel();
    thumbnailTask_.reset();
  }
}

void DockPreviewService::updateExplicitTargetRegion() {
  std::optional<Rect> region;
  // Needs the panel's frame as it now stands, so callers run this after the panel has been shown,
  // hidden or laid out again.
  if (isPanelUp() && panel_) region = panel_->containerFrame();
  // The outer optional says whether anything was reported, the inner one whether there was a
  // region. An unchanged region is not reported twice.
  if (reportedExplicitTargetRegion_ && *reportedExplicitTargetRegion_ == region) return;
  // Having no region at the very start is noted without a call, as listeners have seen none yet.
  if (!reportedExplicitTargetRegion_ && !region) {
    reportedExplicitTargetRegion_ = region;
    return;
  }
  reportedExplicitTargetRegion_ = region;
  if (explicitTargetRegionDidChange) explicitTargetRegionDidChange(region);
}

}  // namespace quillmere
