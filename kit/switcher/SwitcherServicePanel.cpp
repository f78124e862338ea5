// SwitcherService, its open panel: closing, the keys, modifiers and pointer it reads, the choice, and the
// actions on the selected item (switch, close, minimise, hide, quit).
#include "kit/switcher/SwitcherService.h"
#include "kit/switcher/SwitcherServiceParts.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/appearance/MotionPreference.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/dock/CardGestureAction.h"
#include "kit/dock/DockGestureBubbleController.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "kit/gestures/GestureStateMachine.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/switcher/SwitcherModel.h"
#include "kit/switcher/SwitcherPanel.h"
#include "kit/windows/QuitAppTarget.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/cg/EventSystem.h"
#include "platform/ax/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere {

using namespace switcherservice;

// ---- Closing ------------------------------------------------------------------------------------------

void SwitcherService::close() {
  // The new generation number makes window actions and hide checks still in flight see that their
  // session is over, so their late results leave the next session alone.
  ++sessionGeneration_;
  phase_ = Phase{};
  session_.reset();
  pendingMoves_ = 0;
  isReleasePending_ = false;
  pendingActions_ = 0;
  sessionActions_ = {};
  focusAtOpen_.reset();
  openingReads_.reset();
  ownActionUntil_.reset();
  gestureEndTimeoutTask_.cancel();
  gestureEndTimeoutTask_ = {};
  heldShortcuts_.clear();
  hoverOrigin_.reset();
  isHoverArmedLatch_ = false;
  display_.reset();
  revealTask_.cancel();
  revealTask_ = {};
  openingTimeoutTask_.cancel();
  openingTimeoutTask_ = {};
  for (auto& task : thumbnailTasks_) task.cancel();
  thumbnailTasks_.clear();
  endCardGestureForClose();
  stopSessionMonitors();
  // The phase was cleared at the top, so if hiding makes the panel resign key, panelDidResignKey
  // finds nothing open and does not close a second time.
  panel().hide(deps_.reduceMotion());
  // This has to follow endCardGestureForClose, which still looks up the target provider through
  // the gesture machine; releasing first would clear that provider and its end notice would not be
  // delivered.
  releaseExplicitTargets();
}

void SwitcherService::endCardGestureForClose() {
  if (!cardGesture_) return;
  // The gesture is moved out and the member cleared before the outside calls, so a callback that
  // comes back into the service sees no gesture in progress.
  CardGesture gesture = std::move(*cardGesture_);
  cardGesture_.reset();
  if (auto* machine = deps_.gestureStateMachine()) {
    if (auto tracked = machine->resetSession()) {
      if (auto provider = machine->explicitTargetProvider.lock()) provider->explicitGestureSessionDidEnd(*tracked);
    }
  }
  if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(gesture.feedbackSession);
}

void SwitcherService::takeExplicitTargets() {
  // The flag pairs each lend with one reclaim: a second take, or a release without a take, does
  // nothing.
  if (holdsExplicitTargets_) return;
  holdsExplicitTargets_ = true;
  if (auto* lender = deps_.lender()) lender->lendExplicitTargets();
  if (auto* machine = deps_.gestureStateMachine()) machine->explicitTargetProvider = weak_from_this();
}

void SwitcherService::releaseExplicitTargets() {
  if (!holdsExplicitTargets_) return;
  holdsExplicitTargets_ = false;
  if (auto* machine = deps_.gestureStateMachine()) {
    // Clears the provider only while it is still this service, so one installed by someone else in
    // the meantime survives.
    if (machine->explicitTargetProvider.lock().get() == this) machine->explicitTargetProvider.reset();
  }
  if (auto* lender = deps_.lender()) lender->reclaimExplicitTargets();
}

// ---- Input --------------------------------------------------------------------------------------------

