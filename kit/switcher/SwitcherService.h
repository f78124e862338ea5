// SwitcherService: the window switcher's controller. It runs while the rule allows it (Accessibility
// backend, the feature, the library's switcher setting, the global switch and Accessibility trust),
// listens to the two switcher shortcuts, takes over the system's own switching keys they sit on, and keeps
// the window cache and the recency order fresh while closed. One press opens a session: the cached
// windows in recent-use order, the selection moved by the shortcut, Tab and the arrows while its modifiers
// are held, the chosen window switched to on their release; W, M, H and Q close, minimize, hide and quit
// from the open panel. While open it is the gesture engine's explicit-target provider (card gestures).
//
// Work that outlives a call is guarded by the session generation, which every open and close increases;
// tasks hold the service weakly. Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/dock/DockCardGesturePreview.h"
#include "kit/dock/DockGestureFeedbackPresenter.h"
#include "kit/dock/DockPreviewModel.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/dock/DockPreviewService.h"
#include "kit/dock/DockWindowThumbnailProvider.h"
#include "kit/gestures/ExplicitGestureTarget.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/switcher/SwitcherGeometry.h"
#include "kit/switcher/SwitcherHotkeys.h"
#include "kit/switcher/SwitcherRecencyTracker.h"
#include "kit/switcher/SwitcherSession.h"
#include "kit/switcher/SwitcherWindowSource.h"
#include "kit/switcher/SystemSwitcherTakeover.h"
#include "kit/vocabulary/SwitcherShortcut.h"
#include "kit/windows/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class GestureStateMachine;
class SwitcherModel;
class SwitcherPanelController;

// The focused window when a session opened.
struct SwitcherFocus {
  std::int32_t pid{0};
  std::optional<std::uint32_t> windowID;
  friend bool operator==(const SwitcherFocus&, const SwitcherFocus&) = default;
};

// What the switcher itself did during one session, so that a re-read brings back no closed window and
// shows a just-minimized one minimized. Every record carries a fresh, growing stamp.
struct SwitcherSessionActions {
  std::int64_t stamp{0};
  std::unordered_set<SwitcherItem::ID> closed;
  std::unordered_map<SwitcherItem::ID, std::int64_t> minimized;
  std::map<std::int32_t, std::int64_t> hiddenApps;

  friend bool operator==(const SwitcherSessionActions&, const SwitcherSessionActions&) = default;
  // A fresh read with the records after `readStamp` laid over it; closed items always dropped.
  std::vector<SwitcherItem> apply(std::vector<SwitcherItem> items, std::int64_t readStamp) const;
};

class SwitcherService final : public ExplicitGestureTargetProviding, public std::enable_shared_from_this<SwitcherService> {
 public:
  struct Dependencies {
    std::shared_ptr<SwitcherWindowSource> source;
    std::shared_ptr<SwitcherHotkeySource> hotkeys;
    std::shared_ptr<SwitcherRecencyProviding> recency;
    std::shared_ptr<DockWindowThumbnailProvider> thumbnails;
    std::shared_ptr<DockPreviewGestureSessions> gestureSessions;
    // The program's gesture engine, whose explicit-target provider the open switcher becomes.
    std::function<GestureStateMachine*()> gestureStateMachine;
    // The Dock previews, which lend the explicit-target role while a session is open.
    std::function<SwitcherExplicitTargetLending*()> lender;
    std::shared_ptr<DockGestureFeedbackPresenting> gestureFeedback;
    // Applies an action to a window through the action dispatch service; true when it was applied.
    std::function<platform::Task<bool>(ActionID, WindowRef)> applyAction;
    // Brings a window forward after a card gesture's action (forced).
    std::function<void(const WindowRef&)> activateWindow;
    std::function<std::optional<ActionID>(const ExplicitGesture&)> cardAction;
    DockCardGestureFeedback::Planner cardGesturePlanner;
    std::function<std::map<std::uint32_t, DockCardWindowPlace>(const std::vector<std::uint32_t>&)> cardPlaces;
    // Whether a panel and the session's event monitors are made at all.
    bool rendersWindows{true};

