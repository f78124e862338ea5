/*
 * Takes one restore at a time through the phases progress, then restored or result, then hidden.
 * The expected order is begin(), finish(), presentResult() and feedbackRouted(): finish() either
 * shows a summary at once or keeps the report in pendingReport_, and the two later calls act only
 * on a report equal to that one. At each stage the display restore picker is asked first, and this
 * capsule takes over only when the picker declines. A summary and a result share one dismissal
 * timer, and hide() is the common way out that clears the timer, the run and the report.
 */
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"

#include "core/appearance/AppearanceSettings.h"
#include "core/services/ScreenUtility.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/Accessibility.h"

namespace quillmere {

namespace {

std::shared_ptr<WorkspaceApplyProgressPanel>& sharedSlot() {
  static std::shared_ptr<WorkspaceApplyProgressPanel> panel;
  // Being a function-local static, the reset is registered once, on the first access, however
  // often the slot is emptied and filled again.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceApplyProgressPanel", [] { WorkspaceApplyProgressPanel::resetShared(); });
  return panel;
}

platform::Task<bool> sleepOnMainLoop(double seconds) {
  platform::MainLoop* loop = OverlayPlatform::mainLoop();
  // Without a main loop this answers false like a cancelled sleep, so the waiting timer ends
  // without hiding anything.
  if (!loop) co_return false;
  const bool slept = co_await platform::sleep(*loop, platform::seconds(seconds), platform::OnCancel::Return);
  co_return slept;
}

// The shared display restore picker, as the capsule asks it.
class LivePickerHandoff final : public WorkspaceDisplayPickerHandoff {
 public:
  bool trackProgress(const std::shared_ptr<WorkspaceApplyProgress>& progress) override {
    return picker().trackProgress(progress);
  }
  void hidePresentation() override { picker().hidePresentation(); }
  bool presentRestoredSummary(const WorkspaceRestoredSummary& summary, const WorkspaceApplyProgress& progress) override {
    return picker().presentRestoredSummary(summary, progress);
  }
  bool presentResult(const RuntimeToastContent& content, const WorkspaceApplyProgress& progress) override {
    return picker().presentResult(content, progress);
  }
  const WorkspaceApplyProgress* trackedProgress() const override { return picker().trackedProgress().get(); }
  void dismiss(const std::string& reason) override { picker().dismiss(reason); }
  void yieldToOrdinaryFeedback() override { picker().yieldToOrdinaryFeedback(); }

 private:
  // Looked up on each call, so the handoff itself holds no pointer to a controller.
  static WorkspaceDisplayPickerController& picker() { return WorkspaceDisplayPickerController::shared(); }
};

}  // namespace

std::string_view WorkspaceApplyProgressPanel::Phase::name() const {
  switch (kind) {
    case Kind::restored: return "restored";
    case Kind::result: return "result";
    case Kind::hidden: return "hidden";
    case Kind::progress: return "progress";
  }
  return "hidden";
}

WorkspaceApplyProgressPanel::Behaviours WorkspaceApplyProgressPanel::Behaviours::live() {
  Behaviours b;
  b.picker = []() -> WorkspaceDisplayPickerHandoff* {
    // Static, because callers receive a bare pointer that has to outlive the call; the object has
    // no state of its own.
    static LivePickerHandoff handoff;
    return &handoff;
  };
  b.sleep = [](double seconds) { return sleepOnMainLoop(seconds); };
  b.context = [] { return WorkspaceApplyFeedbackPolicy::currentContext(); };
  b.dismissRuntimeToast = [] {
    if (const auto& window = RuntimeToastPresenter::shared().window()) window->dismiss();
  };
  b.mouseLocation = [] { return OverlayPlatform::mouseLocation(); };
  return b;
}

WorkspaceApplyProgressPanel& WorkspaceApplyProgressPanel::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = make(Behaviours::live());
  return *slot;
}

std::shared_ptr<WorkspaceApplyProgressPanel> WorkspaceApplyProgressPanel::make(Behaviours behaviours) {
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required,
  // as the timers take weak_from_this().
  return std::shared_ptr<WorkspaceApplyProgressPanel>(new WorkspaceApplyProgressPanel(std::move(behaviours)));
}

