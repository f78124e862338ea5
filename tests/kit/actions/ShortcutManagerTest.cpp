// The shortcut manager's decisions with a registrar and a preview that record what they are told: when
// the hot keys are on and announced, which releases run an action, and how presses drive the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/actions/ShortcutManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/kit/windows/WindowsFixture.h"

namespace quillmere::testing {
namespace {

using K = platform::HotKeyEventKind;

// Stands in for the hot key centre. The handlers map holds the listeners that are subscribed now,
// since ending a subscription erases its entry, so the tests read it to learn who is still
// listening.
class RecordingHotkeys final : public ShortcutHotkeyControlling {
 public:
  bool isEnabled() const override { return enabled; }
  void setEnabled(bool on) override { enabled = on; }
  void declare(const std::string& name) override { declared.push_back(name); }
  platform::Subscription events(const std::string& name, std::function<void(K)> handler) override {
    handlers[name] = std::move(handler);
    return platform::Subscription([this, name] { handlers.erase(name); });
  }
  // Delivers one event at once, in the caller's turn. A name without a listener is a test failure,
  // but the assertion leaves only this function, and the test goes on after the call.
  void send(const std::string& name, K kind) {
    auto it = handlers.find(name);
    ASSERT_NE(it, handlers.end()) << name << " has no listener";
    it->second(kind);
  }

  bool enabled{false};
  std::vector<std::string> declared;
  std::map<std::string, std::function<void(K)>> handlers;
};

class RecordingPreview final : public ShortcutPreviewCoordinating {
 public:
  // Counts each press, but opens a preview only for a known action that asks for one and is not
  // already shown. The repeats of a held key therefore raise keyDowns and leave opened at 1.
  void keyDown(const ActionID& id, const std::optional<Action>& action, bool showsPreview) override {
    ++keyDowns;
    if (action && showsPreview && active_ != id) {
      ++opened;
      active_ = id;
    }
  }
  // Counts each call, including those made while no preview is shown.
  void hidePreview() override {
    ++hides;
    active_.reset();
  }
  const std::optional<ActionID>& activePreviewActionID() const override { return active_; }

  int keyDowns{0}, opened{0}, hides{0};

 private:
  std::optional<ActionID> active_;
};

// A recorder coordinator as the manager sees it.
class FakeRecording final : public ShortcutRecordingSource {
 public:
  bool isRecording() const override { return recording; }
  bool isRecordingSwitcherShortcut() const override { return false; }
  // Keeps a single callback, which ending the subscription clears, so a set callback means that
  // someone is observing. The observers counter is not lowered again and tells how often an
  // observation was begun.
  platform::Subscription observeRecording(std::function<void()> onChange) override {
    ++observers;
    callback = std::move(onChange);
    return platform::Subscription([this] { callback = nullptr; });
  }
  // Changes the state first and then tells the observer, which may read it back. Writing the field
  // directly changes the state without a notice.
  void set(bool on) {
    recording = on;
    if (callback) callback();
  }
  bool recording{false};
  int observers{0};
  std::function<void()> callback;
};

const std::string kLeft = "layout.place.preset.leftHalf";
const std::string kWorkspace = "workspace.place.6F9619FF-8B86-D011-B42D-00C04FC964FF";

class ShortcutManagerTest : public WindowsTest {
 public:  // the table of WhoMayRun sets the inputs
  // The providers read the fixture's fields each time they are asked, so a test changes a field
  // and the manager's next evaluation sees it. The manager is declared after the fields they
  // capture and is destroyed before them.
  ShortcutManagerTest() : registry(std::make_shared<ActionCatalog>()) {
    ShortcutManager::Providers p;
    p.isExecutionAvailable = [this] { return executionAvailable; };
    p.isKeyboardTriggerEnabled = [this] { return keyboardTrigger; };
    p.executionSettings = [this] {
      TriggerExecutionSettings s;
      s.keyboardPresentation = presentation;
      return s;
    };
    p.isUserEnabled = [this] { return userEnabled; };
    p.isWorkspaceShortcutPaused = [this] { return workspacePaused; };
    p.isWindowDetailsOpen = [this] { return detailsOpen; };
    p.isRecording = [this] { return recording.isRecording(); };
    p.observeRecording = [this](std::function<void()> f) { return recording.observeRecording(std::move(f)); };
    p.hasOwnKeyboardFocus = [this] { return ownFocus; };
    p.isFeatureAvailable = [this](Feature) { return featuresAvailable; };
    p.registry = [this] { return &registry; };
    auto keys = std::make_unique<RecordingHotkeys>();
    auto shown = std::make_unique<RecordingPreview>();
    // The raw pointers are taken before the ownership moves to the manager. They stay usable as
    // long as the manager lives.
    hotkeys = keys.get();
    preview = shown.get();
    manager = std::make_unique<ShortcutManager>(std::move(p), std::move(keys), std::move(shown));
    // Replaces the running of an action by a record of its id, so the tests see which requests
    // passed the checks without moving a window.
    manager->actionRunnerOverride = [this](const ActionID& id) { runs.push_back(id.rawValue()); };
    announcements = sim.notifications().addObserver(ShortcutManager::globalHotkeyRegistrationDidChange,
                                                    [this](const platform::Notification&) { ++announced; });
  }