    std::function<bool()> isSupported;   // the Accessibility backend
    std::function<bool()> isWanted;      // the feature and the library's switcher setting
    std::function<bool()> isRunAllowed;  // the global switch and Accessibility trust
    std::function<bool()> hotkeysDeliver;  // the registrar's global switch
    std::function<bool()> isRecordingSwitcherShortcut;
    std::function<bool()> isPassThrough;
    std::function<void(std::int32_t)> activateApp;
    std::function<void(std::int32_t)> hideApp;
    std::function<void(std::int32_t)> quitApp;
    std::function<bool(std::int32_t)> isAppHidden;
    std::function<std::optional<SwitcherFocus>()> focusedWindow;
    std::function<double()> clock;  // uptime, seconds
    std::function<std::uint64_t()> currentModifiers;
    std::function<bool()> capturesContents;
    std::function<bool()> cardGesturesEnabled;
    std::function<std::vector<DockPreviewDisplay>()> displayProvider;
    std::function<platform::Point()> pointer;
    std::function<std::optional<std::int32_t>()> frontmostPID;
    std::function<SystemSwitcherTakeover*()> takeover;
    std::function<std::optional<DockPreviewImage>(std::int32_t)> appIcon;
    std::function<std::optional<std::string>(std::int32_t)> appName;
    std::function<bool()> reduceMotion;
    // A library notification of a graph that is not the live one (ignored).
    std::function<bool(const void*)> isForeignLibraryNotification;
    platform::NotificationCenter* notifications{nullptr};
    platform::NotificationCenter* workspaceNotifications{nullptr};
    platform::DistributedNotificationCenter* distributedNotifications{nullptr};
    platform::MainLoop* loop{nullptr};
    pid_t ownPID{0};

    // The production values over the installed platform, with the program's gesture engine and the Dock
    // previews that lend it.
    static Dependencies live(std::function<GestureStateMachine*()> gestureStateMachine,
                             std::function<SwitcherExplicitTargetLending*()> lender,
                             std::function<GestureBindingTable()> gestureMappings,
                             std::function<bool()> switcherEnabledInLibrary);
  };

  enum class PhaseKind : std::uint8_t { idle, opening, open };
  struct Phase {
    PhaseKind kind{PhaseKind::idle};
    SwitcherShortcut shortcut{SwitcherShortcut::allWindows};
    friend bool operator==(const Phase&, const Phase&) = default;
  };

  // The card gesture in progress.
  struct CardGesture {
    SwitcherItem item;
    WindowRef window;
    std::int64_t feedbackSession{0};
  };

  static constexpr double kOpeningTimeout = 1.5;
  static constexpr double kRevealDelay = 0.1;
  static constexpr double kIdleReadDelay = 0.3;
  // How long the desktop stays unchanged before the panel is laid out ahead of the first opening.
  static constexpr double kLayOutAheadDelay = 1.0;
  static constexpr double kPassThroughRecheckDelay = 0.5;
  static constexpr double kOwnActionGrace = 1.0;
  static constexpr double kModifierPoll = 0.25;
  static constexpr double kHoverArmDistance = 2.0;
  static constexpr double kHideCheckInterval = 0.12;
  static constexpr int kHideCheckWaits = 5;
  static constexpr double kGestureEndTimeout = 1.0;

  static std::shared_ptr<SwitcherService> make(Dependencies dependencies);
  ~SwitcherService() override;
  SwitcherService(const SwitcherService&) = delete;
  SwitcherService& operator=(const SwitcherService&) = delete;

  // -- Lifecycle
  void start();
  void stop();
  void updateState();

  // -- Input
  void handleHotkey(SwitcherShortcut shortcut, bool isDown);
  void hotkeyPressed(SwitcherShortcut shortcut);
  void handleKeyDown(std::uint16_t keyCode, std::uint64_t modifiers, bool isRepeat);
  void modifiersChanged(std::uint64_t flags);
  void hoverItem(const SwitcherItem::ID& id);
  void chooseItem(const SwitcherItem::ID& id);
  void panelDidResignKey();
  void choose();
  void cancel();
  void finishPendingRelease();

  // -- Reactions to the system
  void handleAppActivated(std::optional<std::int32_t> pid);
  void handleAppTerminated(std::optional<std::int32_t> pid);
  void handleActiveSpaceChange();
  void handleSleep();
  void handleScreenLocked();
  void handleWindowFocused(std::int32_t pid);

  // -- Item actions
  void switchTo(const SwitcherItem& item);
  void closeSelectedWindow();
  void minimizeSelectedWindow();
  void hideSelectedApp();
  void quitSelectedApp();
  void recordClosed(const SwitcherItem::ID& id);
  bool isStillRunning() const { return isRunning_; }