void WorkspaceApplyProgressPanel::resetShared() {
  auto& slot = sharedSlot();
  // Hidden before the slot lets go, because someone else may still own the panel and the capsule
  // would then stay on screen.
  if (slot) slot->hide();
  slot.reset();
}

WorkspaceApplyProgressPanel::WorkspaceApplyProgressPanel(Behaviours behaviours) : behaviours_(std::move(behaviours)) {}

WorkspaceApplyProgressPanel::~WorkspaceApplyProgressPanel() {
  restoredTask_.cancel();
  if (escapeMonitor_) escapeMonitor_->stop();
}

bool WorkspaceApplyProgressPanel::screenIsAttached(const std::optional<platform::Screen>& screen) {
  if (!screen) return false;
  const auto wanted = ScreenGeometry::displayID(*screen);
  // The screens are listed afresh on each call, so a display unplugged during a restore is
  // noticed.
  for (const auto& s : OverlayPlatform::screens()) {
    if (ScreenGeometry::displayID(s) == wanted) return true;
  }
  return false;
}

bool WorkspaceApplyProgressPanel::isUp() const {
  if (phase_.kind == Phase::Kind::hidden) return false;
  // No window exists while surfaces are suppressed, so the phase alone decides. Otherwise the
  // window must also be visible on a screen that is still connected.
  if (RuntimeSurfaces::suppressed()) return true;
  return panel_ && panel_->isVisible() && screenIsAttached(presentationScreen_);
}

void WorkspaceApplyProgressPanel::cancelTimer() {
  restoredTask_.cancel();
  // Dropping the handle as well makes hasPendingDismissal() answer false at once, without waiting
  // for the cancelled task to end.
  restoredTask_ = {};
}

// ---- Progress --------------------------------------------------------------------------------------------

void WorkspaceApplyProgressPanel::begin(WorkspaceApplyProgress& progress) {
  // The engine owns every run through a shared pointer; a run that is not shared cannot be followed.
  if (auto shared = progress.weak_from_this().lock()) begin(shared);
}

void WorkspaceApplyProgressPanel::begin(const std::shared_ptr<WorkspaceApplyProgress>& progress) {
  if (!progress || !progress->isShownInCapsule()) return;
  if (WorkspaceDisplayPickerHandoff* p = picker()) {
    if (p->trackProgress(progress)) {
      hide();
      // Set after hide(), which forgets the run. finish() and presentResult() need it to recognise
      // the run even though this capsule stays hidden.
      progress_ = progress;
      return;
    }
    p->hidePresentation();
  }
  const bool up = isUp();
  // A capsule that is already up is reused without closing it, so hide() and show() are both
  // skipped. The lines below therefore clear by hand what the previous run left;
  // notesShownInCapsule_ would need it in either case, as hide() does not touch it.
  if (!up) hide();
  cancelTimer();
  pendingReport_.reset();
  resultHovered_ = false;
  notesShownInCapsule_ = false;
  progress_ = progress;
  state_.setProgress(progress);
  state_.setRestored(std::nullopt);
  state_.setResult(std::nullopt);
  phase_ = Phase::progress();
  if (!up) show();
}

