/*
 * Checks the window server's view of the simulated desktop: window lists, displays,
 * reconfiguration callbacks and the two permissions. Tests change the desktop directly and read it
 * back through the server, both as a copied list and as a shared one, and the two must agree.
 * Display changes are reported on a later turn of the loop. Permission tests make a second server
 * over the same desktop to stand for a relaunched program, since the grants belong to the desktop
 * and the prompts to the server object.
 */
#include "platform/sim/SimWindowServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SimPlatformFixture.h"

namespace quillmere::sim {
namespace {

using platform::DisplayChange;
using platform::WindowDict;
using platform::WindowKey;
using platform::WindowListOption;

// Starts each test with one display, an editor with two overlapping windows and a palette of the
// program's own, and keeps their numbers so that expected lists can be written out in full.
class SimWindowServerTest : public SimPlatformTest {
 protected:
  SimWindowServerTest() {
    display = desktop.addDisplay({1440, 900});
    AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    spec.name = "Editor";
    spec.windows = {WindowSpec{.title = "Back", .frame = {100, 100, 600, 400}},
                    WindowSpec{.title = "Front", .frame = {200, 150, 600, 400}}};
    editor = desktop.launchApplication(spec);
    auto windows = desktop.windowsOf(editor);
    // The spec names Back first, yet windowsOf answers front to back, so index 0 is the window
    // titled Front.
    front = windows.at(0)->number;
    back = windows.at(1)->number;
    OwnWindow panel;
    panel.frame = {500, 300, 300, 200};
    // This level places the palette above the menu bar, so it heads each list in which it appears.
    panel.level = platform::WindowLevel::popUpMenu;
    panel.title = "Palette";
    own = desktop.addOwnWindow(panel);
    // Lets the launch finish and the first display's reconfiguration pass, so that callbacks
    // registered by a test hear only what the test does.
    loop.runUntilIdle();
  }

  // The readers dereference at once, so they suit entries that must carry these keys. An entry
  // without one is a failure, not a case to handle.
  static uint32_t number(const WindowDict& d) { return static_cast<uint32_t>(*d.at(WindowKey::number).integer()); }
  static int64_t layer(const WindowDict& d) { return *d.at(WindowKey::layer).integer(); }
  static std::string owner(const WindowDict& d) { return *d.at(WindowKey::ownerName).text(); }
  // Reduces a list to its window numbers in order. It also compares the copied list with the
  // shared one, so each use checks both ways of reading; it expects a readable list.
  std::vector<uint32_t> numbers(uint32_t options, uint32_t relativeTo = 0) {
    std::vector<uint32_t> out;
    auto list = sim.windowServer().copyWindowList(options, relativeTo);
    for (const auto& d : list.value()) out.push_back(number(d));
    // The shared list answers the same question the same way.
    auto shared = sim.windowServer().sharedWindowList(options, relativeTo);
    EXPECT_TRUE(shared && *shared == *list) << "options " << options << " relative to " << relativeTo;
    return out;
  }

  uint32_t display{0};
  pid_t editor{0};
  uint32_t front{0}, back{0}, own{0};
};

TEST_F(SimWindowServerTest, ListsEveryWindowFrontToBackWithTheSystemsKeys) {
  auto list = sim.windowServer().copyWindowList(WindowListOption::all, platform::kNullWindowID);
  ASSERT_TRUE(list);
  // Level decides the order first, from the pop-up menu down to the desktop picture. The two
  // editor windows share level 0 and are told apart by their numbers below.
  std::vector<std::pair<std::string, int64_t>> order;
  for (const auto& d : *list) order.emplace_back(owner(d), layer(d));
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"Quillmere", platform::WindowLevel::popUpMenu},
      {"Window Server", platform::WindowLevel::mainMenu},
      {"Dock", platform::WindowLevel::dock},
      {"Editor", 0},
      {"Editor", 0},
      {"Dock", platform::WindowLevel::desktop},
  };
  EXPECT_EQ(order, expected);
  EXPECT_EQ(number((*list)[3]), front);
  EXPECT_EQ(number((*list)[4]), back);

