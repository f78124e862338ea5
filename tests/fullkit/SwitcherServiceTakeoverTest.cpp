// The switcher service with the full flavour's takeover of the system's switching keys: a switcher
// shortcut on Command-Tab or Command-grave switches the system's keys off while the switcher runs, so the
// keys reach the switcher; stopping, a setting turned off or a shortcut moved elsewhere gives them back;
// a recording switcher shortcut takes both.
#include <gtest/gtest.h>

#include "FullKitFixture.h"
#include "kit/switcher/SwitcherService.h"
#include "kit/windows/WindowUtil.h"
#include "platform/cg/Event.h"
#include "platform/sim/SimGestures.h"

namespace quillmere::testing {
namespace {

using platform::HotKeyShortcut;
constexpr std::uint64_t kCommand = HotKeyShortcut::commandFlag;

class SwitcherServiceTakeoverTest : public FullKitTest {
 protected:
  SwitcherServiceTakeoverTest() {
    QuillmereFull::activate();
    sim.hotKeys().setShortcut(HotKeyShortcut(48, kCommand), "switcher.allWindows");
    sim.hotKeys().setShortcut(HotKeyShortcut(50, kCommand), "switcher.appWindows");
  }
  ~SwitcherServiceTakeoverTest() override {
    if (service) service->stop();
  }
  void startService() {
    auto d = SwitcherService::Dependencies::live({}, {}, {}, [this] { return enabled; });
    d.rendersWindows = true;
    d.gestureFeedback = nullptr;
    d.isRunAllowed = [] { return true; };
    d.isRecordingSwitcherShortcut = [this] { return recording; };
    d.loop = &loop;
    service = SwitcherService::make(std::move(d));
    service->start();
    loop.runUntilIdle();
  }
  // Which of the system's keys 1 (Command-Tab), 2 (Command-Shift-Tab) and 27 (Command-grave) are on.
  std::vector<bool> systemKeys() {
    std::vector<bool> on;
    for (int number : {1, 2, 27}) on.push_back(sim.hotKeys().isSymbolicHotKeyEnabled(number).value_or(false));
    return on;
  }

  bool enabled{true};
  bool recording{false};
  std::shared_ptr<SwitcherService> service;
};

TEST_F(SwitcherServiceTakeoverTest, TheSwitcherTakesCommandTabAndCommandGraveWhileItRunsAndGivesThemBackOnStop) {
  const pid_t notes = launch("com.example.notes");
  open(notes, {100, 100, 600, 400});
  const pid_t mail = launch("com.example.mail");
  open(mail, {200, 200, 600, 400});
  EXPECT_EQ(systemKeys(), (std::vector<bool>{true, true, true}));
  startService();
  ASSERT_TRUE(service->isRunning());
  EXPECT_EQ(systemKeys(), (std::vector<bool>{false, false, false}));

  // The keys now reach the switcher instead of the system's application switcher.
  sim::GestureScript script(sim.events(), loop);
  script.setModifiers(kCommand);
  sim.hotKeys().keyDown(48, kCommand);
  loop.runUntilIdle();
  EXPECT_NE(service->phase().kind, SwitcherService::PhaseKind::idle);
  sim.hotKeys().keyUp(48);
  script.setModifiers(0);
  loop.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), notes);  // the switcher chose the previous window

  service->stop();
  EXPECT_EQ(systemKeys(), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(defaults().objectForKey("systemSwitcherDisabledHotKeys"));
}

TEST_F(SwitcherServiceTakeoverTest, OnlyTheKeysTheShortcutsSitOnAreTakenAndTheSettingGivesThemBack) {
  sim.hotKeys().setShortcut(HotKeyShortcut(48, kCommand | HotKeyShortcut::shiftFlag), "switcher.allWindows");
  startService();
  EXPECT_EQ(systemKeys(), (std::vector<bool>{true, true, false}));  // Command-Shift-Tab is no system key of ours

  recording = true;  // recording a switcher shortcut holds both, running or not
  enabled = false;
  service->updateState();
  EXPECT_FALSE(service->isRunning());
  EXPECT_EQ(systemKeys(), (std::vector<bool>{false, false, false}));

  recording = false;
  service->updateState();
  EXPECT_EQ(systemKeys(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace quillmere::testing
