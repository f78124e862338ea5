// The shortcut recorder over a seeded library on the simulated desktop: keys typed into a window of the
// program reach the recording chip through the coordinator's monitor; the availability and conflict
// rules, the alerts (answered by a stand-in user), reassignment in library and staged storage, clearing
// and failed writes, and two chips handing the recording over.
#include <gtest/gtest.h>

#include "kit/actions/DeferredShortcutRecorder.h"
#include "kit/actions/ShortcutAvailability.h"
#include "kit/actions/ShortcutConflictResolver.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/actions/ShortcutRecordingCoordinator.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/ModalAlert.h"
#include "platform/appkit/HotKeyText.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/support/AnsweringAlerts.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using platform::HotKeyShortcut;
using platform::KeyCode;
using Model = ShortcutRecorder::Model;

// Types keys at recorder chips and reads the outcome back from the hot key registrar, the chip's
// own state and the library snapshot, which have to agree after a library write and stay unchanged
// after a refused one. The chips of a case normally share one coordinator, so starting one
// recording ends another. The window bridge, alert runner, main menu and takeover reader are
// process-wide, so the fixture puts them in place and clears them around each case.
constexpr std::uint64_t kCtrl = HotKeyShortcut::controlFlag, kOpt = HotKeyShortcut::optionFlag,
                        kShift = HotKeyShortcut::shiftFlag, kCmd = HotKeyShortcut::commandFlag;
const char* const kLeftHalf = "layout.place.preset.leftHalf";
const char* const kRightHalf = "layout.place.preset.rightHalf";

// Each case gets its own coordinator with the key monitor on, a titled key window to type into,
// and an alert runner that records every request and answers it at once. Cases set `answer` after
// construction, so the runner has to see its current value when an alert appears.
class ShortcutRecorderTest : public LibraryGraphTest {
 protected:
  ShortcutRecorderTest() : bridge(desktop, &sim.notifications()) {
    // Comes before the window is made, since a window built without an explicit bridge relies on
    // the default one.
    ui::Window::setDefaultBridge(&bridge);
    coordinator = std::make_unique<ShortcutRecordingCoordinator>(sim.notifications(), true);
    window = std::make_unique<ui::Window>(Rect{100, 100, 400, 300}, ui::kTitled | ui::kClosable);
    window->setContentRootView(ui::Text("pane"));
    window->makeKeyAndOrderFront();
    ModalAlert::runner() = testing::answeringWith(alerts, answer);
    loop.runUntilIdle();
  }
  // Undoes the setup in dependency order: the chips go before the coordinator they were given, and
  // the window goes while its bridge is still the default. The globals must not outlive the
  // fixture members and test locals they refer to.
  ~ShortcutRecorderTest() override {
    ModalAlert::runner() = nullptr;
    ui::setMainMenu(nullptr);
    ShortcutRecorder::setSwitcherTakeoverReader(nullptr);
    chips.clear();
    window.reset();
    coordinator.reset();
    ui::Window::setDefaultBridge(nullptr);
  }