  // -- Session
  void close();
  // Reads every application's windows and builds and lays out the panel once while hidden, as an opening
  // of all windows would show them, drawing nothing: the first opening after the program's start then
  // lays out what changed since instead of the whole panel from nothing. Nothing once done or after an
  // opening, nor while open or without windows. The service calls it a quiet second after the desktop
  // last changed.
  void layOutAhead();
  bool hasLaidOutAhead() const { return hasLaidOutAhead_; }
  void setSession(SwitcherMode mode, std::vector<SwitcherItem> items, std::int64_t selectedIndex);
  // `opening`: the record of the opening the read belongs to (none for reads between openings).
  void scheduleRead(std::optional<std::vector<std::int32_t>> pids, double delay, bool immediately,
                    std::shared_ptr<SwitcherOpeningReads> opening = nullptr);
  // The items of a listing for a mode, in recent-use order (pure over the order and the front process).
  static std::vector<SwitcherItem> buildItems(const SwitcherWindowSnapshot& listing, SwitcherMode mode,
                                              const SwitcherRecencyOrder& order, std::optional<std::int32_t> frontmostPID);
  static std::optional<SwitcherItem::ID> focusedItemID(const std::vector<SwitcherItem>& items,
                                                       const std::optional<SwitcherFocus>& focus,
                                                       std::optional<std::int32_t> frontmostPID);
  // The system switcher shortcut a binding sits on: exactly Command with Tab or the grave accent.
  static std::optional<SystemSwitcherShortcut> systemShortcut(const std::optional<platform::HotKeyShortcut>& binding);

  // -- Card gestures (ExplicitGestureTargetProviding)
  std::optional<ExplicitGestureTarget> explicitTarget(platform::Point point) override;
  std::vector<platform::Rect> explicitTargetRects() const override;
  std::optional<platform::Rect> explicitSurfaceFrame() const override;
  bool hasAssignedAction(const ExplicitGesture& gesture) const override;
  void explicitGestureSessionDidStart(const ExplicitGestureTarget& target) override;
  void explicitGestureSelectionDidChange(const std::optional<ExplicitGesture>& gesture,
                                         const ExplicitGestureTarget& target) override;
  void commitExplicitGesture(const ExplicitGesture& gesture, const ExplicitGestureTarget& target) override;
  void explicitGestureSessionDidEnd(const ExplicitGestureTarget& target) override;
  std::uint64_t explicitHeldModifiers() const override;
  bool explicitTargetsExclusive() const override;
  void startGestureEndTimeout();

  // -- State, for the program's scripts and tests
  const std::shared_ptr<SwitcherModel>& model() const { return model_; }
  SwitcherPanelController& panel();
  bool isStarted() const { return isStarted_; }
  bool isRunning() const { return isRunning_; }
  bool isListening() const { return isListening_; }
  const Phase& phase() const { return phase_; }
  const std::optional<SwitcherSession>& session() const { return session_; }
  const std::set<SwitcherShortcut>& heldShortcuts() const { return heldShortcuts_; }
  std::int64_t pendingActions() const { return pendingActions_; }
  const std::optional<CardGesture>& cardGesture() const { return cardGesture_; }
  bool holdsExplicitTargets() const { return holdsExplicitTargets_; }
  bool hasSessionMonitors() const { return !sessionMonitors_.empty(); }
  SwitcherPresentation presentation() const { return presentation_; }
  SwitcherWindowSource& source() { return *deps_.source; }
  Dependencies& dependencies() { return deps_; }

 private:
  explicit SwitcherService(Dependencies dependencies);

  void activate();
  void deactivate();
  void setListening(bool listening);
  void applyTakeover(const std::set<SystemSwitcherShortcut>& shortcuts);
  void schedulePassThroughRecheck();

  void open(SwitcherShortcut shortcut);
  void finishOpening(SwitcherShortcut shortcut, std::vector<SwitcherItem> items);
  void present();
  // The item an opening selects first: the second when the first is the focused window.
  std::int64_t firstSelection(const std::vector<SwitcherItem>& items, const std::optional<SwitcherFocus>& focus);
  // The items in the model as the panel shows them, with their icons and names, scrolled to the top.
  void showInPanel(SwitcherMode mode, std::vector<SwitcherItem> items, std::int64_t selectedIndex);
  void applyListing(const SwitcherWindowSnapshot& listing, std::int64_t stamp);
  void loadIconsAndNames(const std::vector<SwitcherItem>& items);
  void loadThumbnails();
  void startSessionMonitors();
  void stopSessionMonitors();
  void takeKeyFocusAgain();
  void scheduleLayOutAhead();
  void layOutAheadFromCache();
  void endCardGestureForClose();
  void releaseExplicitTargets();
  void takeExplicitTargets();
  std::vector<std::pair<SwitcherItem, platform::Rect>> targetCells() const;
  void finishKeptOpenAction(std::uint64_t generation);

