// WorkspaceDisplayPickerController: owns the display restore picker's offer from start to end. When the
// displays change and no saved workspace restores itself, the trigger coordinator offers the workspaces
// saved for exactly these displays; the controller keeps that list current while displays and workspaces
// change, shows and hides the picker (an untouched picker hides after 10 seconds, the offer stays and the
// status menu's `show()` brings it back), hands the chosen workspace to the offer's restore callback, takes
// that restore's progress, summary or result into the picker's own capsule, gives way to ordinary toasts,
// and ends every offer through `dismiss(reason)` with one logged line and one call of its onClose.
//
// Every showing, offer and timer has its own id; a panel callback or timer that finds another id current
// (or the controller gone) does nothing. Timers sleep on the loop's monotonic clock.
//
//   auto& picker = WorkspaceDisplayPickerController::shared();
//   picker.offer(actions, restore, [] { /* the offer ended */ });
//   if (!picker.entries().get().empty()) picker.show();      // the status menu's item
//   picker.dismiss("triggers stopped");
//
// Main thread. Under a test host no panel is made (runtime surfaces suppressed); the state, the ids and
// the timers behave the same.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/UUID.h"
#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "kit/workspaces/WorkspaceDisplayPickerEntry.h"
#include "kit/workspaces/WorkspaceRestoredSummary.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceDisplayPickerPanel;

class WorkspaceDisplayPickerController : public std::enable_shared_from_this<WorkspaceDisplayPickerController> {
 public:
  // Restores the chosen workspace; answers whether the restore was carried out.
  using OnChoose = std::function<platform::Task<bool>(WorkspaceDisplayPickerEntry)>;

  struct Dependencies {
    // Workspace restore may run now: the global switch, Accessibility and the workspaces feature.
    std::function<bool()> isAvailable;
    std::function<DisplayTopology()> currentTopology;
    // The catalogue's workspace actions, in catalogue order.
    std::function<std::vector<CatalogAction>()> currentWorkspaces;
    double dismissalDelay{10};
    // Sleeps on the monotonic clock; false when its task was cancelled.
    std::function<platform::Task<bool>(double seconds)> sleep;
    // Clears an ordinary toast before the picker shows an outcome.
    std::function<void()> dismissRuntimeToast;
    // Where timers run; none: the installed platform's main loop.
    platform::MainLoop* loop{nullptr};

    // The running program: the live gate, the connected displays, the installed registry's catalogue,
    // the loop's sleep, the shared toast window.
    static Dependencies live();
  };

  static std::shared_ptr<WorkspaceDisplayPickerController> make(Dependencies dependencies);
  // The process's one controller: the installed one, else one over live() made on first use.
  static WorkspaceDisplayPickerController& shared();
  static void installShared(std::shared_ptr<WorkspaceDisplayPickerController> controller);
  // Ends any offer and forgets the shared controller (tests and the simulator, between runs).
  static void resetShared();

  ~WorkspaceDisplayPickerController();
  WorkspaceDisplayPickerController(const WorkspaceDisplayPickerController&) = delete;
  WorkspaceDisplayPickerController& operator=(const WorkspaceDisplayPickerController&) = delete;

  // ---- Observed state (the status menu, the views)
  const platform::Observable<std::vector<WorkspaceDisplayPickerEntry>>& entries() const { return entries_; }
  const platform::Observable<bool>& isPresented() const { return isPresented_; }
  const platform::Observable<bool>& isRestoring() const { return isRestoring_; }

  // ---- The offer
  // Ends a pending offer ("replaced"), then offers the candidates in the order given; an empty list calls
  // `onClose` at once and makes no offer.
  void offer(const std::vector<CatalogAction>& candidates, OnChoose onChoose, std::function<void()> onClose);
  // Presents the pending offer; false when there is nothing to show.
  bool show();
  // Takes the picker off screen but keeps the offer (not while restoring).
  void hidePresentation();
  // Checks the offer against the current displays, availability and workspaces.
  void refreshCandidates();
  // Ends the offer (a no-op without one): logs the reason and calls onClose once.
  void dismiss(const std::string& reason);
  void setHovered(bool hovered);
  void scheduleDismissal();
  void cancelDismissal();
  void scheduleResultDismissal(double seconds);
  void clearOutcome();

