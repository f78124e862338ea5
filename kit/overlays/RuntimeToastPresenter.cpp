/*
 * Turns contents and action results into toasts in the one shared window. Ordinary results pass
 * through a decision step and then present(), while undo toasts take their own path and add a
 * countdown; both begin with prepare(), which makes room, picks the screen and creates the window
 * on first use. The window and the countdown refer to each other through weak pointers in their
 * callbacks, so neither keeps the other alive by accident.
 */
#include "kit/overlays/RuntimeToastPresenter.h"

#include <algorithm>

#include "core/appearance/AppearanceSettings.h"
#include "core/services/ScreenUtility.h"
#include "kit/overlays/OverlayServices.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Window.h"

namespace quillmere {

RuntimeToastPresenter& RuntimeToastPresenter::shared() {
  static RuntimeToastPresenter presenter;
  // A function-local static runs its initializer once, so the reset is registered on the first
  // call and not again on later ones.
  static const bool registered = [] {
    platform::SharedStateResets::add("RuntimeToastPresenter", [] { presenter.dropWindow(); });
    return true;
  }();
  (void)registered;
  return presenter;
}

void RuntimeToastPresenter::dropWindow() { window_.reset(); }

RuntimeToastPresenter::FeedbackDecision RuntimeToastPresenter::feedbackDecision(
    const std::optional<RuntimeToastContent>& content, TriggerSource source) {
  // Missing content is tested first, so a show decision guarantees that presentActionResult() can
  // dereference the optional.
  if (!content) return FeedbackDecision::nothingToShow;
  // An action started in a settings pane reports in the pane itself.
  if (source == TriggerSource::settingsPane) return FeedbackDecision::suppressed;
  return FeedbackDecision::show;
}

std::optional<platform::Screen> RuntimeToastPresenter::presentationScreen(
    const std::optional<platform::Screen>& preferring) {
  const std::vector<platform::Screen> screens = OverlayPlatform::screens();
  const std::optional<platform::Screen> main = OverlayPlatform::mainScreen();
  std::vector<std::uint32_t> ids;
  for (const auto& s : screens)
    if (auto id = ScreenGeometry::displayID(s)) ids.push_back(*id);
  auto listed = [&](std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::optional<std::uint32_t> wanted;
  // A preferred screen counts only while its display id is among the attached ones. With displays
  // 1 and 2 attached, 1 being main, a preference for display 7 fails the lookup and the toast goes
  // to display 1.
  if (preferring && ScreenGeometry::displayID(*preferring) && listed(*ScreenGeometry::displayID(*preferring))) {
    wanted = ScreenGeometry::displayID(*preferring);
  } else if (main && ScreenGeometry::displayID(*main)) {
    wanted = ScreenGeometry::displayID(*main);
  } else if (!ids.empty()) {
    wanted = ids.front();
  }
  // The match is returned from the current list rather than from the caller's value, whose
  // geometry may be older.
  for (const auto& s : screens) {
    if (ScreenGeometry::displayID(s) == wanted) return s;
  }
  if (main) return main;
  if (!screens.empty()) return screens.front();
  return std::nullopt;
}

std::optional<platform::Screen> RuntimeToastPresenter::prepare(const std::optional<platform::Screen>& screen) {
  // Room is made before the suppression test, so an installed capsule is asked to give way even
  // when no toast follows.
  if (ProgressCapsule* capsule = progressPanel ? progressPanel() : nullptr) capsule->yieldToOrdinaryFeedback();
  if (RuntimeSurfaces::suppressed()) return std::nullopt;
  auto target = presentationScreen(screen);
  if (!target) return std::nullopt;
  // Reached only with a target screen in hand, so a returned screen also tells the callers that
  // window_ is set.
  if (!window_) window_ = RuntimeToastWindow::make();
  return target;
}

std::optional<UUID> RuntimeToastPresenter::present(const RuntimeToastContent& content,
                                                   std::optional<platform::Screen> screen) {
  auto target = prepare(screen);
  if (!target) return std::nullopt;
  const UUID id = window_->present(content, *target, platform::ui::kFloatingWindowLevel);
  platform::ui::postAccessibilityAnnouncement(content.accessibilityLabel());
  return id;
}

bool RuntimeToastPresenter::presentActionResult(const std::optional<RuntimeToastContent>& content,
                                                std::optional<platform::Screen> screen, TriggerSource source) {
  if (feedbackDecision(content, source) != FeedbackDecision::show) return false;
  return present(*content, std::move(screen)).has_value();
}

bool RuntimeToastPresenter::presentFeedback(const ActionResult& result, TriggerSource source) {
  // Both cases count as handled and return true without presenting anything here, which keeps a
  // second toast from following the first.
  if (result.outcome == ActionResult::Outcome::refusedOwnWindow || result.toastAlreadyShown) return true;
  std::optional<platform::Screen> screen;
  // Without an updated frame the screen stays empty, and presentationScreen() falls back to the
  // main one.
  if (result.updatedFrame) screen = ScreenUtility::screen(*result.updatedFrame);
  return presentActionResult(RuntimeToastContent::fromWindowActionResult(result), screen, source);
}

std::optional<UUID> RuntimeToastPresenter::presentUndoToast(const std::string& title,
                                                            std::optional<platform::Screen> screen, int level,
                                                            std::function<void()> undo) {
  auto target = prepare(screen);
  if (!target) return std::nullopt;
  const AppearanceSettings appearance = Appearance::current();
  auto countdown = RuntimeUndoCountdown::make(appearance.toast.undoCountdownDuration, std::move(undo));
  std::weak_ptr<RuntimeToastWindow> weakWindow = window_;
  // The countdown stores onExpire itself, so capturing it strongly there would form a cycle that
  // never frees it.
  std::weak_ptr<RuntimeUndoCountdown> weakCountdown = countdown;
  countdown->onExpire = [weakWindow, weakCountdown] {
    auto w = weakWindow.lock();
    auto c = weakCountdown.lock();
    // The identity check keeps a late expiry of a replaced countdown from dismissing the toast
    // that took its place.
    if (w && c && w->undoCountdown == c) w->dismiss();
  };
  auto perform = [weakWindow, weakCountdown] {
    auto w = weakWindow.lock();
    auto c = weakCountdown.lock();
    if (!w || !c || w->undoCountdown != c || c->isFinished()) return;
    // The action is copied out before finish() and dismiss(), and runs last, so an undo that
    // presents its own toast is not dismissed along with this one. A second press finds the
    // countdown finished and returns early.
    auto action = c->undo;
    c->finish();
    if (!action) return;
    w->dismiss();
    action();
  };
  // Any road away from the screen, a newer toast included, ends the countdown and so the undo.
  auto onDismiss = [countdown] { countdown->finish(); };
  const UUID id = window_->present(RuntimeToastContent(RuntimeToastContent::Kind::info, title), *target, level,
                                   onDismiss, RuntimeToastWindow::Undo{countdown, perform});
  // Set after present(), because present() clears undoCountdown while it resets the previous
  // presentation.
  window_->undoCountdown = countdown;
  if (countdown->phase().kind == RuntimeUndoCountdown::Phase::Kind::paused) countdown->resume();
  const double e = runtimeSurfaceShadowExtent(appearance);
  // The window frame includes the shadow margin, which must not count as hovering: with an extent
  // of 20, a 300 by 80 frame leaves a 260 by 40 capsule. The test covers a pointer that is already
  // resting there when the toast appears.
  const platform::Rect capsule = window_->window().frame().insetBy(e, e);
  if (capsule.contains(OverlayPlatform::mouseLocation())) {
    countdown->pointerInside = true;
    countdown->updatePauseState();
  }
  platform::ui::postAccessibilityAnnouncement(title);
  return id;
}

void RuntimeToastPresenter::dismissUndoToast(const UUID& presentationID) {
  // An id from a replaced or dismissed toast matches nothing, so callers may use an old id without
  // closing a newer toast.
  if (window_ && window_->presentationID() == presentationID) window_->dismiss();
}

}  // namespace quillmere