  // Members (not static: clang's sanitizers refuse static member coroutines) that touch the service only
  // through `weak`, after every suspension.
  platform::Task<void> runRead(std::weak_ptr<SwitcherService> weak, std::optional<std::vector<std::int32_t>> pids,
                               double delay, bool immediately, std::shared_ptr<SwitcherOpeningReads> opening);
  platform::Task<void> runOpeningTimeout(std::weak_ptr<SwitcherService> weak, std::uint64_t generation);
  platform::Task<void> runReveal(std::weak_ptr<SwitcherService> weak, std::uint64_t generation);
  platform::Task<void> runPassThroughRecheck(std::weak_ptr<SwitcherService> weak);
  platform::Task<void> runLayOutAhead(std::weak_ptr<SwitcherService> weak);
  platform::Task<void> runSwitch(std::weak_ptr<SwitcherService> weak, SwitcherItem item);
  // What a window action awaits with: the window source, and the check that the service still runs.
  struct SourceCall {
    std::shared_ptr<SwitcherWindowSource> source;
    SwitcherWindowSource::ShouldExecute stillRunning;
  };
  static std::optional<SourceCall> sourceCall(const std::weak_ptr<SwitcherService>& weak);
  // Closes or minimises the item's window; the result is applied only for the session that asked.
  platform::Task<void> runWindowAction(std::weak_ptr<SwitcherService> weak, SwitcherItem item, DockPreviewCardAction action,
                                       std::uint64_t generation);
  void finishWindowAction(DockPreviewCardAction action, const SwitcherItem& item, std::uint64_t generation,
                          WindowWriteResult result);
  platform::Task<void> runHideCheck(std::weak_ptr<SwitcherService> weak, std::int32_t pid, std::uint64_t generation);
  static platform::Task<void> runCardCommit(std::weak_ptr<SwitcherService> weak, CardGesture gesture, ActionID action,
                                            bool needsPreparation, bool keepsOpen, std::uint64_t generation);
  static platform::Task<void> runGestureEndTimeout(std::weak_ptr<SwitcherService> weak, std::uint64_t generation);

  Dependencies deps_;
  std::shared_ptr<SwitcherModel> model_;
  std::shared_ptr<SwitcherPanelController> panel_;

  // Lifecycle
  bool isStarted_{false};
  bool isRunning_{false};
  std::vector<platform::ObserverToken> observers_;
  std::vector<platform::ObserverToken> workspaceObservers_;
  std::vector<platform::ObserverToken> distributedObservers_;
  std::optional<std::set<SystemSwitcherShortcut>> appliedTakeover_;
  bool isListening_{false};
  platform::TaskHandle passThroughRecheckTask_;
  std::set<SwitcherShortcut> heldShortcuts_;

  // Session
  Phase phase_;
  std::optional<SwitcherSession> session_;
  std::uint64_t heldModifiers_{0};
  std::optional<std::uint16_t> mainKeyCode_;
  int pendingMoves_{0};
  bool isReleasedWhileOpening_{false};
  SwitcherPresentation presentation_{SwitcherPresentation::iconCells};
  bool isFullReadDone_{false};
  // What this opening has read, so that its full read at the reveal reads each application once.
  std::shared_ptr<SwitcherOpeningReads> openingReads_;
  bool isReleasePending_{false};
  std::int64_t pendingActions_{0};
  SwitcherSessionActions sessionActions_;
  std::optional<SwitcherFocus> focusAtOpen_;
  std::optional<double> ownActionUntil_;
  platform::TaskHandle gestureEndTimeoutTask_;
  std::optional<platform::Point> hoverOrigin_;
  bool isHoverArmedLatch_{false};
  std::optional<DockPreviewDisplay> display_;
  std::vector<platform::ObserverToken> sessionMonitors_;
  platform::TimerHandle modifierTimer_;
  platform::TaskHandle revealTask_;
  platform::TaskHandle openingTimeoutTask_;
  platform::TaskHandle refreshTask_;
  platform::TaskHandle actionTask_;
  std::vector<platform::TaskHandle> thumbnailTasks_;
  std::uint64_t sessionGeneration_{0};
  std::map<std::uint32_t, DockPreviewImage> lastImages_;
  // Laying out ahead: done (or made needless by an opening), the quiet timer, and a full read to finish first.
  bool isLayOutAheadDone_{false};
  bool hasLaidOutAhead_{false};
  platform::TaskHandle layOutAheadTask_;
  bool laysOutAheadAfterRead_{false};
  std::optional<CardGesture> cardGesture_;
  bool holdsExplicitTargets_{false};
};

}  // namespace quillmere