void WorkspaceApplyProgressPanel::finish(WorkspaceApplyProgress& progress, const WorkspaceApplyReport& report,
                                         TriggerSource source) {
  if (!progress.isShownInCapsule()) return;
  // Cleared before the run is matched, so a run this capsule does not follow leaves no earlier
  // flag to be consumed.
  notesShownInCapsule_ = false;
  if (!progress_ || progress_.get() != &progress) return;
  // Kept for the routing that follows: presentResult() and feedbackRouted() compare their report
  // with this one.
  pendingReport_ = report;
  const WorkspaceApplyFeedbackPolicy::Context context =
      behaviours_.context ? behaviours_.context() : WorkspaceApplyFeedbackPolicy::Context{};
  const WorkspaceApplyFeedbackSurface surface = WorkspaceApplyFeedbackPolicy::surface(report, source, context, false);
  const WorkspaceApplyOutcome outcome = report.outcome();
  // Notes are included only when the policy would use a runtime surface, the outcome passes
  // isClean() and there is something to tell. Two mapped windows and none moved is enough; with
  // both counts at zero the summary goes without notes.
  const bool includesNotes = surface.kind == WorkspaceApplyFeedbackSurface::Kind::runtime &&
                             WorkspaceApplyFeedbackPolicy::isClean(outcome) &&
                             (outcome.notes.mappedWindowCount != 0 || outcome.notes.movedOffDesktopCount != 0);
  const auto summary = WorkspaceRestoredSummary::fromReport(report, progress.workspaceName(), includesNotes);
  // Without a summary the capsule stays on progress and waits for the routing of this report.
  if (!summary) return;
  // With a summary the report is settled here. The later presentResult() then answers false and
  // feedbackRouted() returns without closing the summary.
  pendingReport_.reset();
  // Moves the run into a local that keeps it alive for the picker call while the panel already
  // forgets it.
  const std::shared_ptr<WorkspaceApplyProgress> run = std::exchange(progress_, nullptr);
  if (WorkspaceDisplayPickerHandoff* p = picker(); p && p->presentRestoredSummary(*summary, *run)) {
    // The flag survives the hide() that follows, so the routing can still take it afterwards.
    notesShownInCapsule_ = summary->hasNotes;
    hide();
    return;
  }
  // A capsule that was hidden in the meantime stays hidden, and the notes flag stays false since
  // nobody saw the notes.
  if (phase_.kind == Phase::Kind::progress) {
    notesShownInCapsule_ = summary->hasNotes;
    showRestored(*summary);
  }
}

void WorkspaceApplyProgressPanel::showRestored(const WorkspaceRestoredSummary& summary) {
  if (behaviours_.dismissRuntimeToast) behaviours_.dismissRuntimeToast();
  cancelTimer();
  phase_ = Phase::restored(summary);
  state_.setRestored(summary);
  summary.announce();
  // A summary with notes has more to read and gets the toast delay from the appearance settings; a
  // plain one stays for 2 seconds.
  const double delay = summary.hasNotes ? Appearance::current().toast.dismissDelay(true, false) : 2.0;
  // Without a main loop no timer starts, and the summary stays until another call hides it.
  if (platform::MainLoop* loop = OverlayPlatform::mainLoop()) {
    restoredTask_ = platform::spawn(*loop, restoredTimer(weak_from_this(), behaviours_.sleep, delay, summary));
  }
}

namespace {

// Hides the capsule once `seconds` have passed, if what it showed is still shown then.
platform::Task<void> hideWhenStillShown(
    std::weak_ptr<WorkspaceApplyProgressPanel> weak, std::function<platform::Task<bool>(double)> sleep, double seconds,
    std::function<bool(const WorkspaceApplyProgressPanel&)> stillShown) {
  if (!sleep) co_return;
  const bool slept = co_await sleep(seconds);
  if (!slept) co_return;
  // Asked again after the sleep, because the sleep is a replaceable behaviour and may end normally
  // although the task was cancelled.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return;
  // Locked only now, so a waiting timer does not keep the panel alive. The lock then holds it
  // through hide(), which cancels this very task; nothing may follow that call.
  auto self = weak.lock();
  if (!self || !stillShown(*self)) co_return;
  self->hide();
}

}  // namespace

platform::Task<void> WorkspaceApplyProgressPanel::restoredTimer(std::weak_ptr<WorkspaceApplyProgressPanel> weak,
                                                                std::function<platform::Task<bool>(double)> sleep,
                                                                double seconds, WorkspaceRestoredSummary summary) {
  return hideWhenStillShown(std::move(weak), std::move(sleep), seconds, [summary](const WorkspaceApplyProgressPanel& p) {
    // Compares the summary too, not just the kind, so a timer left from one summary does not close
    // a different one.
    return p.phase_ == Phase::restored(summary);
  });
}

platform::Task<void> WorkspaceApplyProgressPanel::resultTimer(std::weak_ptr<WorkspaceApplyProgressPanel> weak,
                                                              std::function<platform::Task<bool>(double)> sleep,
                                                              double seconds) {
  return hideWhenStillShown(std::move(weak), std::move(sleep), seconds, [](const WorkspaceApplyProgressPanel& p) {
    // The kind is enough here, because showing a new result first cancels or replaces the timer of
    // the former one.
    return p.phase_.kind == Phase::Kind::result;
  });
}


// ---- Results -----------------------------------------------------------------------------------------------