  // Makes a chip that is on screen but not yet recording. The models sit behind unique_ptr, so a
  // returned reference stays valid when the vector grows, and a second chip for the same action
  // leaves the earlier one alive until teardown.
  Model& chip(const std::string& name, ShortcutRecorderStorage storage = ShortcutRecorderStorage::library()) {
    chips.push_back(std::make_unique<Model>(name, storage, *coordinator));
    chips.back()->appear(false);
    return *chips.back();
  }
  // A key-down (and up) typed into the program's key window, as the keyboard sends it.
  void type(std::uint16_t keyCode, std::uint64_t flags, bool repeat = false) {
    ui::KeyEvent down = ui::KeyEvent::named(platform::keyNameForCode(keyCode), flags, repeat);
    down.keyCode = keyCode;
    // Adds the flags the key itself carries to those the caller passes, as a real event would. F5
    // typed with 0 is still expected to be stored with 0, so such flags must not end up in the
    // saved shortcut.
    down.modifierFlags = flags | platform::intrinsicKeyFlags(keyCode);
    window->sendKey(down);
    // Lets queued work finish, so callers can check the result right after typing.
    loop.runUntilIdle();
  }
  // Reads what the hot key registrar holds under this name, which can differ from the library: a
  // staged chip changes the registrar alone.
  std::optional<HotKeyShortcut> registrar(const std::string& name) { return sim.hotKeys().shortcut(name); }
  int beeps() { return sim.sound().beepCount(); }
  // Makes the database reject one kind of write to the bindings table. RAISE(ABORT) fails the
  // statement and undoes its changes, so the code under test sees an ordinary write error. The
  // text in `when` goes straight into the SQL and must be a trigger event such as INSERT or
  // DELETE. The trigger stays until it is dropped.
  void refuseWrites(const char* when) {
    database->write([when](DatabaseConnection& c) {
      c.execute(std::string("CREATE TRIGGER refuse BEFORE ") + when + " ON shortcutBindingRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
  }

  sim::SimWindowBridge bridge;
  std::unique_ptr<ShortcutRecordingCoordinator> coordinator;
  std::unique_ptr<ui::Window> window;
  std::vector<std::unique_ptr<Model>> chips;
  std::vector<ModalAlert::Request> alerts;
  std::string answer;  // the button the stand-in user chooses; else the default one
};

TEST_F(ShortcutRecorderTest, RecordingTakesKeysFromTheWindowAndTheHotKeysStayOffMeanwhile) {
  const auto before = registrar(kLeftHalf);
  ASSERT_TRUE(before);
  Model& left = chip(kLeftHalf);
  EXPECT_EQ(left.title(), platform::hotKeyDisplayText(*before));
  left.startRecording();
  EXPECT_TRUE(coordinator->isRecording());
  EXPECT_TRUE(coordinator->hasMonitor());
  EXPECT_EQ(left.title(), "Press keys\u2026");

  struct Case {
    const char* what;
    std::uint16_t key;
    std::uint64_t flags;
    bool stillRecording;
    int beeps;
  };
  // No row ends the recording, so the single startRecording above serves them all; a row that
  // ended it would leave the next one typing at an idle chip.
  const Case cases[] = {
      {"a letter alone beeps", KeyCode::a, 0, true, 1},
      {"shift alone counts as none", KeyCode::a, kShift, true, 1},
      {"shift with delete is no clear", KeyCode::deleteKey, kShift, true, 1},
  };
  for (const auto& c : cases) {
    // The beep counter only grows over a case, so each row compares it with the value taken just
    // before its own key.
    const int was = beeps();
    type(c.key, c.flags);
    EXPECT_EQ(left.isRecording().peek(), c.stillRecording) << c.what;
    EXPECT_EQ(beeps() - was, c.beeps) << c.what;
  }
  // Holding a key: one capture per repeat, each beeping.
  const int was = beeps();
  type(KeyCode::b, 0);
  type(KeyCode::b, 0, true);
  EXPECT_EQ(beeps() - was, 2);

  // Escape with modifiers still cancels, and frees the hot keys again.
  type(KeyCode::escape, kCmd);
  EXPECT_FALSE(left.isRecording().peek());
  EXPECT_FALSE(coordinator->isRecording());
  EXPECT_FALSE(coordinator->hasMonitor());
  // A cancelled recording leaves the binding exactly as it was before the chip was opened.
  EXPECT_EQ(registrar(kLeftHalf), before);
}

TEST_F(ShortcutRecorderTest, AFunctionKeyAloneIsAcceptedAndDeleteClears) {
  Model& left = chip(kLeftHalf);
  left.startRecording();
  // A function key needs no modifier, unlike the letter A, which only beeps when typed with no
  // flags.
  type(KeyCode::f5, 0);
  EXPECT_FALSE(left.isRecording().peek());
  EXPECT_EQ(registrar(kLeftHalf), HotKeyShortcut(KeyCode::f5, 0));
  EXPECT_EQ(left.currentShortcut().peek(), HotKeyShortcut(KeyCode::f5, 0));
  EXPECT_EQ(graph->library().snapshotStore().shortcutBindings().peek().at(ActionID(kLeftHalf)), (KeyboardShortcut{KeyCode::f5, 0}));

  left.startRecording();
  // Without modifiers, delete during a recording removes the binding instead of being recorded.
  // The registrar, the chip and the library snapshot must all lose it, and the title falls back to
  // the idle prompt.
  type(KeyCode::forwardDelete, 0);
  EXPECT_FALSE(registrar(kLeftHalf));
  EXPECT_FALSE(left.currentShortcut().peek());
  EXPECT_EQ(graph->library().snapshotStore().shortcutBindings().peek().count(ActionID(kLeftHalf)), 0u);
  EXPECT_EQ(left.title(), "Click to record");
}

TEST_F(ShortcutRecorderTest, MenuItemsAndSystemHotKeysAreRefusedWithTheirAlerts) {
  auto menu = std::make_shared<ui::NativeMenu>();
  auto appItem = ui::NativeMenuItem::make("App");
  appItem->submenu = std::make_shared<ui::NativeMenu>("App");
  appItem->submenu->addItem(ui::NativeMenuItem::make("Quit", "terminate:", "q"));
  auto edit = ui::NativeMenuItem::make("Edit");
  edit->submenu = std::make_shared<ui::NativeMenu>("Edit");
  auto find = ui::NativeMenuItem::make("Find");
  find->submenu = std::make_shared<ui::NativeMenu>("Find");
  // The capital G implies Shift: Command-Shift-G collides with this item while Command-G stays
  // free. It sits two submenus down, so the search for a collision has to recurse.
  find->submenu->addItem(ui::NativeMenuItem::make("Find Next", "findNext:", "G"));
  edit->submenu->addItem(find);
  menu->addItem(appItem);
  menu->addItem(edit);
  ui::setMainMenu(menu);
  // The modifiers here are Carbon bits, not the event flags used elsewhere: 256 is Command and
  // 2048 is Option, so 256 | 2048 matches kCmd | kOpt in the table. The last argument says whether
  // the system has the hot key enabled.
  sim.hotKeys().defineSymbolicHotKey(60, KeyCode::f12, 0, true);
  sim.hotKeys().defineSymbolicHotKey(61, KeyCode::k, 256 | 2048, true);
  sim.hotKeys().defineSymbolicHotKey(62, KeyCode::j, 256 | 2048, false);

  struct Case {
    const char* what;
    std::uint16_t key;
    std::uint64_t flags;
    const char* message;  // empty: accepted
    std::size_t buttons;
  };
  const Case cases[] = {
      {"a menu item deep in a submenu, shifted", KeyCode::g, kCmd | kShift,
       "This keyboard shortcut cannot be used as it\u2019s already used by the \u201cFind Next\u201d menu item", 1},
      {"the upper-case item needs shift", KeyCode::g, kCmd, "", 0},
      {"the application menu", KeyCode::q, kCmd,
       "This keyboard shortcut cannot be used as it\u2019s already used by the \u201cQuit\u201d menu item", 1},
      {"an enabled system hot key", KeyCode::k, kCmd | kOpt,
       "This keyboard shortcut cannot be used as it\u2019s already a system-wide keyboard shortcut", 2},
      {"a disabled one never blocks", KeyCode::j, kCmd | kOpt, "", 0},
      {"F12 alone is never reserved", KeyCode::f12, 0, "", 0},
  };
  for (const auto& c : cases) {
    alerts.clear();
    // Every row records into the same action with a new chip, so an accepted row replaces the
    // binding left by the one before. Refused rows check only the alert and the chip's state.
    Model& left = chip(kLeftHalf);
    left.startRecording();
    type(c.key, c.flags);
    EXPECT_FALSE(left.isRecording().peek()) << c.what;
    if (*c.message == 0) {
      EXPECT_TRUE(alerts.empty()) << c.what;
      EXPECT_EQ(registrar(kLeftHalf), HotKeyShortcut(c.key, c.flags)) << c.what;
      continue;
    }
    ASSERT_EQ(alerts.size(), 1u) << c.what;
    EXPECT_EQ(alerts[0].messageText, c.message) << c.what;
    // The count tells the two refusals apart: a menu item's key can only be acknowledged, while a
    // system hot key also offers a way to take it.
    ASSERT_EQ(alerts[0].buttons.size(), c.buttons) << c.what;
    EXPECT_EQ(alerts[0].buttons[0], "OK");
    EXPECT_FALSE(left.unavailable().peek()) << "answered: " << c.what;
  }
  // "Use Anyway" takes the system's combination after all.
  answer = "Use Anyway";
  alerts.clear();
  Model& left = chip(kLeftHalf);
  left.startRecording();
  // The same keys were refused in the table above, where the empty answer chose the default OK;
  // only the answer differs now.
  type(KeyCode::k, kCmd | kOpt);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText,
            "Most system-wide keyboard shortcuts can be changed in \u201cSystem Settings \u203A Keyboard \u203A Keyboard Shortcuts\u201d");
  EXPECT_EQ(registrar(kLeftHalf), HotKeyShortcut(KeyCode::k, kCmd | kOpt));
}

TEST_F(ShortcutRecorderTest, TheSwitcherKeysAreFreeForTheSwitcherOnlyWhileTheTakeoverIsInstalled) {
  const std::vector<HotKeyShortcut> system = {HotKeyShortcut(KeyCode::tab, kCmd), HotKeyShortcut(KeyCode::grave, kCmd),
                                              HotKeyShortcut(KeyCode::tab, kCmd | kShift)};
  // With the takeover on, the switcher gets Command-Tab and Command-Grave back, so of the three
  // entries just Command-Shift-Tab stays reserved. The next two lines drop one condition each, the
  // takeover and then the switcher action, and the list comes back whole.
  EXPECT_EQ(reservedShortcuts(system, "switcher.allWindows", true), std::vector<HotKeyShortcut>{system[2]});
  EXPECT_EQ(reservedShortcuts(system, "switcher.allWindows", false), system);
  EXPECT_EQ(reservedShortcuts(system, kLeftHalf, true), system);

  bool installed = false;
  // Captures the flag by reference, so the loop can flip it without installing a new reader.
  ShortcutRecorder::setSwitcherTakeoverReader([&] { return installed; });
  for (bool takeover : {false, true}) {
    installed = takeover;
    alerts.clear();
    Model& all = chip("switcher.allWindows");
    all.startRecording();
    type(KeyCode::tab, kCmd);
    // Looks for the system message itself, so an alert of another kind would not count as this
    // refusal.
    const bool refused = !alerts.empty() && alerts[0].messageText.find("system-wide") != std::string::npos;
    EXPECT_EQ(refused, !takeover) << takeover;
  }
  // Only the second pass, with the takeover on, could have stored this binding.
  EXPECT_EQ(graph->library().snapshotStore().shortcutBindings().peek().at(ActionID("switcher.allWindows")),
            (KeyboardShortcut{KeyCode::tab, kCmd}));
}

TEST_F(ShortcutRecorderTest, ReassigningInTheLibraryMovesTheCombinationInOneWrite) {
  const auto right = registrar(kRightHalf);
  ASSERT_TRUE(right);
  const auto left = registrar(kLeftHalf);

  // Cancelled: nothing changes.
  Model& chipLeft = chip(kLeftHalf);
  chipLeft.startRecording();
  // Types the right half's current combination into the left half's chip, which forces the
  // conflict. With no answer set, the default button Cancel is taken.
  type(right->keyCode(), right->modifierFlags());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Reassign Shortcut");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Reassign"}));
  // Index 1 is Reassign, so the button that takes the combination away from another action is the
  // one marked destructive.
  EXPECT_EQ(alerts[0].destructiveButton, std::optional<std::size_t>(1));
  EXPECT_NE(alerts[0].informativeText.find("Right Half"), std::string::npos) << alerts[0].informativeText;
  EXPECT_FALSE(chipLeft.pendingConflict().peek());
  EXPECT_EQ(registrar(kRightHalf), right);
  EXPECT_EQ(registrar(kLeftHalf), left);

  // Failed: the toast, a beep, and every binding as it was.
  refuseWrites("INSERT");
  answer = "Reassign";
  // The feedback object is shared by the whole process; clearing it first proves that the message
  // found below comes from this failed write.
  LibraryWriteFeedback::shared().setMessage(std::nullopt);
  const int was = beeps();
  chipLeft.startRecording();
  type(right->keyCode(), right->modifierFlags());
  EXPECT_EQ(beeps() - was, 1);
  ASSERT_TRUE(LibraryWriteFeedback::shared().message());
  // Moving the combination takes it from one action and gives it to the other. With the insert
  // refused, the removal must not survive either, or the combination would belong to nobody.
  EXPECT_EQ(registrar(kRightHalf), right) << "the other action keeps the combination";
  EXPECT_EQ(registrar(kLeftHalf), left);
  EXPECT_EQ(chipLeft.currentShortcut().peek(), left);
  EXPECT_FALSE(chipLeft.pendingConflict().peek());
  // The insert has to work again for the confirmed case; `answer` is still "Reassign" from the
  // failed one.
  database->write([](DatabaseConnection& c) { c.execute("DROP TRIGGER refuse"); });

  // Confirmed: the left half has it, the right half none.
  chipLeft.startRecording();
  type(right->keyCode(), right->modifierFlags());
  EXPECT_EQ(registrar(kLeftHalf), right);
  EXPECT_FALSE(registrar(kRightHalf));
  EXPECT_EQ(chipLeft.currentShortcut().peek(), right);
  const auto& bindings = graph->library().snapshotStore().shortcutBindings().peek();
  EXPECT_EQ(bindings.count(ActionID(kRightHalf)), 0u);
}