  // ---- The restore and its outcome
  // Restores the offered entry through the offer's callback; false when nothing was carried out.
  platform::Task<bool> choose(std::string entryID);
  // The picker takes the progress of the restore chosen in it (true), else the caller shows it.
  bool trackProgress(const std::shared_ptr<WorkspaceApplyProgress>& progress);
  bool presentRestoredSummary(const WorkspaceRestoredSummary& summary, const WorkspaceApplyProgress& progress);
  bool presentResult(const RuntimeToastContent& content, const WorkspaceApplyProgress& progress);
  void activateResult(const RuntimeToastContent& content);
  // Another surface is about to show feedback: a shown summary or result ends the offer.
  void yieldToOrdinaryFeedback();

  // ---- Read by the capsule, the simulator and tests
  const std::optional<UUID>& offerID() const { return offerID_; }
  const std::optional<UUID>& presentationID() const { return presentationID_; }
  bool isHovered() const { return isHovered_; }
  bool hasDismissalTimer() const { return dismissalTask_.valid() && !dismissalTask_.done(); }
  const std::shared_ptr<WorkspaceApplyProgress>& trackedProgress() const { return trackedProgress_; }
  const std::optional<WorkspaceRestoredSummary>& restoredSummary() const { return restoredSummary_; }
  const std::optional<RuntimeToastContent>& resultContent() const { return resultContent_; }
  const std::optional<WorkspaceDisplaySignature>& signature() const { return signature_; }
  // The panel, once a showing outside a test host made it.
  const std::shared_ptr<WorkspaceDisplayPickerPanel>& panel() const { return panel_; }

  static constexpr double kSummaryDelay = 2.0;

 private:
  explicit WorkspaceDisplayPickerController(Dependencies dependencies);

  std::optional<WorkspaceDisplayPickerEntry> refreshedEntry(const WorkspaceDisplayPickerEntry& entry,
                                                             const std::vector<CatalogAction>& workspaces,
                                                             const DisplayTopology& topology) const;
  platform::MainLoop* loop() const;
  void panelChose(const UUID& offer, const UUID& presentation, const WorkspaceDisplayPickerEntry& entry);
  void panelLater(const UUID& offer, const UUID& presentation);
  void panelIgnored(const UUID& offer, const UUID& presentation);
  void panelHoverChanged(const UUID& offer, const UUID& presentation, bool hovered);

  // Timer bodies: they reach the controller only through `weak` (never `this`), so a controller gone
  // meanwhile is only a failed lock.
  platform::Task<void> dismissalTimer(std::weak_ptr<WorkspaceDisplayPickerController> weak, double delay,
                                             UUID offer, UUID presentation, UUID dismissal);
  platform::Task<void> resultTimer(std::weak_ptr<WorkspaceDisplayPickerController> weak, double delay,
                                          UUID offer, RuntimeToastContent content);
  platform::Task<void> summaryTimer(std::weak_ptr<WorkspaceDisplayPickerController> weak, double delay,
                                           UUID offer, WorkspaceRestoredSummary summary);
  // Ends the offer with `reason` once `delay` has passed, if what it showed is still shown then.
  platform::Task<void> dismissWhenStillShown(std::weak_ptr<WorkspaceDisplayPickerController> weak, double delay,
                                             std::function<bool(const WorkspaceDisplayPickerController&)> stillShown,
                                             std::string reason);
  platform::Task<void> chooseFromPanel(std::weak_ptr<WorkspaceDisplayPickerController> weak, UUID offer,
                                              UUID presentation, std::string entryID);

  Dependencies dependencies_;
  platform::Observable<std::vector<WorkspaceDisplayPickerEntry>> entries_;
  platform::Observable<bool> isPresented_{false};
  platform::Observable<bool> isRestoring_{false};
  std::optional<UUID> offerID_;
  std::optional<UUID> presentationID_;
  std::optional<UUID> dismissalID_;
  bool isHovered_{false};
  platform::TaskHandle dismissalTask_;
  std::shared_ptr<WorkspaceApplyProgress> trackedProgress_;
  std::optional<WorkspaceRestoredSummary> restoredSummary_;
  std::optional<RuntimeToastContent> resultContent_;
  platform::TaskHandle restoredTask_;
  std::optional<WorkspaceDisplaySignature> signature_;
  OnChoose onChoose_;
  std::function<void()> onClose_;
  std::shared_ptr<WorkspaceDisplayPickerPanel> panel_;
};

}  // namespace quillmere
