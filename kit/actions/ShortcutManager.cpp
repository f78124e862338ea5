/*
 * Turns the registrar's key events into action runs. start() declares names, subscribes to the
 * permitted actions and watches the inputs that decide the registrar's switch; those inputs lead
 * to updateHotkeyRegistration(), which works the switch out afresh from the providers. A key event
 * enters at handle(): a press is noted in pressed_ and may open the preview, a release passes
 * mayRun() and ends in a coroutine spawned on the main loop. Callbacks hold a weak reference to
 * self_, a shared cell with the manager's address, rather than a bare this.
 */
#include "kit/actions/ShortcutManager.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "core/services/AppPreferences.h"
#include "core/services/ErrorDescription.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/actions/WorkspaceShortcutPause.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/library/store/SnapshotSenders.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Sound.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Cancellation.h"
#include "platform/runloop/Caught.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {
// Looked up on every call rather than stored, so a platform installed later is picked up. Null
// makes the live control report disabled and ignore writes.
platform::HotKeys* registrar() {
  return platform::Platform::installed() ? platform::Platform::current().hotKeys : nullptr;
}

platform::NotificationCenter* notifications() {
  return platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
}

// Writes at most eight ids to keep the log line short; the rest are dropped without a mark, so
// read the counts logged beside the list for the true totals.
std::string quotedList(const std::vector<ActionID>& ids) {
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size() && i < 8; ++i) {
    if (i) text += ", ";
    text += "\"" + ids[i].rawValue() + "\"";
  }
  return text + "]";
}

// substr() clamps its length, so a text shorter than the prefix simply compares unequal.
bool startsWith(const std::string& text, std::string_view prefix) { return std::string_view(text).substr(0, prefix.size()) == prefix; }
}  // namespace

bool LiveShortcutHotkeyControl::isEnabled() const { return registrar() && registrar()->isEnabled(); }
void LiveShortcutHotkeyControl::setEnabled(bool enabled) {
  if (auto* r = registrar()) r->setEnabled(enabled);
}
void LiveShortcutHotkeyControl::declare(const std::string& name) {
  if (auto* r = registrar()) r->declare(name);
}
platform::Subscription LiveShortcutHotkeyControl::events(const std::string& name,
                                                         std::function<void(platform::HotKeyEventKind)> handler) {
  if (auto* r = registrar()) return r->observe(name, std::move(handler));
  return {};
}

// The closures capture nothing and look their service up when called, so a replaced library
// snapshot, registry or input source is seen at the next question.
ShortcutManager::Providers ShortcutManager::Providers::live() {
  Providers p;
  p.isExecutionAvailable = [] { return ExecutionAvailabilityController::shared().isUserEnabled(); };
  p.isKeyboardTriggerEnabled = [] { return LibraryRuntimeSnapshot::current()->triggerSettings.triggerKeyboardEnabled; };
  p.executionSettings = [] { return LibraryRuntimeSnapshot::currentExecutionSettings(); };
  p.isUserEnabled = [] { return AppPreferences::isEnabled(); };
  p.isWorkspaceShortcutPaused = [] { return WorkspaceShortcutPause::shared().isPaused(); };
  // The workspaces window and the shortcut recorder install their sources when they start.
  p.isWindowDetailsOpen = [] {
    const auto* source = WindowDetailsSheetSource::installed();
    return source && source->isWindowDetailsOpen();
  };
  p.isRecording = [] {
    const auto* source = ShortcutRecordingSource::installed();
    return source && source->isRecording();
  };
  // start() asks for this once per tracking period, so only a source installed by then is observed
  // through it; updateRecordingState() remains the direct way to report a change.
  p.observeRecording = [](std::function<void()> onChange) {
    auto* source = ShortcutRecordingSource::installed();
    return source ? source->observeRecording(std::move(onChange)) : platform::Subscription();
  };
  p.hasOwnKeyboardFocus = [] {
    if (!platform::Platform::installed() || !platform::Platform::current().ownApplication) return false;
    const auto& app = *platform::Platform::current().ownApplication;
    // A missing key window is passed on as null together with the active state, leaving that case
    // to protects().
    auto key = app.keyWindow();
    return OwnWindowProtection::protects(key ? &*key : nullptr, app.isActive());
  };
  p.isFeatureAvailable = [](Feature feature) { return FeatureGate::isAvailable(feature); };
  p.registry = [] { return ActionRegistry::current(); };
  p.beep = [] {
    if (platform::Platform::installed() && platform::Platform::current().sound) platform::Platform::current().sound->beep();
  };
  p.presentFeedback = [](const ActionResult& result, TriggerSource source) {
    return RuntimeToastPresenter::shared().presentFeedback(result, source);
  };
  return p;
}