  const WindowDict& w = (*list)[3];
  EXPECT_EQ(*w.at(WindowKey::ownerPID).integer(), editor);
  EXPECT_EQ(*w.at(WindowKey::name).text(), "Front");
  const auto* bounds = w.at(WindowKey::bounds).dictionary();
  ASSERT_NE(bounds, nullptr);
  // Bounds are given in global points, exactly as the spec set them, and not in pixels.
  EXPECT_EQ(*bounds, (platform::WindowValue::Dictionary{{"X", 200}, {"Y", 150}, {"Width", 600}, {"Height", 400}}));
  EXPECT_EQ(*w.at(WindowKey::alpha).number(), 1.0);
  EXPECT_EQ(w.at(WindowKey::isOnscreen).boolean(), true);
  EXPECT_TRUE(w.at(WindowKey::storeType).integer());
  EXPECT_EQ(*w.at(WindowKey::sharingState).integer(), platform::WindowSharingState::readOnly);
  // The display has scale 2, so the window takes more than the 960000 bytes that one 4-byte pixel
  // per point would need.
  EXPECT_GT(*w.at(WindowKey::memoryUsage).integer(), 600 * 400 * 4);

  const WindowDict& ownEntry = (*list)[0];
  EXPECT_EQ(number(ownEntry), own);
  EXPECT_EQ(*ownEntry.at(WindowKey::ownerPID).integer(), desktop.ownPid());
  EXPECT_EQ(sim.windowServer().normalWindowLevel(), 0);
}