void SwitcherService::handleKeyDown(std::uint16_t keyCode, std::uint64_t modifiers, bool isRepeat) {
  // While the panel is still opening, Escape is the one key that acts, and it abandons the
  // opening. With no session there is no selection for the other keys to work on.
  if (phase_.kind != PhaseKind::open || !session_) {
    if (keyCode == key::escape && phase_.kind != PhaseKind::idle) close();
    return;
  }
  // Letter actions need exactly the modifiers that hold the panel open. If those are Option,
  // Option+Q quits but Option+Shift+Q does nothing. Auto-repeat is excluded so that a key kept
  // down does not run its action on one item after another.
  const bool held = (modifiers & kShortcutMask) == heldModifiers_ && !isRepeat;
  // The select calls change session_ in place; passing its own values back through setSession is
  // how the new selection gets applied.
  auto moved = [&] { setSession(session_->mode, session_->items, session_->selectedIndex); };
  // Tested before the switch below, so a main key that is also an action letter, such as H, moves
  // the selection instead of hiding the app.
  if (keyCode == key::tab || (mainKeyCode_ && keyCode == *mainKeyCode_)) {
    if (modifiers & platform::HotKeyShortcut::shiftFlag) {
      session_->selectPrevious(isRepeat);
    } else {
      session_->selectNext(isRepeat);
    }
    moved();
    return;
  }
  switch (keyCode) {
    case key::left:
      session_->selectPrevious(isRepeat);
      moved();
      return;
    case key::right:
      session_->selectNext(isRepeat);
      moved();
      return;
    case key::down:
    case key::up:
      // Up and down move by a whole row, so the step depends on the column count of the current
      // layout.
      session_->moveSelection(keyCode == key::down ? 1 : -1, model_->geometry.peek().cells.columns);
      moved();
      return;
    case key::returnKey:
    case key::enter:
      choose();
      return;
    case key::escape:
    case key::period:
      cancel();
      return;
    case key::h:
      if (held) hideSelectedApp();
      return;
    case key::q:
      if (held) quitSelectedApp();
      return;
    case key::w:
      if (held) closeSelectedWindow();
      return;
    case key::m:
      if (held) minimizeSelectedWindow();
      return;
    default:
      return;
  }
}

void SwitcherService::modifiersChanged(std::uint64_t flags) {
  // Release means that all held modifiers are up. With Command+Option held, letting go of Option
  // alone changes nothing. A panel opened without held modifiers is never chosen by a release.
  if (heldModifiers_ == 0 || (flags & heldModifiers_) != 0) return;
  switch (phase_.kind) {
    case PhaseKind::opening:
      // There is no selection to choose yet, so the release is only remembered.
      isReleasedWhileOpening_ = true;
      return;
    case PhaseKind::open:
      if (cardGesture_) {
        isReleasePending_ = true;
        // The modifier timer reports the same release again on every tick, so a running timeout is
        // left alone; restarting it each time would keep pushing its end away.
        if (!gestureEndTimeoutTask_.valid() || gestureEndTimeoutTask_.done()) startGestureEndTimeout();
      } else if (pendingActions_ > 0) {
        // Choosing now would close the session under a running window action; finishWindowAction
        // picks the release up again.
        isReleasePending_ = true;
      } else {
        choose();
      }
      return;
    case PhaseKind::idle:
      return;
  }
}

void SwitcherService::finishPendingRelease() {
  // Both blockers must be gone. With two window actions pending, the first to finish leaves the
  // count at 1 and returns here; the second brings it to 0 and lets the choice go ahead.
  if (cardGesture_ || pendingActions_ > 0) return;
  gestureEndTimeoutTask_.cancel();
  gestureEndTimeoutTask_ = {};
  if (isReleasePending_) {
    // Cleared before choosing, because choose can leave the panel open on another item, and an old
    // release must not then fire again.
    isReleasePending_ = false;
    if (phase_.kind == PhaseKind::open) choose();
  }
}

