/*
 * Checks the lock that keeps the Dock on one display by fencing the bottom edges of the others.
 * The first half feeds plain values to static functions: a display list gives zones, a set of
 * inputs gives a state, and a state gives its text. The fence is also tested alone, through a tap
 * state that rewrites mouse events from a snapshot. The last half runs the whole controller on a
 * simulated desktop, where each test calls makeController() and then enable(). Changes reach the
 * controller through the run loop, so the tests run or advance it before they look at the result.
 */
#include <gtest/gtest.h>

#include "DockTestFixture.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/dock/DockLockController.h"
#include "kit/gestures/EventTapThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimEvents.h"

namespace quillmere {
namespace {

using platform::Point;
using platform::Rect;
using Reason = DockLockPauseReason;

// Without a uuid argument the display gets one made from its id, so display(1, ...) carries
// "UUID-1". A display with no UUID at all can therefore only be had by clearing the field
// afterwards.
DockLockDisplay display(std::uint32_t id, Rect frame, std::optional<std::string> uuid = std::nullopt,
                        std::optional<std::uint32_t> mirrors = std::nullopt, std::optional<Rect> visible = std::nullopt) {
  return DockLockDisplay{id, uuid ? uuid : std::optional<std::string>("UUID-" + std::to_string(id)), frame, mirrors,
                         visible, "Display " + std::to_string(id)};
}

// ---- Zones ---------------------------------------------------------------------------------------------------

TEST(DockLockZones, OnlyWhereTheEdgeLeadsIntoNothing) {
  struct Case {
    const char* name;
    std::vector<DockLockDisplay> displays;
    std::uint32_t target;
    std::vector<DockLockZone> zones;
  };
  const Rect wide{0, 0, 1920, 1080};
  // A zone reads as left end, right end and y of a bottom edge, with y growing downwards. In the
  // first case display 2 starts at 1440 and is 1920 wide and 1080 high, hence {1440, 3360, 1080}.
  // In the second the target spans 400 to 1600 just under display 1, so that stretch leads into it
  // and only the two ends are fenced. With one more point of gap the whole edge counts as open.
  const std::vector<Case> cases{
      {"side by side, target left", {display(1, {0, 0, 1440, 900}), display(2, {1440, 0, 1920, 1080})}, 1,
       {{1440, 3360, 1080}}},
      {"a display below within 1 pt", {display(1, wide), display(2, {400, 1081, 1200, 800})}, 2,
       {{0, 400, 1080}, {1600, 1920, 1080}}},
      {"a display below 2 pt away", {display(1, wide), display(2, {400, 1082, 1200, 800})}, 2, {{0, 1920, 1080}}},
      {"a mirror covers nothing", {display(1, wide), display(2, {400, 1080, 1200, 800}, std::nullopt, 3),
                                   display(3, {3000, 0, 800, 600})},
       3, {{0, 1920, 1080}}},
      {"the target gets none", {display(1, wide)}, 1, {}},
  };
  // Whole lists are compared, so a surplus zone fails too. In the mirror case this shows that the
  // mirror gets no zone at its own bottom edge, y 1880.
  for (const auto& c : cases)
    EXPECT_EQ(DockLockController::zones(c.target, c.displays), c.zones) << c.name;
}

// ---- The fence ------------------------------------------------------------------------------------------------

TEST(DockLockFence, HoldsThePointerThreePointsAboveAFencedEdgeUnlessControlIsHeld) {
  std::vector<Point> warps;
  DockLockTapState state({[&](Point p) { warps.push_back(p); }});
  // One zone from x 100 to 200 with its edge at y 1000. The false leaves warping off: events are
  // rewritten, but the warp callback must stay silent.
  state.setSnapshot({{{100, 200, 1000}}, false});
  struct Case {
    const char* name;
    Point at;
    double deltaY;
    std::uint64_t flags;
    Point delivered;
    double deliveredDelta;
  };
  // The hold works strictly between edge - 3 and edge + 1, so 997 and 1001 pass untouched. Held
  // events land on 997 whatever their y was. A downward delta becomes 0 while an upward one is
  // kept. In x the zone is half open: 100 belongs to it, 200 does not.
  const std::vector<Case> cases{
      {"moving down at edge - 1", {150, 999}, 4, 0, {150, 997}, 0},
      {"moving up keeps its delta", {150, 998.5}, -2, 0, {150, 997}, -2},
      {"Control held", {150, 999}, 4, platform::EventFlags::control, {150, 999}, 4},
      {"exactly edge - 3", {150, 997}, 4, 0, {150, 997}, 4},
      {"exactly edge + 1", {150, 1001}, 4, 0, {150, 1001}, 4},
      {"x = maxX is outside", {200, 999}, 4, 0, {200, 999}, 4},
      {"x = minX is inside", {100, 999}, 4, 0, {100, 997}, 0},
  };
  for (const auto& c : cases) {
    // handle() edits the event in place, so the delivered location and delta are read back from
    // the same object.
    platform::Event e(platform::EventType::mouseMoved, c.at, c.flags);
    e.setDoubleField(platform::EventField::mouseEventDeltaY, c.deltaY);
    state.handle(e);
    EXPECT_EQ(e.location, c.delivered) << c.name;
    EXPECT_EQ(e.pointerDeltaY(), c.deliveredDelta) << c.name;
  }
  EXPECT_TRUE(warps.empty()) << "no warps unless asked for";
  // The same zone with warping on: the held event now also asks for one warp, to the very point it
  // was moved to.
  state.setSnapshot({{{100, 200, 1000}}, true});
  platform::Event e(platform::EventType::mouseMoved, {150, 999});
  state.handle(e);
  EXPECT_EQ(warps, (std::vector<Point>{{150, 997}}));
}

// ---- States ---------------------------------------------------------------------------------------------------

TEST(DockLockStates, Evaluation) {
  const auto left = display(1, {0, 0, 1440, 900});
  const auto right = display(2, {1440, 0, 1920, 1080});
  const auto mirror = display(3, {0, 0, 1440, 900}, std::string("UUID-M"), 1);
  // Starts from inputs with every switch on and the Dock at the bottom, so that a case differs
  // from a guarding setup only in what it names.
  auto inputs = [](std::vector<DockLockDisplay> displays, std::optional<std::string> uuid = std::nullopt) {
    DockLockController::Inputs in;
    in.isEnabled = in.isFeatureAvailable = in.isExecutionAvailable = in.isAccessibilityGranted = true;
    in.dockPosition = DockPosition::bottom;
    in.displays = std::move(displays);
    in.savedTargetUUID = std::move(uuid);
    return in;
  };
  struct Case {
    const char* name;
    DockLockController::Inputs in;
    DockLockState state;
  };
  // Takes the inputs by value, so each edit works on a copy of its own.
  auto with = [](DockLockController::Inputs in, auto edit) {
    edit(in);
    return in;
  };
  // With a mirrored pair alone the reason is mirrored, not singleDisplay, although one independent
  // display is left. Adding a third display makes guarding possible, and then both a display and
  // its mirror lead to target 1. A saved UUID that matches nothing pauses the lock instead of
  // falling back to the primary.
  const std::vector<Case> cases{
      {"not enabled", with(inputs({left, right}), [](auto& in) { in.isEnabled = false; }), DockLockState::off()},
      {"switched off", with(inputs({left, right}), [](auto& in) { in.isExecutionAvailable = false; }),
       DockLockState::off()},
      {"no Accessibility", with(inputs({left, right}), [](auto& in) { in.isAccessibilityGranted = false; }),
       DockLockState::paused(Reason::accessibilityMissing)},
      {"Dock on a side", with(inputs({left, right}), [](auto& in) { in.dockPosition = DockPosition::notBottom; }),
       DockLockState::paused(Reason::dockNotAtBottom)},
      {"position unknown", with(inputs({left, right}), [](auto& in) { in.dockPosition = DockPosition::unknown; }),
       DockLockState::paused(Reason::dockPositionUnknown)},
      {"no displays", inputs({}), DockLockState::paused(Reason::singleDisplay)},
      {"one display", inputs({left}), DockLockState::paused(Reason::singleDisplay)},
      {"a mirrored pair", inputs({left, mirror}), DockLockState::paused(Reason::mirrored)},
      {"a mirrored pair and one more", inputs({left, mirror, right}, "UUID-1"),
       DockLockState::guarding({{1440, 3360, 1080}}, 1)},
      {"a saved mirror targets its source", inputs({left, mirror, right}, "UUID-M"),
       DockLockState::guarding({{1440, 3360, 1080}}, 1)},
      {"a saved display that is gone", inputs({left, right}, "UUID-9"), DockLockState::paused(Reason::targetDisconnected)},
      {"no saved target: the primary", inputs({left, right}), DockLockState::guarding({{1440, 3360, 1080}}, 1)},
      {"no saved target, no UUID", inputs({display(1, {0, 0, 1440, 900}, std::string()), right}),
       DockLockState::paused(Reason::targetDisconnected)},
  };
  for (auto c : cases) {
    // display() can't express a missing UUID, so this one case has it removed here; the loop
    // copies each case to allow the edit.
    if (std::string(c.name) == "no saved target, no UUID") c.in.displays[0].uuid.reset();
    EXPECT_EQ(DockLockController::evaluateState(c.in), c.state) << c.name;
  }
}

TEST(DockLockStates, TheDefaultTargetFollowsTheDockAndPositionIsInferred) {
  auto left = display(1, {0, 0, 1440, 900}, std::nullopt, std::nullopt, Rect{0, 25, 1440, 875});
  auto right = display(2, {1440, 0, 1920, 1080}, std::nullopt, std::nullopt, Rect{1440, 25, 1920, 990});
  // The Dock is found by the space missing at the bottom. The right display ends at 1080 but its
  // visible frame at 25 + 990 = 1015, while the left one is visible down to its full 900.
  EXPECT_EQ(DockLockController::targetDisplay({left, right})->id, 2u) << "the Dock's display";
  right.visibleFrame = Rect{1440, 25, 1920, 1055};
  left.visibleFrame = Rect{0, 25, 1440, 800};
  EXPECT_EQ(DockLockController::targetDisplay({left, right})->id, 1u);
  EXPECT_EQ(DockLockController::inferredDockPosition({left, right}), DockPosition::bottom);
  // The visible frame now starts 70 points in from the left and reaches the bottom, which means a
  // Dock on a side.
  left.visibleFrame = Rect{70, 25, 1370, 875};
  right.visibleFrame = Rect{1440, 25, 1920, 1055};
  EXPECT_EQ(DockLockController::inferredDockPosition({left, right}), DockPosition::notBottom);
  // Space is missing at the left and, with 25 + 800 = 825 of 900, at the bottom as well. The two
  // signs contradict each other, so no position is inferred.
  left.visibleFrame = Rect{70, 25, 1370, 800};
  EXPECT_EQ(DockLockController::inferredDockPosition({left, right}), DockPosition::unknown) << "both";
  EXPECT_EQ(DockLockController::inferredDockPosition({}), DockPosition::unknown);
}

TEST(DockLockStates, StatusTexts) {
  using S = DockLockState;
  EXPECT_EQ(DockLockController::statusText(S::paused(Reason::targetDisconnected), std::string("Studio"), true),
            "Paused: Studio isn\u2019t connected");
  EXPECT_EQ(DockLockController::statusText(S::paused(Reason::targetDisconnected), std::nullopt, true),
            "Paused: Disconnected Display isn\u2019t connected");
  EXPECT_EQ(DockLockController::statusText(S::paused(Reason::accessibilityMissing), std::nullopt, true),
            "Accessibility permission needed");
  // The hint needs three things together: a guarding state, a Dock that is off its target, and a
  // name for that target. The lines after it take away one at a time and expect no text.
  EXPECT_EQ(DockLockController::statusText(S::guarding({}, 1), std::string("Studio"), false),
            "The Dock is on another display\nPush the pointer to the bottom edge of Studio to bring it back");
  EXPECT_EQ(DockLockController::statusText(S::guarding({}, 1), std::string("Studio"), true), std::nullopt);
  EXPECT_EQ(DockLockController::statusText(S::guarding({}, 1), std::nullopt, false), std::nullopt);
  EXPECT_EQ(DockLockController::statusText(S::off(), std::string("Studio"), false), std::nullopt);
}

// ---- The controller on the simulated desktop ---------------------------------------------------------------------

class DockLockControllerTest : public DockTest {
 protected:
  DockLockControllerTest() {
    second = desktop.addDisplay(platform::Size{1920, 1080});
    desktop.setAccessibilityTrusted(true);
    AppPreferences::setEnabled(true);  // the program registers this default at launch
    ExecutionAvailabilityController::resetShared();
  }
  ~DockLockControllerTest() override {
    // The controller goes first, before the shared availability is reset and before the base
    // fixture tears down.
    controller.reset();
    ExecutionAvailabilityController::resetShared();
  }
  void makeController() {
    controller = std::make_unique<DockLockController>([] { return DockLockController::liveDisplays(); },
                                                      DockLockController::Environment::live(),
                                                      std::make_shared<DockLockTapState>(DockLockTapState::Environment::live()));
    controller->start();
  }
  // Target 1 picks the first live display and any other number the second. The UUID is stored
  // before the switch, so the lock isn't turned on without a saved target. The loop then runs so
  // that the controller takes in both.
  void enable(std::uint32_t target) {
    auto store = AppPreferences::defaults();
    store->set(AppPreferences::Key::dockLockDisplayUUID, *DockLockController::liveDisplays()[target == 1 ? 0 : 1].uuid);
    store->set(AppPreferences::Key::dockLockEnabled, true);
    loop.runUntilIdle();
  }
  // The simulated user pushes the pointer down at x on the second display's bottom edge.
  void push(double x) {
    auto& events = sim.events();
    events.warpPointer(Point{x, 1070});
    // Each step starts from where the pointer really is, so a held pointer is pushed again from
    // the fence. Unhindered, six steps of 4 from 1070 would add up to 1094, past the edge at 1080.
    for (int i = 0; i < 6; ++i) events.moveMouse(Point{x, desktop.pointer().y + 4});
    loop.runUntilIdle();
  }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  std::uint32_t second{0};
  // Empty until makeController(), which lets a test arrange its displays first.
  std::unique_ptr<DockLockController> controller;
};

TEST_F(DockLockControllerTest, EnablingGuardsTheOtherDisplaysEdgeAndDisablingRemovesTheTap) {
  makeController();
  EXPECT_EQ(controller->state(), DockLockState::off());
  EXPECT_FALSE(controller->isProbing());
  enable(1);
  ASSERT_TRUE(controller->state().isGuarding()) << controller->state().description();
  EXPECT_EQ(controller->state().zones, (std::vector<DockLockZone>{{1440, 3360, 1080}}));
  EXPECT_TRUE(controller->hasTap());
  EXPECT_TRUE(controller->isProbing());
  // Counts the log entries: entering the guarding state is logged once, not at every evaluation.
  EXPECT_EQ(logged("[DockLock] guarding(zones: 1"), 1);

  push(2000);
  EXPECT_EQ(desktop.pointer().y, 1077) << "held three points above the edge";
  EXPECT_EQ(desktop.dockDisplay()->id, desktop.displays()[0].id) << "the Dock stays";

  AppPreferences::defaults()->set(AppPreferences::Key::dockLockEnabled, false);
  loop.runUntilIdle();
  EXPECT_EQ(controller->state(), DockLockState::off());
  EXPECT_FALSE(controller->hasTap());
  EXPECT_FALSE(controller->isProbing());
  // The same push as before, so the lock alone accounts for the different outcome.
  push(2000);
  EXPECT_EQ(desktop.dockDisplay()->id, second) << "without the lock the Dock follows the push";
}

TEST_F(DockLockControllerTest, ControlLetsThePointerThroughAndTheDockMoves) {
  makeController();
  enable(1);
  desktop.setModifierFlags(platform::EventFlags::control);
  push(2000);
  EXPECT_EQ(desktop.dockDisplay()->id, second);
  EXPECT_FALSE(controller->dockIsOnTarget()) << "the Dock is on another display";
  // Letting the Dock go doesn't end the guarding state, and that is why this text can appear.
  EXPECT_EQ(DockLockController::statusText(controller->state(), std::string("Display 1"), controller->dockIsOnTarget()),
            "The Dock is on another display\nPush the pointer to the bottom edge of Display 1 to bring it back");
}

TEST_F(DockLockControllerTest, RevokingAccessibilityPausesWithinASecondAndDisconnectingStopsProbing) {
  makeController();
  enable(2);
  ASSERT_TRUE(controller->hasTap());
  desktop.setAccessibilityTrusted(false);
  // Gives the controller a full second to notice the lost permission, where other changes need
  // only an idle loop.
  advance(1.0);
  EXPECT_TRUE(controller->state().isPaused(Reason::accessibilityMissing)) << controller->state().description();
  EXPECT_FALSE(controller->hasTap());
  // Probing goes on through this pause, and the lock resumes within a second of the permission
  // coming back.
  EXPECT_TRUE(controller->isProbing());
  desktop.setAccessibilityTrusted(true);
  advance(1.0);
  EXPECT_TRUE(controller->state().isGuarding());

  // The removed display is also the saved target, but with one display left singleDisplay takes
  // precedence over targetDisconnected.
  desktop.removeDisplay(second);
  loop.runUntilIdle();
  EXPECT_TRUE(controller->state().isPaused(Reason::singleDisplay)) << controller->state().description();
  EXPECT_FALSE(controller->isProbing());
}

TEST_F(DockLockControllerTest, ADockOnASideOrALockedDisplayThatLeftPause) {
  // A third display, so that two remain once the target is removed below and the reason is
  // targetDisconnected, not singleDisplay.
  desktop.addDisplay(platform::Size{800, 600});
  makeController();
  enable(2);
  ASSERT_TRUE(controller->state().isGuarding());
  // The preference is written first and announced second, since the controller reads it again on
  // the notification.
  sim.record().defaults->suite("com.apple.dock")->setSystemValue("orientation", platform::DefaultsValue("left"));
  sim.record().distributedNotifications->post("com.apple.dock.prefchanged");
  loop.runUntilIdle();
  EXPECT_TRUE(controller->state().isPaused(Reason::dockNotAtBottom));
  // A number where a string belongs: the value can't be matched to a side, so it counts as the
  // bottom.
  sim.record().defaults->suite("com.apple.dock")->setSystemValue("orientation", platform::DefaultsValue(std::int64_t{3}));
  sim.record().distributedNotifications->post("com.apple.dock.prefchanged");
  loop.runUntilIdle();
  EXPECT_TRUE(controller->state().isGuarding()) << "anything but left or right is the bottom";

  desktop.removeDisplay(second);
  loop.runUntilIdle();
  EXPECT_TRUE(controller->state().isPaused(Reason::targetDisconnected)) << controller->state().description();
  EXPECT_FALSE(controller->isProbing());
  controller->stop();
  EXPECT_EQ(controller->state(), DockLockState::off());
}

}  // namespace
}  // namespace quillmere