  bool executionAvailable{true}, keyboardTrigger{true}, userEnabled{true}, workspacePaused{false}, detailsOpen{false},
      ownFocus{false}, featuresAvailable{true};
  TriggerPresentation presentation{TriggerPresentation::instant};
  FakeRecording recording;
  ActionRegistry registry;
  RecordingHotkeys* hotkeys{nullptr};
  RecordingPreview* preview{nullptr};
  std::unique_ptr<ShortcutManager> manager;
  std::vector<std::string> runs;
  int announced{0};
  platform::ObserverToken announcements;
};

TEST_F(ShortcutManagerTest, TheFirstEvaluationAnnouncesAndLaterOnesOnlyWhenSwitchOrRecordingChange) {
  // The switch is already where the evaluation will put it, so the first announcement cannot come
  // from a change of the switch.
  hotkeys->enabled = true;
  manager->updateHotkeyRegistration();
  EXPECT_EQ(announced, 1) << "announced although the switch did not move";
  manager->updateHotkeyRegistration();
  EXPECT_EQ(announced, 1);
  manager->isSettingsOpen = true;
  manager->updateHotkeyRegistration();
  EXPECT_TRUE(hotkeys->enabled) << "the settings window alone keeps hot keys on";
  ownFocus = true;
  manager->updateHotkeyRegistration();
  EXPECT_FALSE(hotkeys->enabled);
  // The count was 1 before the settings window opened, so the evaluation that left the hot keys on
  // announced nothing.
  EXPECT_EQ(announced, 2);
}

TEST_F(ShortcutManagerTest, RecordingTurnsHotKeysOffWithinOneTurnAndStopEndsTheObservation) {
  manager->start();
  EXPECT_TRUE(hotkeys->enabled);
  // The pair holds whether the hot keys are on, then whether a recording is in progress.
  EXPECT_EQ(manager->announcedRegistration(), (std::pair{true, false}));
  recording.set(true);
  EXPECT_TRUE(hotkeys->enabled) << "read again on the loop, not in the callback";
  // The callback only schedules the evaluation, so the loop has to run before the switch moves.
  // The same holds when the recording ends.
  loop.runUntilIdle();
  EXPECT_FALSE(hotkeys->enabled);
  EXPECT_EQ(manager->announcedRegistration(), (std::pair{false, true}));
  recording.set(false);
  loop.runUntilIdle();
  EXPECT_TRUE(hotkeys->enabled);
  EXPECT_EQ(manager->announcedRegistration(), (std::pair{true, false}));

  manager->stop();
  EXPECT_FALSE(recording.callback) << "stop drops the observation";
  manager->start();
  // One observation for each of the two starts; the first one ended with the stop.
  EXPECT_EQ(recording.observers, 2);
  // With the fixture's defaults each registered action is eligible, so the number of listeners
  // equals the number of actions.
  EXPECT_EQ(hotkeys->handlers.size(), registry.cachedAllActions().size()) << "the same listeners, none twice";
}

TEST_F(ShortcutManagerTest, OnlyTheReleaseOfAPressThatArrivedRunsItsActionOnce) {
  manager->start();
  hotkeys->send(kLeft, K::keyUp);
  EXPECT_TRUE(runs.empty()) << "a key-up without its key-down";
  // The press arms the action, a repeat changes nothing, and the first release runs it and disarms
  // it. That is why the second release adds no run.
  hotkeys->send(kLeft, K::keyDown);
  hotkeys->send(kLeft, K::keyDown);  // the key is held: repeats
  EXPECT_TRUE(runs.empty()) << "nothing runs on the press";
  hotkeys->send(kLeft, K::keyUp);
  hotkeys->send(kLeft, K::keyUp);
  EXPECT_EQ(runs, std::vector<std::string>{kLeft});

  // The hot keys go off while the key is held: its later release runs nothing.
  runs.clear();
  hotkeys->send(kLeft, K::keyDown);
  ownFocus = true;
  manager->updateHotkeyRegistration();
  ownFocus = false;
  // The hot keys are on again before the release arrives, so it is not the switch that stops the
  // action. The press was forgotten when they went off.
  manager->updateHotkeyRegistration();
  hotkeys->send(kLeft, K::keyUp);
  EXPECT_TRUE(runs.empty());
}

TEST_F(ShortcutManagerTest, PreviewFirstShowsOnPressOnceAndTheReleaseClosesItAndRuns) {
  presentation = TriggerPresentation::previewFirst;
  manager->start();
  hotkeys->send(kLeft, K::keyDown);
  hotkeys->send(kLeft, K::keyDown);
  EXPECT_EQ(preview->opened, 1);
  EXPECT_EQ(preview->activePreviewActionID(), ActionID(kLeft));
  // Another shortcut's release leaves this preview alone.
  hotkeys->send("layout.place.preset.rightHalf", K::keyUp);
  EXPECT_EQ(preview->activePreviewActionID(), ActionID(kLeft));
  hotkeys->send(kLeft, K::keyUp);
  EXPECT_FALSE(preview->activePreviewActionID());
  EXPECT_EQ(runs, std::vector<std::string>{kLeft});

  // Changed without a restart: the presentation is asked for at each press. The preview was closed
  // by the release, so a press that asked for one would raise the count to 2.
  presentation = TriggerPresentation::animated;
  hotkeys->send(kLeft, K::keyDown);
  EXPECT_EQ(preview->opened, 1) << "no preview unless preview first";
}

TEST_F(ShortcutManagerTest, AnActionThatBecomesIneligibleLosesItsListenerAndItsPreview) {
  presentation = TriggerPresentation::previewFirst;
  manager->start();
  const std::string extended = "core.focus.left";
  // The test needs an action that depends on a feature; otherwise turning the features off would
  // prove nothing.
  ASSERT_TRUE(ActionID(extended).requiredFeature());
  hotkeys->send(extended, K::keyDown);
  ASSERT_EQ(preview->activePreviewActionID(), ActionID(extended));
  featuresAvailable = false;
  // The reconcile does both: it ends the listener of the action that lost its feature and closes
  // the preview its held key had opened.
  manager->reconcileSubscriptions();
  EXPECT_FALSE(preview->activePreviewActionID());
  EXPECT_FALSE(hotkeys->handlers.count(extended));
  EXPECT_TRUE(hotkeys->handlers.count(kLeft)) << "a basic action needs no feature";
}

TEST_F(ShortcutManagerTest, WhoMayRun) {
  struct Case {
    const char* what;
    std::function<void(ShortcutManagerTest&)> set;
    bool layoutRuns, workspaceRuns;
  };
  // Recording and keyboard focus in an own window stop both kinds. Unavailable execution stops
  // layouts only; the user switch and the pause stop workspaces only. The details sheet matters
  // only together with the settings window, and then for workspaces alone.
  const std::vector<Case> cases{
      {"all clear", [](ShortcutManagerTest&) {}, true, true},
      {"recording", [](ShortcutManagerTest& t) { t.recording.recording = true; }, false, false},
      {"own window has the keyboard", [](ShortcutManagerTest& t) { t.ownFocus = true; }, false, false},
      {"execution unavailable", [](ShortcutManagerTest& t) { t.executionAvailable = false; }, false, true},
      {"user switch off", [](ShortcutManagerTest& t) { t.userEnabled = false; }, true, false},
      {"workspace shortcuts paused", [](ShortcutManagerTest& t) { t.workspacePaused = true; }, true, false},
      {"details sheet open, settings closed", [](ShortcutManagerTest& t) { t.detailsOpen = true; }, true, true},
      {"details sheet open in the settings",
       [](ShortcutManagerTest& t) {
         t.detailsOpen = true;
         t.manager->isSettingsOpen = true;
       },
       true, false},
  };
  for (const auto& c : cases) {
    // Every input the table touches goes back to its clear value first, so a case shows the effect
    // of its own change and not of the one before. The recording flag is written directly, without
    // telling an observer.
    executionAvailable = userEnabled = true;
    workspacePaused = detailsOpen = ownFocus = recording.recording = manager->isSettingsOpen = false;
    c.set(*this);
    runs.clear();
    // Called directly, without a press and a release, so only the checks on who may run decide.
    manager->runAction(kLeft);
    manager->runAction(kWorkspace);
    // Counting instead of searching also catches an action that runs twice.
    EXPECT_EQ(std::count(runs.begin(), runs.end(), kLeft), c.layoutRuns ? 1 : 0) << c.what;
    EXPECT_EQ(std::count(runs.begin(), runs.end(), kWorkspace), c.workspaceRuns ? 1 : 0) << c.what;
  }
}

TEST_F(ShortcutManagerTest, AReleaseWithKeyboardTriggersOffIsDroppedSilently) {
  // Without the override the manager takes its own path to execution, the one that would write to
  // the log.
  manager->actionRunnerOverride.reset();
  keyboardTrigger = false;
  manager->executeAction(kLeft);
  // The loop is drained before the log is read, so a line written in a later turn would be found
  // too. Neither the message for a run nor the one for a refusal may appear.
  loop.runUntilIdle();
  EXPECT_FALSE(logged("Shortcut triggered"));
  EXPECT_FALSE(logged("Ignored shortcut"));
}

}  // namespace
}  // namespace quillmere::testing