void SwitcherService::startSessionMonitors() {
  if (!deps_.rendersWindows || !sessionMonitors_.empty()) return;
  // The service owns these monitors and the timer, so their callbacks hold it weakly; a strong
  // reference would form a cycle and keep it alive.
  std::weak_ptr<SwitcherService> weak = weak_from_this();
  if (platform::Platform::installed() && platform::Platform::current().events) {
    auto& events = *platform::Platform::current().events;
    auto flags = [weak](const platform::Event& event) {
      if (auto self = weak.lock()) self->modifiersChanged(event.flags);
    };
    sessionMonitors_.push_back(events.addGlobalMonitor(kFlagsChangedMask, flags));
    sessionMonitors_.push_back(events.addLocalMonitor(kFlagsChangedMask, flags));
    // Mouse presses are watched only globally, so a click on the panel's own items is not treated
    // as a click elsewhere that closes it.
    sessionMonitors_.push_back(events.addGlobalMonitor(kMouseDownMask, [weak](const platform::Event&) {
      auto self = weak.lock();
      if (self && self->phase_.kind != PhaseKind::idle) self->close();
    }));
  }
  if (deps_.loop) {
    // Polling catches a release that no flags event reported, which would otherwise leave the
    // panel open with no key held.
    modifierTimer_ = deps_.loop->every(platform::seconds(kModifierPoll), [weak] {
      auto self = weak.lock();
      if (self && self->phase_.kind != PhaseKind::idle) self->modifiersChanged(self->deps_.currentModifiers());
    });
  }
}

void SwitcherService::stopSessionMonitors() {
  // Emptying the list also lets startSessionMonitors install a new set, since it refuses while any
  // remain.
  sessionMonitors_.clear();
  modifierTimer_.cancel();
  modifierTimer_ = {};
}

void SwitcherService::hoverItem(const SwitcherItem::ID& id) {
  if (!session_ || cardGesture_) return;
  // A panel can appear under a resting pointer. Hovering selects nothing until the pointer has
  // travelled kHoverArmDistance from its origin, so the initial selection is kept; once armed, it
  // stays so until close.
  if (!isHoverArmedLatch_) {
    if (!hoverOrigin_) return;
    const platform::Point p = deps_.pointer();
    if (std::hypot(p.x - hoverOrigin_->x, p.y - hoverOrigin_->y) < kHoverArmDistance) return;
    isHoverArmedLatch_ = true;
  }
  const auto index = indexOf(session_->items, id);
  // An id no longer in the list falls back to the current selection, which the comparison below
  // then treats as no change.
  const std::int64_t target = index ? static_cast<std::int64_t>(*index) : session_->selectedIndex;
  const SwitcherItem* selected = session_->selectedItem();
  const SwitcherItem& candidate = session_->items[static_cast<std::size_t>(clampedIndex(target, session_->items.size()))];
  if (selected && selected->pid == candidate.pid && selected->window.id == candidate.window.id) return;
  setSession(session_->mode, session_->items, target);
}

void SwitcherService::chooseItem(const SwitcherItem::ID& id) {
  if (!session_) return;
  // An unknown id leaves the index as it was, so the current selection is chosen.
  if (auto index = indexOf(session_->items, id)) session_->selectedIndex = static_cast<std::int64_t>(*index);
  choose();
}

void SwitcherService::panelDidResignKey() {
  if (phase_.kind == PhaseKind::idle) return;
  // Minimising, hiding or quitting from the panel can itself take key focus away. Within the grace
  // period the panel takes focus back instead of closing.
  if (ownActionUntil_ && *ownActionUntil_ > deps_.clock()) {
    takeKeyFocusAgain();
    return;
  }
  Logger::info("[Switcher] panel lost key focus; closing");
  close();
}

void SwitcherService::choose() {
  if (!session_ || !session_->selectedItem()) {
    if (phase_.kind != PhaseKind::idle) close();
    return;
  }
  if (deps_.source->isAlive(*session_->selectedItem())) {
    // Copied first because close destroys the session that holds the item.
    SwitcherItem item = *session_->selectedItem();
    close();
    switchTo(item);
    return;
  }
  std::vector<SwitcherItem> items = session_->items;
  std::int64_t index = session_->selectedIndex;
  // Drops dead items from the selection onward until a live one is under the index. With three
  // items and index 2 dead, erasing it leaves two, the index is clamped to 1, and that item is
  // tested next. Dead items elsewhere in the list are not looked for.
  while (!items.empty()) {
    items.erase(items.begin() + index);
    index = clampedIndex(index, items.size());
    if (items.empty() || deps_.source->isAlive(items[static_cast<std::size_t>(index)])) break;
  }
  if (items.empty()) {
    close();
    return;
  }
  // Without held modifiers there is nothing to release, so the panel counts as still held.
  const bool stillHeld = heldModifiers_ == 0 || (deps_.currentModifiers() & heldModifiers_) != 0;
  // If the user can still see the panel and go on choosing, the replacement is only selected;
  // otherwise the switch goes straight to it.
  if (panel().isRevealed() && stillHeld) {
    setSession(session_->mode, std::move(items), index);
    return;
  }
  SwitcherItem replacement = items[static_cast<std::size_t>(index)];
  close();
  switchTo(replacement);
}