TEST_F(ShortcutRecorderTest, StagedReassignmentChangesNoLibraryBindingAndDeleteBringsThePreviousBack) {
  const auto right = registrar(kRightHalf);
  ASSERT_TRUE(right);
  const std::string temp = "temp_layout_editor_1";
  // Gives the temporary name a value of its own before the chip appears, so there is something to
  // return to when the staged change is undone.
  sim.hotKeys().setShortcut(HotKeyShortcut(KeyCode::f9, kCtrl | kOpt | kShift | kCmd), temp);
  // The chip records under the temporary name, but conflicts are judged on behalf of the left
  // half, the action given to the staged storage.
  Model& edited = chip(temp, ShortcutRecorderStorage::staged(ActionID(kLeftHalf)));
  answer = "Reassign";
  edited.startRecording();
  type(right->keyCode(), right->modifierFlags());
  EXPECT_EQ(registrar(temp), right);
  EXPECT_EQ(registrar(kRightHalf), right) << "the editor resolves it when it saves";
  ASSERT_TRUE(edited.stagedConflict().peek());
  EXPECT_EQ(edited.stagedConflict().peek()->conflictingActionIDs, std::vector<ActionID>{ActionID(kRightHalf)});
  EXPECT_TRUE(edited.hasConflict());
  EXPECT_EQ(edited.tooltip(), platform::hotKeyDisplayText(*right) + "\nAlso assigned to Right Half");

  // The owner's own binding never conflicts with itself.
  EXPECT_FALSE(ShortcutConflictResolver::conflict(registrar(kLeftHalf), ActionID(kLeftHalf)));

  // Clearing works in two steps. The first undoes the staged combination, bringing back F9 with
  // its four modifiers and dropping the conflict; the second finds nothing staged and removes the
  // shortcut itself.
  edited.clearShortcut();
  EXPECT_EQ(registrar(temp), HotKeyShortcut(KeyCode::f9, kCtrl | kOpt | kShift | kCmd));
  EXPECT_FALSE(edited.stagedConflict().peek());
  edited.clearShortcut();
  EXPECT_FALSE(registrar(temp));
}