TEST_F(SimWindowServerTest, OptionsSelectTheWindowsTheSystemWould) {
  // Takes the system windows' numbers by position from the full list: 0 is the palette, 1 the menu
  // bar, 2 the Dock strip and 5 the desktop picture.
  const uint32_t menuBar = numbers(0)[1], dockStrip = numbers(0)[2], picture = numbers(0)[5];
  // With Back minimised, the on-screen options must leave it out, while the full list and a direct
  // request for it must still find it.
  desktop.minimizeWindow(back);
  struct Case {
    const char* what;
    uint32_t options;
    uint32_t relativeTo;
    std::vector<uint32_t> expected;
  };
  // Options are bits that combine: 16 leaves out the desktop picture and 17 adds that to on-screen
  // only. The relative options exclude the named window unless includingWindow is set too, so
  // "above" Front gives three windows and "above and including" the Dock strip ends with the strip
  // itself. An unknown number gives an empty list, not an error.
  const std::vector<Case> cases = {
      {"on screen", WindowListOption::onScreenOnly, 0, {own, menuBar, dockStrip, front, picture}},
      {"on screen, no desktop", 17, 0, {own, menuBar, dockStrip, front}},
      {"all, minimised included", 0, 0, {own, menuBar, dockStrip, front, back, picture}},
      {"above", WindowListOption::onScreenAboveWindow, front, {own, menuBar, dockStrip}},
      {"above and including", WindowListOption::onScreenAboveWindow | WindowListOption::includingWindow, dockStrip,
       {own, menuBar, dockStrip}},
      {"below", WindowListOption::onScreenBelowWindow, menuBar, {dockStrip, front, picture}},
      {"below, no desktop", WindowListOption::onScreenBelowWindow | 16, dockStrip, {front}},
      {"including alone: the window whatever its state", WindowListOption::includingWindow, back, {back}},
      {"including an unknown window", WindowListOption::includingWindow, 999999, {}},
      {"above an unknown window", WindowListOption::onScreenAboveWindow, 999999, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers(c.options, c.relativeTo), c.expected) << c.what;
}

// Each read after a change shows it, though the list was read (and its dictionaries made) just before.
TEST_F(SimWindowServerTest, EveryReadShowsTheChangesMadeSinceTheLastOne) {
  // A display of scale 1 beside the first, which has scale 2, so that moving a window across
  // changes its memory use as well as its bounds.
  const uint32_t wide = desktop.addDisplay({1600, 1000}, Point{1440, 0}, 1.0);
  ASSERT_NE(wide, 0u);
  loop.runUntilIdle();
  // Read both ways: the copied list and the shared one, which a reader keeps no longer than it looks.
  auto frontEntry = [&]() -> std::optional<WindowDict> {
    auto list = sim.windowServer().copyWindowList(WindowListOption::excludeDesktopElements, platform::kNullWindowID);
    auto shared = sim.windowServer().sharedWindowList(WindowListOption::excludeDesktopElements, platform::kNullWindowID);
    EXPECT_TRUE(shared && list && *shared == *list);
    // An empty result means that the window is no longer listed. The closed case expects just
    // that.
    for (const auto& d : list.value())
      if (number(d) == front) return d;
    return std::nullopt;
  };
  auto bounds = [](const WindowDict& d) { return *d.at(WindowKey::bounds).dictionary(); };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void(const std::optional<WindowDict>&)> check;
  };
  // The cases run in this order on the same window and build on each other, so closing must stay
  // last. The move to x = 1500 puts the whole window on the second display, where 600 * 400 * 4 +
  // 1024 gives 961024 bytes. A minimised window is still listed, since only desktop elements are
  // excluded, but it is marked as off screen.
  const std::vector<Case> cases = {
      {"retitled", [&] { desktop.setWindowTitle(front, "Renamed"); },
       [](const auto& d) { EXPECT_EQ(*d->at(WindowKey::name).text(), "Renamed"); }},
      {"moved", [&] { desktop.moveWindow(front, {300, 200}); },
       [&](const auto& d) { EXPECT_EQ(bounds(*d).at("X"), platform::WindowValue(300.0)); }},
      {"moved onto the display of scale 1",
       [&] { desktop.moveWindow(front, {1500, 100}); },
       [](const auto& d) { EXPECT_EQ(*d->at(WindowKey::memoryUsage).integer(), 600 * 400 * 4 + 1024); }},
      {"minimised", [&] { desktop.minimizeWindow(front); },
       [](const auto& d) { EXPECT_EQ(d->at(WindowKey::isOnscreen).boolean(), false); }},
      {"closed", [&] { desktop.closeWindow(front); }, [](const auto& d) { EXPECT_FALSE(d); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reads the list before the change, so that an answer kept from this read would show up as
    // stale in the check.
    ASSERT_TRUE(frontEntry());
    c.change();
    loop.runUntilIdle();
    c.check(frontEntry());
  }
}

// A new list made while a reader still holds the last one leaves that one as it was read; once no reader
// holds it, the next list, which may take its dictionaries, still shows every window as it is.
TEST_F(SimWindowServerTest, AListAReaderHoldsStaysAsItWasRead) {
  auto& ws = sim.windowServer();
  const uint32_t options = WindowListOption::excludeDesktopElements;
  auto held = ws.sharedWindowList(options, platform::kNullWindowID);
  // A separate copy of the same moment, against which the held list can be compared after the
  // desktop has changed.
  const auto asRead = ws.copyWindowList(options, platform::kNullWindowID);
  ASSERT_TRUE(held && asRead);
  desktop.setWindowTitle(front, "Renamed");
  loop.runUntilIdle();
  auto renamed = ws.sharedWindowList(options, platform::kNullWindowID);
  EXPECT_EQ(*held, *asRead);
  EXPECT_EQ(*renamed, *ws.copyWindowList(options, platform::kNullWindowID));
  // Proves that the rename did reach the new list; without it the comparison of the held list
  // would show little.
  EXPECT_NE(*renamed, *held);
  // Both readers let go before the next change, so the server is free to reuse what the earlier
  // lists were made of.
  held.reset();
  renamed.reset();
  desktop.moveWindow(back, {300, 200});
  loop.runUntilIdle();
  auto moved = ws.sharedWindowList(options, platform::kNullWindowID);
  EXPECT_EQ(*moved, *ws.copyWindowList(options, platform::kNullWindowID));
}

TEST_F(SimWindowServerTest, AnUnreadableListAnswersNothing) {
  // Reads the shared list once while it is readable, so that a list already made must not be
  // handed out after the switch.
  EXPECT_TRUE(sim.windowServer().sharedWindowList(17, 0));
  sim.windowServer().setWindowListUnreadable(true);
  EXPECT_FALSE(sim.windowServer().copyWindowList(17, 0));
  EXPECT_FALSE(sim.windowServer().sharedWindowList(17, 0));
}

TEST_F(SimWindowServerTest, DisplaysMainFirstWithBoundsAndRefreshRate) {
  // The last argument makes the new display the main one, so it is listed first although it was
  // added second.
  uint32_t second = desktop.addDisplay({1920, 1080}, platform::Point{1440, -100}, 1.0, true);
  desktop.setRefreshRate(second, 120);
  auto& ws = sim.windowServer();
  EXPECT_EQ(ws.activeDisplays().value(), (std::vector<uint32_t>{second, display}));
  EXPECT_EQ(ws.mainDisplay(), second);
  EXPECT_EQ(ws.displayBounds(second), Rect(1440, -100, 1920, 1080));
  EXPECT_EQ(ws.refreshRate(second), 120.0);
  // An unknown display is no error: its bounds are an empty rectangle and its refresh rate is
  // absent.
  EXPECT_EQ(ws.displayBounds(77), Rect{});
  EXPECT_FALSE(ws.refreshRate(77));
  ws.setDisplayListError(platform::CGError::failure);
  EXPECT_EQ(ws.activeDisplays().error(), platform::CGError::failure);
}

// Each reconfiguration comes in two rounds: every display hears that it begins, then each hears
// its own change. A listener can therefore tell the start from the result.
TEST_F(SimWindowServerTest, ReconfigurationCallbacksHearBeginThenTheChangeOnTheMainLoop) {
  std::vector<std::pair<uint32_t, uint32_t>> heard;
  auto token = sim.windowServer().onDisplayReconfiguration([&](uint32_t d, uint32_t flags) { heard.emplace_back(d, flags); });

  uint32_t second = desktop.addDisplay({1920, 1080}, std::nullopt, 2.0, true);
  EXPECT_TRUE(heard.empty());  // not during the change itself
  loop.runUntilIdle();
  const uint32_t shape = DisplayChange::desktopShapeChanged;
  // The new display takes over as main, so the old one is reported with setMain as well, though it
  // was neither added nor removed.
  EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {second, DisplayChange::beginConfiguration},
                       {display, DisplayChange::beginConfiguration},
                       {second, DisplayChange::added | DisplayChange::enabled | DisplayChange::setMain | shape},
                       {display, DisplayChange::setMain},
                   }));

  heard.clear();
  // Two changes to different displays in one turn make one reconfiguration: two begin calls and
  // one result for each display, not a pair of rounds for each change.
  desktop.moveDisplay(second, {0, 900});
  desktop.setRefreshRate(display, 120);
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {second, DisplayChange::beginConfiguration},
                       {display, DisplayChange::beginConfiguration},
                       {second, DisplayChange::moved | shape},
                       {display, DisplayChange::setMode},
                   }));

  heard.clear();
  desktop.removeDisplay(second);
  loop.runUntilIdle();
  // Two begin calls and two results, so index 2 is the first result. The removed display is still
  // reported under its old number.
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[2], std::make_pair(second, DisplayChange::removed | DisplayChange::disabled | shape));

  heard.clear();
  // Giving up the token ends the registration, so the display added next must go unheard.
  token.reset();
  desktop.addDisplay({800, 600});
  loop.runUntilIdle();
  EXPECT_TRUE(heard.empty());
}

