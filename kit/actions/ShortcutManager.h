// ShortcutManager: runs actions from global keyboard shortcuts. Every registered action gets a name in the
// hot-key registrar (its id text); the manager listens to each name whose action the user may bind,
// turns the registrar's switch on and off as the program's state changes (user switch, keyboard trigger,
// shortcut recording, the program's own window holding the keyboard), shows the preview on press when the
// keyboard presentation asks for it, and runs the action through the dispatch service on release. Only
// the release of a press it saw runs an action: a key-up without its key-down (the switch came on while
// the key was held, or the key was let go after the hot keys went off) runs nothing, and a held key's
// repeated key-downs run it once.
//
// Every decision reads the provider fields, never the services behind them; tests replace them. Main loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/actions/ActionDispatchService.h"
#include "kit/execution/Action.h"
#include "kit/windows/TriggerExecutionSettings.h"
#include "platform/appkit/HotKeys.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Subscription.h"

namespace quillmere {

class ActionRegistry;

// The registrar as the manager uses it: the switch, names, and per-name key events.
class ShortcutHotkeyControlling {
 public:
  virtual ~ShortcutHotkeyControlling() = default;
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual void declare(const std::string& name) = 0;
  virtual platform::Subscription events(const std::string& name, std::function<void(platform::HotKeyEventKind)> handler) = 0;
};

// Forwards to the installed platform's registrar.
class LiveShortcutHotkeyControl final : public ShortcutHotkeyControlling {
 public:
  bool isEnabled() const override;
  void setEnabled(bool enabled) override;
  void declare(const std::string& name) override;
  platform::Subscription events(const std::string& name, std::function<void(platform::HotKeyEventKind)> handler) override;
};

// The shortcut preview as the manager drives it.
class ShortcutPreviewCoordinating {
 public:
  virtual ~ShortcutPreviewCoordinating() = default;
  virtual void keyDown(const ActionID& id, const std::optional<Action>& action, bool showsPreview) = 0;
  virtual void hidePreview() = 0;
  virtual const std::optional<ActionID>& activePreviewActionID() const = 0;
};

// Shows nothing; stands in until the preview overlay exists.
class NoShortcutPreview final : public ShortcutPreviewCoordinating {
 public:
  void keyDown(const ActionID&, const std::optional<Action>&, bool) override {}
  void hidePreview() override { active_.reset(); }
  const std::optional<ActionID>& activePreviewActionID() const override { return active_; }

 private:
  std::optional<ActionID> active_;
};

class ShortcutManager {
 public:
  static constexpr const char* globalHotkeyRegistrationDidChange = "globalHotkeyRegistrationDidChange";
  static constexpr const char* workspacePrefix = "workspace.place.";

  struct Providers {
    std::function<bool()> isExecutionAvailable;
    std::function<bool()> isKeyboardTriggerEnabled;
    std::function<TriggerExecutionSettings()> executionSettings;
    std::function<bool()> isUserEnabled;
    std::function<bool()> isWorkspaceShortcutPaused;
    std::function<bool()> isWindowDetailsOpen;
    std::function<bool()> isRecording;
    // Calls its argument after each change of isRecording() until the subscription is dropped.
    std::function<platform::Subscription(std::function<void()>)> observeRecording;
    std::function<bool()> hasOwnKeyboardFocus;
    std::function<bool(Feature)> isFeatureAvailable;
    // The registry of the library of the moment (null: none).
    std::function<ActionRegistry*()> registry;
    // A released shortcut whose run failed without a toast.
    std::function<void()> beep;
    // Toast feedback for a result; answers whether a toast was (or had been) shown.
    std::function<bool(const ActionResult&, TriggerSource)> presentFeedback;
    static Providers live();
  };

  // `hotkeys` and `preview` null: the live registrar, no preview; `dispatch` null: the shared service.
  ShortcutManager(Providers providers, std::unique_ptr<ShortcutHotkeyControlling> hotkeys = nullptr,
                  std::unique_ptr<ShortcutPreviewCoordinating> preview = nullptr, ActionDispatchService* dispatch = nullptr);
  ~ShortcutManager();
  ShortcutManager(const ShortcutManager&) = delete;
  ShortcutManager& operator=(const ShortcutManager&) = delete;

  void start();
  void stop();
  void updateHotkeyRegistration();
  void reconcileSubscriptions();
  void syncShortcutNames();
  void runAction(const std::string& name);
  void executeAction(const std::string& name);
  // Re-reads the recording state; the recorder's coordinator calls it when recording starts or ends.
  void updateRecordingState();
  void actionCatalogDidChange(const void* sender);
  void registrationInputDidChange(const void* sender);

  bool isSettingsOpen{false};
  std::optional<std::function<void(const ActionID&)>> actionRunnerOverride;

  bool isRecording() const { return isRecording_; }
  const std::optional<std::pair<bool, bool>>& announcedRegistration() const { return announced_; }
  ShortcutHotkeyControlling& hotkeys() { return *hotkeys_; }
  Providers& providers() { return providers_; }

  // The six names whose arrival re-evaluates the hot keys.
  static const std::vector<std::string>& registrationInputs();

 private:
  bool mayRun(const std::string& id) const;
  void handle(const ActionID& id, platform::HotKeyEventKind kind);
  void keyDown(const ActionID& id);
  platform::Task<void> runRequest(ActionExecutionRequest request);

  Providers providers_;
  std::unique_ptr<ShortcutHotkeyControlling> hotkeys_;
  std::unique_ptr<ShortcutPreviewCoordinating> preview_;
  ActionDispatchService* dispatch_;
  std::unordered_map<ActionID, platform::Subscription> streamTasks_;
  // Names whose key-down arrived and whose key-up has not.
  std::unordered_set<ActionID> pressed_;
  platform::Subscription recordingObservation_;
  bool isRecording_{false};
  bool isTrackingRecording_{false};
  bool isObservingRegistrationInputs_{false};
  std::optional<std::pair<bool, bool>> announced_;
  platform::ObserverToken catalogObserver_;
  std::vector<platform::ObserverToken> inputObservers_;
  std::shared_ptr<ShortcutManager*> self_{std::make_shared<ShortcutManager*>(this)};
};

}  // namespace quillmere