TEST_F(ShortcutRecorderTest, AFailedClearKeepsTheShortcutAndShowsTheToast) {
  const auto left = registrar(kLeftHalf);
  Model& chipLeft = chip(kLeftHalf);
  // Clearing a library shortcut deletes its row, so DELETE is the write to refuse here.
  refuseWrites("DELETE");
  LibraryWriteFeedback::shared().setMessage(std::nullopt);
  chipLeft.clearShortcut();
  EXPECT_EQ(registrar(kLeftHalf), left);
  EXPECT_EQ(chipLeft.currentShortcut().peek(), left);
  EXPECT_TRUE(LibraryWriteFeedback::shared().message());
  // The shortcut is still there after the failure, so the user must be able to try clearing it
  // again.
  EXPECT_TRUE(chipLeft.canClear());
}

TEST_F(ShortcutRecorderTest, ASwitcherShortcutsRecordingIsSeenByAReaderUnderObservation) {
  int changes = 0;
  platform::Tracker tracker;
  // track runs the first closure, returns its result, and calls the second when something that
  // closure read changes. The false here is therefore the starting value of the switcher flag.
  EXPECT_FALSE(tracker.track([&] { return coordinator->isRecordingSwitcherShortcut(); }, [&] { ++changes; }));
  chip(kLeftHalf).startRecording();
  EXPECT_EQ(changes, 0) << "another chip's recording leaves it as it was";
  // Takes the recording over from the left half's chip, which moves the switcher flag from false
  // to true: one change.
  chip("switcher.allWindows").startRecording();
  EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutRecorderTest, TwoChipsHandOverAndTheSwitcherHearsOncePerChange) {
  int posts = 0;
  auto token = sim.notifications().addObserver(ShortcutRecordingSource::kSwitcherRecordingDidChange,
                                               [&](const platform::Notification&) { ++posts; });
  Model& all = chip("switcher.allWindows");
  Model& app = chip("switcher.appWindows");
  Model& left = chip(kLeftHalf);
  all.startRecording();
  EXPECT_TRUE(coordinator->isRecordingSwitcherShortcut());
  EXPECT_EQ(posts, 1);
  app.startRecording();
  EXPECT_FALSE(all.isRecording().peek()) << "the first leaves without an alert";
  // The recording passes from one switcher chip to the other, so the flag stays true throughout
  // and nothing is posted. A false posted in between would make the count 3.
  EXPECT_EQ(posts, 1);
  left.startRecording();
  EXPECT_FALSE(app.isRecording().peek());
  EXPECT_FALSE(coordinator->isRecordingSwitcherShortcut());
  // The left half is no switcher action, so the flag drops to false and the second post follows.
  EXPECT_EQ(posts, 2);
  // Only the recording chip reacts to keys; the old one's end leaves the new recording alone.
  app.stopRecording();
  // The app chip lost the recording two steps ago, so stopping it again must not end the one the
  // left chip now holds.
  EXPECT_TRUE(coordinator->isRecording());
  type(KeyCode::f6, 0);
  EXPECT_EQ(registrar(kLeftHalf), HotKeyShortcut(KeyCode::f6, 0));
  EXPECT_FALSE(registrar("switcher.appWindows") == HotKeyShortcut(KeyCode::f6, 0));
  EXPECT_EQ(alerts.size(), 0u);

  // The window resigning key ends any recording.
  left.startRecording();
  window->resignKey();
  loop.runUntilIdle();
  EXPECT_FALSE(coordinator->isRecording());
  EXPECT_FALSE(left.isRecording().peek());
}