bool WorkspaceApplyProgressPanel::presentResult(const RuntimeToastContent& content, const WorkspaceApplyReport& report) {
  // Refuses unless finish() has kept an equal report and the run is still followed. A repeated
  // call for the same report fails here, as the first success clears both.
  if (!pendingReport_ || !(*pendingReport_ == report) || !progress_) return false;
  if (WorkspaceDisplayPickerHandoff* p = picker(); p && p->presentResult(content, *progress_)) {
    pendingReport_.reset();
    progress_.reset();
    return true;
  }
  // Both refusals from here leave pendingReport_ set, so the feedbackRouted() that follows still
  // closes the capsule.
  if (phase_.kind != Phase::Kind::progress) return false;
  // A result on a disconnected screen would go unseen, so it is declined. With surfaces suppressed
  // there is no screen to check.
  if (!RuntimeSurfaces::suppressed() && !screenIsAttached(presentationScreen_)) return false;
  if (behaviours_.dismissRuntimeToast) behaviours_.dismissRuntimeToast();
  // Cleared before the caller goes on to feedbackRouted(), which would otherwise find its report
  // pending and hide the result just shown.
  pendingReport_.reset();
  progress_.reset();
  phase_ = Phase::result(content);
  state_.setResult(content);
  if (!RuntimeSurfaces::suppressed()) platform::ui::postAccessibilityAnnouncement(content.accessibilityLabel());
  const bool clickable = content.openTarget.has_value();
  resultHovered_ = false;
  // The pointer may already rest on the capsule when the result replaces the progress, so the
  // hover state is worked out here. A result without a target is not held and always gets its
  // timer.
  if (clickable && panel_) {
    const double margin = runtimeSurfaceShadowExtent(Appearance::current());
    // The window frame includes room for the shadow; taking it off keeps a pointer over the shadow
    // from counting as a hover.
    const platform::Rect capsule = panel_->window().frame().insetBy(margin, margin);
    const platform::Point pointer = behaviours_.mouseLocation ? behaviours_.mouseLocation() : platform::Point{};
    resultHovered_ = capsule.contains(pointer);
    // Held while the pointer rests on it; leaving starts the hover-exit delay.
    if (resultHovered_) {
      cancelTimer();
      return true;
    }
  }
  scheduleResultDismissal(Appearance::current().toast.dismissDelay(content.secondaryMessage.has_value(), clickable));
  return true;
}

void WorkspaceApplyProgressPanel::scheduleResultDismissal(double seconds) {
  // Cancelling first means that at most one dismissal is pending, and the newest delay counts.
  cancelTimer();
  if (platform::MainLoop* loop = OverlayPlatform::mainLoop()) {
    restoredTask_ = platform::spawn(*loop, resultTimer(weak_from_this(), behaviours_.sleep, seconds));
  }
}

void WorkspaceApplyProgressPanel::feedbackRouted(const WorkspaceApplyReport& report) {
  // Returns when a summary or a result has already settled this report, which leaves that showing
  // to its own timer.
  if (!pendingReport_ || !(*pendingReport_ == report)) return;
  if (progress_) {
    // The picker is closed only if it tracks this same run; it may have moved on to another. This
    // has to precede hide(), which forgets the run.
    if (WorkspaceDisplayPickerHandoff* p = picker(); p && p->trackedProgress() == progress_.get()) {
      p->dismiss("feedback routed elsewhere");
    }
  }
  hide();
}

// Can be called in any phase, also when already hidden. It leaves notesShownInCapsule_ alone,
// because finish() sets that flag just before hiding when the picker takes the summary.
void WorkspaceApplyProgressPanel::hide() {
  cancelTimer();
  pendingReport_.reset();
  progress_.reset();
  resultHovered_ = false;
  phase_ = Phase::hidden();
  if (escapeMonitor_) {
    escapeMonitor_->stop();
    escapeMonitor_.reset();
  }
  if (panel_) panel_->dismiss();
}

void WorkspaceApplyProgressPanel::yieldToOrdinaryFeedback() {
  if (WorkspaceDisplayPickerHandoff* p = picker()) p->yieldToOrdinaryFeedback();
  // A capsule in progress keeps its run and its report, so finish() and presentResult() can still
  // match them after the other surface has been shown.
  if (phase_.kind == Phase::Kind::restored || phase_.kind == Phase::Kind::result) hide();
}

}  // namespace quillmere