void SwitcherService::cancel() {
  // During a card gesture, cancelling ends just the gesture and keeps the panel open.
  if (cardGesture_) {
    if (deps_.gestureSessions) deps_.gestureSessions->cancelActiveSession();
    // Checked again because cancelling the active session may already have ended the gesture
    // through a callback.
    if (cardGesture_) {
      CardGesture gesture = std::move(*cardGesture_);
      cardGesture_.reset();
      if (deps_.gestureFeedback) deps_.gestureFeedback->dismiss(gesture.feedbackSession);
    }
    // If the modifiers were let go during the gesture, the postponed choice happens now, unless a
    // window action is still pending.
    finishPendingRelease();
    return;
  }
  if (phase_.kind != PhaseKind::idle) close();
}

// ---- Switching and item actions -----------------------------------------------------------------------

void SwitcherService::switchTo(const SwitcherItem& item) {
  // An app entry has no window to raise, so activating the app is enough.
  if (item.isAppEntry) {
    deps_.activateApp(item.pid);
    return;
  }
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runSwitch(weak_from_this(), item));
}

std::optional<SwitcherService::SourceCall> SwitcherService::sourceCall(const std::weak_ptr<SwitcherService>& weak) {
  auto self = weak.lock();
  if (!self) return std::nullopt;
  // Callers keep it in a named local, never built inside the co_await: g++ 12 destroys such a temporary
  // twice, and each time releases the service's weak count, which frees its control block early.
  return SourceCall{self->deps_.source, [weak] {
                      // Gives the source a way to ask, during its work, whether the service still
                      // exists and runs, without keeping it alive.
                      auto s = weak.lock();
                      return s && s->isStillRunning();
                    }};
}

// Parameters are taken by value so that they live in the coroutine's frame after the caller has
// returned. No generation is needed, as choose has already closed the session and a failure is
// only logged.
platform::Task<void> SwitcherService::runSwitch(std::weak_ptr<SwitcherService> weak, SwitcherItem item) {
  std::optional<SourceCall> call = sourceCall(weak);
  if (!call) co_return;
  WindowWriteResult result = co_await call->source->perform(DockPreviewCardAction::select, item, std::move(call->stillRunning));
  if (result != WindowWriteResult::success) {
    Logger::info([&] {
      return "[Switcher] switch to pid=" + std::to_string(item.pid) + " window=" + std::to_string(item.window.id) + " ended " +
             std::string(result.name());
    });
  }
}

void SwitcherService::closeSelectedWindow() {
  if (!session_ || !session_->selectedItem()) return;
  const SwitcherItem item = *session_->selectedItem();
  if (item.isAppEntry) return;
  // Counted before the task starts, so a modifier release from here on waits for the result.
  ++pendingActions_;
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runWindowAction(weak_from_this(), item, DockPreviewCardAction::close, sessionGeneration_));
}

void SwitcherService::minimizeSelectedWindow() {
  if (!session_ || !session_->selectedItem()) return;
  const SwitcherItem item = *session_->selectedItem();
  if (item.isAppEntry || item.window.isMinimized) return;
  ownActionUntil_ = deps_.clock() + kOwnActionGrace;
  ++pendingActions_;
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runWindowAction(weak_from_this(), item, DockPreviewCardAction::minimize, sessionGeneration_));
}