TEST_F(ShortcutRecorderTest, WithoutTheMonitorNoKeyIsSwallowedButPostedCapturesStillRecord) {
  // The second argument turns the key monitor off, so captures can only arrive as posted
  // notifications.
  ShortcutRecordingCoordinator quiet(sim.notifications(), false);
  Model model(kLeftHalf, ShortcutRecorderStorage::library(), quiet);
  // Passing true starts recording as soon as the chip appears, without a call to startRecording.
  model.appear(true);
  EXPECT_TRUE(model.isRecording().peek());
  EXPECT_FALSE(quiet.hasMonitor());
  // The key code is a string where an int is expected and the flags are absent, so nothing can be
  // recorded from it and the chip goes on waiting.
  sim.notifications().post(ShortcutRecordingCoordinator::kKeyCaptured, nullptr,
                           {{ShortcutRecordingCoordinator::kKeyCodeKey, std::any(std::string("bad"))}});
  EXPECT_TRUE(model.isRecording().peek()) << "malformed user info is ignored";
  // The any values must hold exactly int and uint64_t, the types the well-formed capture uses. The
  // result is read straight after the post without running the loop, so delivery has to be
  // synchronous.
  sim.notifications().post(ShortcutRecordingCoordinator::kKeyCaptured, nullptr,
                           {{ShortcutRecordingCoordinator::kKeyCodeKey, std::any(int{KeyCode::f7})},
                            {ShortcutRecordingCoordinator::kRawModifierFlagsKey, std::any(std::uint64_t{0})}});
  EXPECT_EQ(registrar(kLeftHalf), HotKeyShortcut(KeyCode::f7, 0));
  model.disappear();
}