ShortcutManager::ShortcutManager(Providers providers, std::unique_ptr<ShortcutHotkeyControlling> hotkeys,
                                 std::unique_ptr<ShortcutPreviewCoordinating> preview, ActionDispatchService* dispatch)
    : providers_(std::move(providers)),
      hotkeys_(hotkeys ? std::move(hotkeys) : std::make_unique<LiveShortcutHotkeyControl>()),
      preview_(preview ? std::move(preview) : std::make_unique<NoShortcutPreview>()),
      dispatch_(dispatch) {
  // self_ is the last member and is initialised before this body runs, so the callback can already
  // take a weak reference to it. This observer belongs to the manager's whole life, not to start()
  // and stop().
  if (auto* center = notifications()) {
    catalogObserver_ = center->addObserver(
        "actionCatalogDidChange",
        [weak = std::weak_ptr<ShortcutManager*>(self_)](const platform::Notification& n) {
          if (auto self = weak.lock()) (*self)->actionCatalogDidChange(n.object);
        });
  }
}

// Key events and posted rereads test the cell for null, so emptying it first makes a late one do
// nothing. The key subscriptions are then dropped while the other members still exist.
ShortcutManager::~ShortcutManager() {
  *self_ = nullptr;
  streamTasks_.clear();
}


// The application and window names cover moves of the keyboard focus that hasOwnKeyboardFocus()
// reports, and the snapshot name covers the library's trigger settings. Recording is absent
// because it has its own observation.
const std::vector<std::string>& ShortcutManager::registrationInputs() {
  static const std::vector<std::string> names{"NSApplicationDidBecomeActiveNotification", "NSApplicationDidResignActiveNotification",
                                              "NSWindowDidBecomeKeyNotification",         "NSWindowDidResignKeyNotification",
                                              ExecutionAvailabilityController::didChangeNotification,
                                              kLibrarySnapshotDidChangeNotification};
  return names;
}

// May be called again: the two flags keep the observers from being added twice, while names,
// subscriptions and the switch are brought up to date each time.
void ShortcutManager::start() {
  syncShortcutNames();
  reconcileSubscriptions();
  if (!isTrackingRecording_) {
    isTrackingRecording_ = true;
    updateRecordingState();
    if (providers_.observeRecording) {
      // The change may be reported from anywhere; the state is read again on the main loop.
      recordingObservation_ = providers_.observeRecording([weak = std::weak_ptr<ShortcutManager*>(self_)] {
        auto reread = [weak] {
          auto self = weak.lock();
          // A reread posted before stop() can run after it; the tracking flag then discards it.
          if (self && *self && (*self)->isTrackingRecording_) (*self)->updateRecordingState();
        };
        if (platform::Platform::installed() && platform::Platform::current().mainLoop)
          platform::Platform::current().mainLoop->post(std::move(reread));
        else
          reread();
      });
    }
  }
  if (!isObservingRegistrationInputs_) {
    isObservingRegistrationInputs_ = true;
    if (auto* center = notifications()) {
      for (const auto& name : registrationInputs())
        inputObservers_.push_back(center->addObserver(
            name, [weak = std::weak_ptr<ShortcutManager*>(self_)](const platform::Notification& n) {
              if (auto self = weak.lock(); self && *self) (*self)->registrationInputDidChange(n.object);
            }));
    }
  }
  // Needed even after updateRecordingState(), which returns early when the recording state has not
  // changed and so would leave the switch unset on an ordinary first start.
  updateHotkeyRegistration();
  Logger::info("ShortcutManager started global events stream");
}

// Subscriptions go before pressed_ is emptied, so no further press can be noted through them.
// Clearing the tracking flag also silences a reread that is already posted.
void ShortcutManager::stop() {
  streamTasks_.clear();
  pressed_.clear();
  isTrackingRecording_ = false;
  recordingObservation_.cancel();
  if (isObservingRegistrationInputs_) {
    inputObservers_.clear();
    isObservingRegistrationInputs_ = false;
  }
  preview_->hidePreview();
  Logger::info("ShortcutManager stopped");
}