TEST_F(SimWindowServerTest, PostEventRequestPromptsOnceAndTheUsersAnswerDecides) {
  auto& ws = sim.windowServer();
  desktop.setPostEventGranted(false);
  EXPECT_FALSE(ws.preflightPostEvent());
  EXPECT_EQ(ws.prompts(SimWindowServer::Permission::postEvent), 0);  // a preflight never prompts
  EXPECT_FALSE(ws.requestPostEvent());  // the simulated user does not grant by default
  // The second request is refused without asking again, so the prompt count stays at 1.
  EXPECT_FALSE(ws.requestPostEvent());
  EXPECT_EQ(ws.prompts(SimWindowServer::Permission::postEvent), 1);

  // A new server has not prompted yet, so it may ask once more, and this time the user agrees. The
  // grant is stored on the desktop, where the first server sees it without a relaunch.
  SimWindowServer relaunched(desktop);
  relaunched.setUserAnswer(SimWindowServer::Permission::postEvent, true);
  EXPECT_TRUE(relaunched.requestPostEvent());
  EXPECT_TRUE(desktop.postEventGranted());
  EXPECT_TRUE(ws.preflightPostEvent());  // takes effect at once
}

TEST_F(SimWindowServerTest, ScreenCaptureGrantReachesTheProgramOnlyAfterARelaunch) {
  auto& ws = sim.windowServer();
  ws.setUserAnswer(SimWindowServer::Permission::screenCapture, true);
  EXPECT_FALSE(ws.preflightScreenCapture());
  // The user agrees to the prompt and the desktop records the grant, yet the running program is
  // still answered with no. Only a server made afterwards sees it.
  EXPECT_FALSE(ws.requestScreenCapture());
  EXPECT_EQ(ws.prompts(SimWindowServer::Permission::screenCapture), 1);
  EXPECT_TRUE(desktop.screenCaptureGranted());
  EXPECT_FALSE(ws.preflightScreenCapture());

  SimWindowServer relaunched(desktop);
  EXPECT_TRUE(relaunched.preflightScreenCapture());
  // Grant and revocation are not symmetrical: a grant waits for a relaunch, while taking it away
  // reaches the running program immediately.
  desktop.setScreenCaptureGranted(false);  // a revocation counts at once
  EXPECT_FALSE(relaunched.preflightScreenCapture());
}

}  // namespace
}  // namespace quillmere::sim