TEST_F(ShortcutRecorderTest, TheSwitcherBindingsConflictOnlyWhenTheyCountAndTheSwitcherIsAvailable) {
  const KeyboardShortcut optTab{KeyCode::tab, kCmd | kOpt};
  // Both switcher actions get the same combination on purpose, so a single proposal can conflict
  // with two actions at once, reported in this order.
  LibraryServices::bindShortcut(ActionID("switcher.allWindows"), optTab);
  LibraryServices::bindShortcut(ActionID("switcher.appWindows"), optTab);
  const HotKeyShortcut proposed(KeyCode::tab, kCmd | kOpt);
  {
    // The backend override lasts until the closing brace, which keeps it apart from the System
    // Events one below.
    ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
    const auto conflict = ShortcutConflictResolver::conflict(proposed, ActionID(kLeftHalf));
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->conflictingActionIDs,
              (std::vector<ActionID>{ActionID("switcher.allWindows"), ActionID("switcher.appWindows")}));
    EXPECT_EQ(conflict->conflictingActionNames, (std::vector<std::string>{"All Windows", "Windows of Current App"}));
    // A switcher action never conflicts with itself.
    EXPECT_EQ(ShortcutConflictResolver::conflict(proposed, ActionID("switcher.allWindows"))->conflictingActionIDs,
              std::vector<ActionID>{ActionID("switcher.appWindows")});
    // Shift-Tab has no control, option or command and no function key: it never counts.
    LibraryServices::bindShortcut(ActionID("switcher.allWindows"), KeyboardShortcut{KeyCode::tab, kShift});
    EXPECT_FALSE(ShortcutConflictResolver::conflict(HotKeyShortcut(KeyCode::tab, kShift), ActionID(kLeftHalf)));
  }
  // Without the switcher (the System Events backend) its bindings are never conflicts.
  ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
  // The app windows action still holds Command-Option-Tab, since only the other one was rebound to
  // Shift-Tab. The proposal would still collide, so the backend alone explains the missing
  // conflict.
  EXPECT_FALSE(ShortcutConflictResolver::conflict(proposed, ActionID(kLeftHalf)));
}