void ShortcutManager::updateHotkeyRegistration() {
  // All conditions must hold: with the user switch and the keyboard trigger on but a recorder
  // recording, the result is true && true && !true, so the hot keys go off and the recorder can
  // receive the keys.
  const bool on = providers_.isUserEnabled() && providers_.isKeyboardTriggerEnabled() &&
                  !(providers_.isRecording() || providers_.hasOwnKeyboardFocus());
  if (on != hotkeys_->isEnabled()) {
    hotkeys_->setEnabled(on);
    Logger::debug(std::string("ShortcutManager: global hotkeys ") + (on ? "registered" : "released"));
  }
  if (!on) {
    preview_->hidePreview();
    // The registrar delivers no release of a key held while its hot keys are off.
    pressed_.clear();
  }
  // The switch is read back from the registrar instead of using `on`, so observers hear the state
  // it really has; without a registrar that stays false.
  const std::pair<bool, bool> pair{hotkeys_->isEnabled(), isRecording_};
  if (announced_ && *announced_ == pair) return;
  // Stored before posting, so an observer that calls back in with the state unchanged returns
  // above instead of posting again. After {true, false}, the start of recording gives {false,
  // true} and is announced once.
  announced_ = pair;
  if (auto* center = notifications()) center->post(globalHotkeyRegistrationDidChange, this);
}

void ShortcutManager::updateRecordingState() {
  const bool recording = providers_.isRecording();
  if (recording == isRecording_) return;
  // Stored before the update because the announced pair contains this copy, while the switch
  // itself is decided by asking the provider again.
  isRecording_ = recording;
  updateHotkeyRegistration();
}

void ShortcutManager::registrationInputDidChange(const void* sender) {
  if (SnapshotSenders::isForeign(sender)) return;
  updateHotkeyRegistration();
}

void ShortcutManager::actionCatalogDidChange(const void* sender) {
  if (SnapshotSenders::isForeign(sender)) return;
  syncShortcutNames();
  reconcileSubscriptions();
}

// Declares every cached action, including those whose feature is unavailable; that filter is
// applied in reconcileSubscriptions(). Without a registry nothing is declared and zero is logged.
void ShortcutManager::syncShortcutNames() {
  const ActionRegistry* registry = providers_.registry();
  std::size_t count = 0;
  if (registry) {
    for (const auto& entry : registry->cachedAllActions()) hotkeys_->declare(entry.id.rawValue());
    count = registry->cachedAllActions().size();
  }
  Logger::info("ShortcutManager declared " + std::to_string(count) + " shortcut names");
}

// Applies only the difference between wanted and existing subscriptions. With a and b wanted and b
// and c subscribed, c is dropped, a is added and b is left alone, so a press of b in progress
// still gets its release. Without a registry nothing is wanted and all subscriptions go.
void ShortcutManager::reconcileSubscriptions() {
  std::unordered_set<ActionID> desired;
  if (const ActionRegistry* registry = providers_.registry()) {
    for (const auto& entry : registry->cachedAllActions()) {
      auto feature = entry.id.requiredFeature();
      // An action that requires no feature is always wanted.
      if (!feature || providers_.isFeatureAvailable(*feature)) desired.insert(entry.id);
    }
  }
  const std::size_t currentCount = streamTasks_.size();
  // Collected first because erasing from streamTasks_ inside the loop over it would invalidate the
  // iterator in use.
  std::vector<ActionID> removed, added;
  for (const auto& [id, task] : streamTasks_)
    if (!desired.count(id)) removed.push_back(id);
  for (const auto& id : desired)
    if (!streamTasks_.count(id)) added.push_back(id);
  for (const auto& id : removed) {
    streamTasks_.erase(id);
    // The release can no longer arrive once the subscription is gone, so a remembered press would
    // otherwise linger and match a later, unrelated key-up.
    pressed_.erase(id);
    if (preview_->activePreviewActionID() == id) preview_->hidePreview();
  }
  for (const auto& id : added) {
    // The map entry owns the subscription; erasing it is what ends the events for this id.
    streamTasks_.emplace(id, hotkeys_->events(id.rawValue(), [weak = std::weak_ptr<ShortcutManager*>(self_), id](platform::HotKeyEventKind kind) {
      auto self = weak.lock();
      if (!self || !*self) return;
      (*self)->handle(id, kind);
    }));
  }
  // "current" is the wanted number, "subscribed" the number before this call. The example above
  // logs current=2 subscribed=2 added=1 removed=1.
  Logger::info("[ShortcutManager] reconcileSubscriptions current=" + std::to_string(desired.size()) +
               " subscribed=" + std::to_string(currentCount) + " added=" + std::to_string(added.size()) +
               " removed=" + std::to_string(removed.size()) + " addedIDs=" + quotedList(added) +
               " removedIDs=" + quotedList(removed));
}