platform::Task<void> SwitcherService::runWindowAction(std::weak_ptr<SwitcherService> weak, SwitcherItem item,
                                                    DockPreviewCardAction action, std::uint64_t generation) {
  std::optional<SourceCall> call = sourceCall(weak);
  if (!call) co_return;
  WindowWriteResult result = co_await call->source->perform(action, item, std::move(call->stillRunning));
  // The service is locked again only after the wait, so a slow window action does not prolong its
  // life.
  if (auto self = weak.lock()) self->finishWindowAction(action, item, generation, result);
}

void SwitcherService::finishWindowAction(DockPreviewCardAction action, const SwitcherItem& item,
                                         std::uint64_t generation, WindowWriteResult result) {
  if (result == WindowWriteResult::success && sessionGeneration_ == generation) {
    if (action == DockPreviewCardAction::close) {
      recordClosed(item.id());
    } else if (session_) {
      // The shared stamp rises with each recorded action, which keeps their order within the
      // session.
      sessionActions_.minimized[item.id()] = ++sessionActions_.stamp;
      SwitcherItem minimized = item;
      minimized.window.isMinimized = true;
      session_->updateItem(minimized);
      setSession(session_->mode, session_->items, session_->selectedIndex);
    }
  }
  // Tested a second time because recordClosed may have closed the panel after removing its last
  // item. That changed the generation and zeroed the count, so there is nothing left to settle.
  if (sessionGeneration_ != generation) return;
  pendingActions_ = std::max<std::int64_t>(0, pendingActions_ - 1);
  finishPendingRelease();
}

void SwitcherService::hideSelectedApp() {
  if (!session_ || !session_->selectedItem()) return;
  const std::int32_t pid = session_->selectedItem()->pid;
  ownActionUntil_ = deps_.clock() + kOwnActionGrace;
  deps_.hideApp(pid);
  // Hiding is not counted in pendingActions_, so a modifier release during the check chooses at
  // once.
  if (deps_.loop) actionTask_ = platform::spawn(*deps_.loop, runHideCheck(weak_from_this(), pid, sessionGeneration_));
}

platform::Task<void> SwitcherService::runHideCheck(std::weak_ptr<SwitcherService> weak, std::int32_t pid, std::uint64_t generation) {
  // Hiding may take effect only after a delay, so the state is polled: once immediately, then
  // after each sleep. A kHideCheckWaits of 3 would give four checks and three sleeps.
  for (int waits = 0;; ++waits) {
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    {
      // The strong reference is confined to this block, so it is gone before the sleep and the
      // service can be destroyed meanwhile.
      auto self = weak.lock();
      if (!self || self->sessionGeneration_ != generation || !self->session_) co_return;
      if (self->deps_.isAppHidden(pid)) {
        auto& actions = self->sessionActions_;
        actions.hiddenApps[pid] = ++actions.stamp;
        auto items = self->session_->items;
        // Hiding affects the whole app, so each of its entries is marked, not just the selected
        // one.
        for (auto& item : items) {
          if (item.pid == pid) item.window.isAppHidden = true;
        }
        self->setSession(self->session_->mode, std::move(items), self->session_->selectedIndex);
        co_return;
      }
    }
    if (waits >= kHideCheckWaits) co_return;
    const bool slept = co_await platform::sleep(platform::seconds(kHideCheckInterval));
    if (!slept) co_return;
  }
}

void SwitcherService::quitSelectedApp() {
  if (!session_ || !session_->selectedItem()) return;
  ownActionUntil_ = deps_.clock() + kOwnActionGrace;
  // The list is not changed here; the request goes out and the item stays for now.
  deps_.quitApp(session_->selectedItem()->pid);
}

void SwitcherService::recordClosed(const SwitcherItem::ID& id) {
  if (!session_) return;
  ++sessionActions_.stamp;
  // The id is remembered for the rest of the session as well as removed from the list; close
  // clears the record.
  sessionActions_.closed.insert(id);
  session_->removeItem(id);
  if (!session_->items.empty()) {
    setSession(session_->mode, session_->items, session_->selectedIndex);
  } else if (phase_.kind != PhaseKind::idle) {
    // An empty panel has nothing to select, so closing the last window ends the session.
    close();
  }
}

}  // namespace quillmere