TEST_F(ShortcutRecorderTest, TheDeferredChipBecomesARecorderOnHoverAndRecordsOnClick) {
  struct Reset {
    // Runs even when an ASSERT leaves the test early, so a recording begun by the click cannot
    // leak into another case through the shared coordinator.
    ~Reset() { ShortcutRecordingCoordinator::resetShared(); }
  } reset;
  // Hover goes first because it leaves the shared coordinator idle, so the click pass also starts
  // with no recording.
  for (bool click : {false, true}) {
    // The placeholder is handed Command-A rather than the registered shortcut, so the text on
    // screen reveals whether it or the real recorder is being drawn.
    ui::ViewHarness h(loop, ui::View(DeferredShortcutRecorder{kRightHalf, HotKeyShortcut(KeyCode::a, kCmd)}));
    EXPECT_TRUE(h.has("\u2318A")) << "the placeholder shows the stale value it was given";
    EXPECT_FALSE(h.find("shortcut." + std::string(kRightHalf)).exists());
    // Assistive technology reads a button before the pointer reaches it and after.
    auto chipRole = [&h] {
      // Kept in a local because the pointers from all() refer into this tree. The first element
      // with a default action is taken to be the chip.
      const ui::AXElement tree = h.accessibility();
      for (const ui::AXElement* e : tree.all())
        if (e->hasDefaultAction) return e->role;
      return std::string("none");
    };
    EXPECT_EQ(chipRole(), "AXButton") << "the placeholder";
    if (click) {
      h.click(h.find("\u2318A"));
    } else {
      h.hover(h.find("\u2318A"));
    }
    h.settle();
    ASSERT_TRUE(h.find("shortcut." + std::string(kRightHalf)).exists()) << click;
    EXPECT_EQ(chipRole(), "AXButton") << "the recorder under the pointer";
    EXPECT_EQ(ShortcutRecordingCoordinator::shared().isRecording(), click);
    // Only the hover pass can compare the shortcut text, because a recording chip shows its prompt
    // to press keys instead.
    if (!click) {
      EXPECT_TRUE(h.has(platform::hotKeyDisplayText(*registrar(kRightHalf)))) << "the registrar's current value";
    }
  }
}

