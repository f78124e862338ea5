// WorkspaceApplyProgressPanel: the capsule at the top centre of a screen that shows a workspace restore
// while it runs, then briefly a "restored" summary or the result, and goes away. It follows the apply
// engine's progress callbacks, lets the display restore picker take a restore the user chose there, and
// yields the screen to every other runtime toast (a capsule showing progress stays). Escape and the
// Cancel button stop a running restore; Escape closes a summary or a result, also while another
// application is active.
//
// Every showing, timer and monitor captures the panel weakly and checks the phase again before acting.
// While runtime surfaces are suppressed (a test host) no window, monitor or announcement is made; phases,
// state and timers behave the same. One shared instance; main thread.
//
//   engine.progressDidStart = [](WorkspaceApplyProgress& p) { WorkspaceApplyProgressPanel::shared().begin(p); };
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/workspaces/WorkspaceApplyFeedback.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceDisplayPickerHandoff.h"
#include "kit/workspaces/WorkspaceApplyProgressPanelState.h"
#include "platform/appkit/Screens.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceApplyProgressPanel final : public RuntimeToastPresenter::ProgressCapsule,
                                          public std::enable_shared_from_this<WorkspaceApplyProgressPanel> {
 public:
  static constexpr double topInset = 16;

  struct Phase {
    enum class Kind { restored, result, hidden, progress };
    Kind kind{Kind::hidden};
    std::optional<WorkspaceRestoredSummary> summary;  // restored
    std::optional<RuntimeToastContent> content;       // result

    static Phase hidden() { return {}; }
    static Phase progress() { return {Kind::progress, std::nullopt, std::nullopt}; }
    static Phase restored(WorkspaceRestoredSummary s) { return {Kind::restored, std::move(s), std::nullopt}; }
    static Phase result(RuntimeToastContent c) { return {Kind::result, std::nullopt, std::move(c)}; }
    // "hidden", "progress", "restored", "result".
    std::string_view name() const;
    friend bool operator==(const Phase&, const Phase&) = default;
  };

  // The behaviours the panel works with; `live()` gives the program's.
  struct Behaviours {
    // The display restore picker; none: no picker takes anything.
    std::function<WorkspaceDisplayPickerHandoff*()> picker;
    // Suspends for that many seconds; false when the task was cancelled meanwhile.
    std::function<platform::Task<bool>(double seconds)> sleep;
    std::function<WorkspaceApplyFeedbackPolicy::Context()> context;
    // Dismisses the shared runtime toast window when it exists.
    std::function<void()> dismissRuntimeToast;
    // Where the pointer is (AppKit coordinates).
    std::function<platform::Point()> mouseLocation;
    static Behaviours live();
  };

  static WorkspaceApplyProgressPanel& shared();
  static std::shared_ptr<WorkspaceApplyProgressPanel> make(Behaviours behaviours);
  // The shared panel starts afresh (the simulator between runs, tests).
  static void resetShared();
  ~WorkspaceApplyProgressPanel() override;

  // ---- The engine's progress callbacks and the feedback routing
  void begin(WorkspaceApplyProgress& progress);
  void begin(const std::shared_ptr<WorkspaceApplyProgress>& progress);
  void finish(WorkspaceApplyProgress& progress, const WorkspaceApplyReport& report, TriggerSource source);
  // True when a capsule (this one or the picker's) now shows the result of this report.
  bool presentResult(const RuntimeToastContent& content, const WorkspaceApplyReport& report);
  // After every routing: closes a capsule that still waits for this report.
  void feedbackRouted(const WorkspaceApplyReport& report);
  // Hides the capsule and forgets the run (the window stays for the next showing).
  void hide();
  // Before any other runtime toast or surface: the picker yields, then a summary or a result hides.
  void yieldToOrdinaryFeedback() override;
  void scheduleResultDismissal(double seconds);
  // Whether a screen with the same display id is still connected; false for none.
  static bool screenIsAttached(const std::optional<platform::Screen>& screen);

  // ---- The window and the user's input
  void show();
  void handleEscape();
  void activateResult();
  void setResultHovered(bool hovered);
  void capsuleWidthChanged(double width);
  void cancelFromCapsule();

  // ---- What it holds
  const Phase& phase() const { return phase_; }
  WorkspaceApplyProgressPanelState& state() { return state_; }
  const std::shared_ptr<WorkspaceApplyProgress>& progress() const { return progress_; }
  const std::optional<WorkspaceApplyReport>& pendingReport() const { return pendingReport_; }
  bool notesShownInCapsule() const { return notesShownInCapsule_; }
  // Answers the flag and clears it: the feedback routing consumes it exactly once.
  bool takeNotesShownInCapsule() { return std::exchange(notesShownInCapsule_, false); }
  bool resultHovered() const { return resultHovered_; }
  bool hasPendingDismissal() const { return restoredTask_.valid() && !restoredTask_.done(); }
  bool isEscapeMonitorRunning() const { return escapeMonitor_ && escapeMonitor_->isRunning(); }
  const std::shared_ptr<RuntimeFloatingPanel>& panel() const { return panel_; }
  const std::optional<platform::Screen>& presentationScreen() const { return presentationScreen_; }
  Behaviours& behaviours() { return behaviours_; }

 private:
  explicit WorkspaceApplyProgressPanel(Behaviours behaviours);
  WorkspaceDisplayPickerHandoff* picker() const { return behaviours_.picker ? behaviours_.picker() : nullptr; }
  bool isUp() const;
  void showRestored(const WorkspaceRestoredSummary& summary);
  void cancelTimer();
  void buildContent();
  static platform::Task<void> restoredTimer(std::weak_ptr<WorkspaceApplyProgressPanel> weak,
                                            std::function<platform::Task<bool>(double)> sleep, double seconds,
                                            WorkspaceRestoredSummary summary);
  static platform::Task<void> resultTimer(std::weak_ptr<WorkspaceApplyProgressPanel> weak,
                                          std::function<platform::Task<bool>(double)> sleep, double seconds);

  Behaviours behaviours_;
  Phase phase_;
  std::shared_ptr<RuntimeFloatingPanel> panel_;
  std::optional<platform::Screen> presentationScreen_;
  std::shared_ptr<WorkspaceApplyProgress> progress_;
  std::unique_ptr<RuntimeEscapeKeyMonitor> escapeMonitor_;
  platform::TaskHandle restoredTask_;
  bool notesShownInCapsule_{false};
  WorkspaceApplyProgressPanelState state_;
  std::optional<WorkspaceApplyReport> pendingReport_;
  bool resultHovered_{false};
};

}  // namespace quillmere