// Asked on press and again on release, since the state can change while the key is held. Recording
// and own keyboard focus block every id. Ids with the workspace prefix then depend on the user
// switch, the pause and the details sheet, not on isExecutionAvailable(), which governs the
// others.
bool ShortcutManager::mayRun(const std::string& id) const {
  if (providers_.isRecording() || providers_.hasOwnKeyboardFocus()) return false;
  if (startsWith(id, workspacePrefix))
    return providers_.isUserEnabled() && !providers_.isWorkspaceShortcutPaused() &&
           !(isSettingsOpen && providers_.isWindowDetailsOpen());
  return providers_.isExecutionAvailable();
}

void ShortcutManager::handle(const ActionID& id, platform::HotKeyEventKind kind) {
  if (kind == platform::HotKeyEventKind::keyDown) {
    pressed_.insert(id);
    keyDown(id);
    return;
  }
  // Done before the pressed_ test, so the preview closes even when the press has been forgotten
  // meanwhile.
  if (preview_->activePreviewActionID() == id) preview_->hidePreview();
  // erase() returns how many entries it removed; zero means there was no remembered press, and
  // nothing runs.
  if (!pressed_.erase(id)) return;
  runAction(id.rawValue());
}

// Concerns only the preview. Returning early leaves the press in pressed_, and the release is
// judged afresh by runAction().
void ShortcutManager::keyDown(const ActionID& id) {
  if (!mayRun(id.rawValue())) return;
  if (!providers_.isKeyboardTriggerEnabled()) return;
  const bool showsPreview = providers_.executionSettings().keyboardPresentation == TriggerPresentation::previewFirst;
  // Stays empty when the registry is missing or does not know the id; the preview is still told
  // and has to cope with that.
  std::optional<Action> action;
  if (const ActionRegistry* registry = providers_.registry())
    if (const RegisteredAction* entry = registry->find(id)) action = entry->action;
  preview_->keyDown(id, action, showsPreview);
}

void ShortcutManager::runAction(const std::string& name) {
  if (!mayRun(name)) {
    Logger::info("Ignored shortcut " + name + ": execution is currently unavailable");
    return;
  }
  // The optional may hold an empty function, and calling one would throw, so both are tested. An
  // override replaces executeAction() entirely, including its keyboard trigger check.
  if (actionRunnerOverride && *actionRunnerOverride)
    (*actionRunnerOverride)(ActionID(name));
  else
    executeAction(name);
}

void ShortcutManager::executeAction(const std::string& name) {
  if (!providers_.isKeyboardTriggerEnabled()) return;
  Logger::info("Shortcut triggered for action: " + name);
  ActionExecutionRequest request;
  request.actionID = ActionID(name);
  request.source = TriggerSource::keyboard;
  request.bindingKey = "shortcut:" + name;
  request.recordsAnalytics = true;
  platform::MainLoop* loop = platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr;
  // The run is a coroutine that needs a loop; without one the request is dropped.
  if (!loop) return;
  platform::spawn(*loop, runRequest(std::move(request)));
}

// The request is taken by value so that it lives in the coroutine's frame after executeAction()
// has returned. Past the co_await only locals may be used.
platform::Task<void> ShortcutManager::runRequest(ActionExecutionRequest request) {
  // The run keeps what it needs; the manager may be gone when the result arrives.
  ActionDispatchService& dispatch = dispatch_ ? *dispatch_ : ActionDispatchService::shared();
  // Copied now because the request is moved into apply() below, and the log lines still need the
  // id.
  const std::string id = request.actionID.rawValue();
  auto beep = providers_.beep;
  auto feedback = providers_.presentFeedback;
  const auto applied = co_await platform::caught(dispatch.apply(std::move(request)));
  if (const auto& result = applied.value) {
    // A run the next shortcut superseded ends quietly, as a thrown cancellation does.
    if (result->wasCancelled()) co_return;
    switch (result->outcome) {
      case ActionResult::Outcome::refusedOwnWindow: break;
      case ActionResult::Outcome::success: Logger::info("Successfully applied action: " + id); break;
      default:
        Logger::error("Failed to apply action: " + id);
        // The beep is the fallback: it sounds when there is no feedback function or when that
        // function answers that no toast was shown. A refusal for the program's own window gets
        // neither.
        if (!(feedback && feedback(*result, TriggerSource::keyboard)) && beep) beep();
    }
    co_return;
  }
  if (applied.isCancellation()) co_return;
  // A thrown error carries no ActionResult to present, so it is logged and answered with the beep
  // alone.
  Logger::error("Failed to apply action " + id + ": " + describeError(applied.error));
  if (beep) beep();
}

}  // namespace quillmere