TEST_F(ShortcutRecorderTest, TheConflictIdNamesTheIdsAndTheCarbonCombination) {
  const ShortcutConflictResolver::Conflict conflict{HotKeyShortcut(KeyCode::tab, kCmd | kOpt),
                                                    {ActionID("switcher.allWindows"), ActionID("switcher.appWindows")},
                                                    {"All Windows", "Windows of Current App"}};
  // The ID joins the action IDs with a bar, then adds the Carbon key code and modifiers: Tab is
  // 48, and Command 256 plus Option 2048 gives 2304.
  EXPECT_EQ(conflict.id(), "switcher.allWindows|switcher.appWindows->48:2304");
}

TEST_F(ShortcutRecorderTest, TheDeferredChipOnlyMovesForward) {
  using A = DeferredShortcutRecorder::Activation;
  EXPECT_EQ(DeferredShortcutRecorder::next(A::none, false), A::hovered);
  // A click need not be preceded by a hover; it goes straight from none to clicked.
  EXPECT_EQ(DeferredShortcutRecorder::next(A::none, true), A::clicked);
  EXPECT_EQ(DeferredShortcutRecorder::next(A::hovered, true), A::clicked);
  // A later hover must not lower clicked to hovered, or the chip would forget that it was asked to
  // record.
  EXPECT_EQ(DeferredShortcutRecorder::next(A::clicked, false), A::clicked);
}

}  // namespace
}  // namespace quillmere::testing
