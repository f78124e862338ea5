// The display restore picker's panel and its state on the simulated desktop: showings and their
// presentation guard, Escape and the close request in each phase, the status operations, the first hover
// report, and presses through the window reaching the controller's callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../overlays/OverlaysFixture.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanel.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanelState.h"
#include "kit/workspaces/WorkspaceDisplayPickerView.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Menu.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

// The two entries differ in window count, 1 against 2, so both the singular and the plural text
// can be checked, and they share one bundle id.
const WorkspaceDisplayPickerEntry kDesk{"workspace.place.1", "Desk", 1, {"com.example.mail"}};
const WorkspaceDisplayPickerEntry kSofa{"workspace.place.2", "Sofa", 2, {"com.example.mail", "com.example.notes"}};

// Owns one panel and records what its callbacks report. The records are not cleared between
// showings, so a later expectation in the same test also counts what earlier steps caused.
class PickerPanelTest : public OverlaysTest {
 protected:
  // Hands over the callbacks in the order choose, later, ignore, hover, then drains the loop so
  // that work queued by the showing is done before the test looks at the panel.
  void show(std::vector<WorkspaceDisplayPickerEntry> entries) {
    panel->show(
        std::move(entries), [this](WorkspaceDisplayPickerEntry e) { chosen.push_back(e.id); }, [this] { ++laters; },
        [this] { ++ignores; }, [this](bool h) { hovers.push_back(h); });
    loop.runUntilIdle();
  }
  // Looks the element up in a freshly built accessibility tree and clicks its centre through the
  // window, so the event takes the window's own route to the control. Needs a showing that made a
  // window. A true result means only that the element was found and clicked; the recorded
  // callbacks tell whether the click had an effect.
  bool press(const std::string& identifier) {
    ui::Window& w = panel->window()->window();
    const ui::AXElement tree = ui::accessibilityTree(w);
    const ui::AXElement* e = tree.find(identifier);
    if (!e) return false;
    ui::MouseEvent down;
    down.type = ui::MouseEvent::Type::down;
    down.location = platform::Point{e->frame.midX(), e->frame.midY()};
    // Copied from the down event so that both halves of the click land on the same point.
    ui::MouseEvent up = down;
    up.type = ui::MouseEvent::Type::up;
    w.sendMouse(down);
    w.sendMouse(up);
    loop.runUntilIdle();
    return true;
  }

  std::shared_ptr<WorkspaceDisplayPickerPanel> panel = WorkspaceDisplayPickerPanel::make();
  std::vector<std::string> chosen;
  int laters{0};
  int ignores{0};
  // One value per hover report, newest last.
  std::vector<bool> hovers;
};

TEST(PickerPanelStateTest, StatusAndNotifications) {
  WorkspaceDisplayPickerPanelState state;
  EXPECT_FALSE(state.showsStatus());
  state.onActivateResult()();  // does nothing
  int notified = 0;
  // The final count of 1 shows two things: the second, equal set is silent, and observing does not
  // itself deliver the current value.
  auto token = state.result.observe([&](const auto&) { ++notified; });
  const RuntimeToastContent content(RuntimeToastContent::Kind::failed, "Couldn’t restore");
  state.result.set(content);
  state.result.set(content);
  EXPECT_EQ(notified, 1) << "an equal result does not notify";
  EXPECT_TRUE(state.showsStatus());
  // Cleared before the restored summary is set, so the next check shows that the summary alone is
  // enough to count as a status.
  state.result.set(std::nullopt);
  state.restored.set(WorkspaceRestoredSummary("Desk", 1, {}));
  EXPECT_TRUE(state.showsStatus());
  state.restored.set(std::nullopt);
  EXPECT_FALSE(state.showsStatus());
  int progressWrites = 0;
  platform::Tracker tracker;
  // The first closure reads the value to be tracked and the second runs when it is written. No
  // progress has been set before the null write below, so this differs from result, where an equal
  // value is dropped.
  tracker.track([&] { return state.progress(); }, [&] { ++progressWrites; });
  state.setProgress(nullptr);
  EXPECT_EQ(progressWrites, 1) << "every progress write notifies";
}

// Covers the view's static helpers without a window. One entry is named in the title with its
// window count beneath; several get a general title with their names beneath.
TEST(PickerViewTextTest, OfferTextsIconsAndPhases) {
  EXPECT_EQ(WorkspaceDisplayPickerView::title({kDesk}), "Restore \u201CDesk\u201D");
  EXPECT_EQ(WorkspaceDisplayPickerView::subtitle({kDesk}), "1 window \u00B7 These displays");
  WorkspaceDisplayPickerEntry four = kDesk;
  four.windowCount = 4;
  EXPECT_EQ(WorkspaceDisplayPickerView::subtitle({four}), "4 windows \u00B7 These displays");
  EXPECT_EQ(WorkspaceDisplayPickerView::title({kDesk, kSofa}), "Restore a workspace for these displays");
  EXPECT_EQ(WorkspaceDisplayPickerView::subtitle({kDesk, kSofa}), "Desk, Sofa");
  EXPECT_EQ(WorkspaceDisplayPickerView::menuItemTitle(kSofa), "Sofa, 2 windows");

  const WorkspaceDisplayPickerEntry ab{"a", "A", 2, {"a", "b"}};
  const WorkspaceDisplayPickerEntry bcd{"b", "B", 3, {"b", "c", "d"}};
  // Repeats are dropped and the list stops at three: a and b come first, the second b is skipped,
  // c is taken and d is left out.
  EXPECT_EQ(WorkspaceDisplayPickerView::leadingBundleIDs({ab, bcd}), (std::vector<std::string>{"a", "b", "c"}));
  struct Width {
    std::size_t icons;
    double width;
  };
  // The first icon takes 24 points and each further one adds 16: 24, 24 + 16 = 40, 40 + 16 = 56.
  // Without icons the column takes no width.
  for (const Width w : {Width{0, 0}, Width{1, 24}, Width{2, 40}, Width{3, 56}})
    EXPECT_EQ(WorkspaceDisplayPickerView::iconColumnWidth(w.icons), w.width);

  // Nothing is cleared between these steps, so each check also proves precedence: result over
  // restored, restored over progress, and progress over the offer.
  WorkspaceDisplayPickerPanelState state;
  EXPECT_EQ(WorkspaceDisplayPickerView::phaseKey(state), "offer");
  state.setProgress(std::make_shared<WorkspaceApplyProgress>("Desk", true));
  EXPECT_EQ(WorkspaceDisplayPickerView::phaseKey(state), "progress");
  state.restored.set(WorkspaceRestoredSummary("Desk", 1, {}));
  EXPECT_EQ(WorkspaceDisplayPickerView::phaseKey(state), "restored");
  state.result.set(RuntimeToastContent(RuntimeToastContent::Kind::failed, "x"));
  EXPECT_EQ(WorkspaceDisplayPickerView::phaseKey(state), "result") << "a result wins";
}

// With nothing to offer, the panel answers later on the caller's behalf, so the caller is still
// called back although the user never saw a window.
TEST_F(PickerPanelTest, AnEmptyShowCallsLaterAndMakesNoWindow) {
  show({});
  EXPECT_EQ(laters, 1);
  EXPECT_FALSE(panel->window());
  EXPECT_FALSE(panel->presentationID());
}

TEST_F(PickerPanelTest, ShowingsReuseOneWindowAndOldCallbacksAreInert) {
  show({kDesk});
  ASSERT_TRUE(panel->window());
  const auto window = panel->window();
  // Each showing has its own presentation id, and the content passes it back with every report.
  // Saving the first one lets the test play a late report from a showing that has been replaced.
  const UUID first = *panel->presentationID();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(panel->hasKeyMonitor());
  // Replaces the first showing with no hide in between, which is how a late callback could meet a
  // newer offer.
  show({kDesk, kSofa});
  EXPECT_EQ(panel->window(), window) << "one window for every showing";
  // These carry the first showing's id, so the panel drops them and neither record changes.
  panel->contentChose(first, kDesk);
  panel->contentIgnored(first);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(ignores, 0);
  panel->contentChose(*panel->presentationID(), kSofa);
  EXPECT_EQ(chosen, (std::vector<std::string>{"workspace.place.2"}));
  // The calls below use the current id, so only the restore mark can be what stops them.
  panel->setRestoringID(kSofa.id);
  panel->contentChose(*panel->presentationID(), kDesk);
  panel->contentIgnored(*panel->presentationID());
  EXPECT_EQ(chosen.size(), 1u) << "no choice or ignore while a restore is under way";
  EXPECT_EQ(ignores, 0);

  // Hiding ends the showing: its id, key monitor and screen all go. The window object stays and
  // serves the next showing.
  panel->hide();
  EXPECT_FALSE(panel->presentationID());
  EXPECT_FALSE(panel->hasKeyMonitor());
  EXPECT_FALSE(panel->presentationScreen());
}

TEST_F(PickerPanelTest, PressesThroughTheWindowReachTheCallbacks) {
  show({kDesk});
  // A row's identifier is a fixed prefix followed by the workspace id, here workspace.place.1.
  ASSERT_TRUE(press("workspace.picker.display.row.workspace.place.1"));
  EXPECT_EQ(chosen, (std::vector<std::string>{"workspace.place.1"}));
  // Choosing does not by itself end the showing. The test's callback never marks a restore, so the
  // panel still accepts the dismiss press.
  ASSERT_TRUE(press("workspace.picker.display.dismiss"));
  EXPECT_EQ(ignores, 1);
  // The window's title is the general text even for a single offer, whose visible title names the
  // workspace.
  EXPECT_EQ(panel->window()->window().title(), "Restore a workspace for these displays");

  // Several workspaces: Restore opens their menu, right under the button.
  show({kDesk, kSofa});
  ASSERT_TRUE(press("workspace.picker.display.menu"));
  auto* canvas = dynamic_cast<RuntimeSurfaceCanvasView*>(panel->window()->window().contentView());
  ASSERT_TRUE(canvas);
  // A reference cast throws on the wrong type, so no null check is needed here, unlike the pointer
  // casts around it.
  auto& host = dynamic_cast<ui::HostingView&>(canvas->hostedView()).host();
  // Must be fatal, because front() on an empty list is undefined.
  ASSERT_EQ(host.presentations().size(), 1u);
  auto* menu = dynamic_cast<ui::MenuPresentation*>(host.presentations().front().get());
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(menu->items[0].title, "Desk, 1 window");
  // Picks the item by its full title, window count included, as menuItemTitle builds it.
  EXPECT_TRUE(menu->choose("Sofa, 2 windows"));
  EXPECT_EQ(chosen, (std::vector<std::string>{"workspace.place.1", "workspace.place.2"}));
  // Opened again so that hide has an open menu to close. The host reference is read after the
  // hide, which works because the window and its content outlive the showing.
  ASSERT_TRUE(press("workspace.picker.display.menu"));
  panel->hide();
  EXPECT_TRUE(host.presentations().empty()) << "an open menu closes with the showing";
  // hide cleared the presentation id, and the width reports below need a current one to
  // dereference.
  show({kDesk, kSofa});

  // The capsule's width sizes the window; a zero width is ignored.
  const double before = panel->window()->window().frame().width();
  panel->contentWidthChanged(*panel->presentationID(), 0);
  EXPECT_EQ(panel->window()->window().frame().width(), before);
  const double e = runtimeSurfaceShadowExtent(Appearance::current());
  // The window's frame is the capsule plus a shadow margin on both sides. Reporting the present
  // capsule width, before - 2e, plus 10 therefore gives a frame of before + 10. The loop is not
  // run in between, so an animated growth would fail the next check.
  panel->contentWidthChanged(*panel->presentationID(), before - 2 * e + 10);
  EXPECT_EQ(panel->window()->window().frame().width(), before + 10) << "growth is at once";
}

// With several workspaces the Restore menu draws as the pill alone: the same size and the same distance
// from the capsule's trailing edge as the single Restore button, so the title keeps its room.
TEST_F(PickerPanelTest, TheRestoreMenuStandsWhereTheSingleButtonDoes) {
  // Gives the element's size and the distance from its right edge to the window's right edge. That
  // distance includes the shadow margin, which is the same in both showings, so the two gaps can
  // be compared directly.
  auto trailingGap = [this](const std::string& identifier) {
    ui::Window& w = panel->window()->window();
    const ui::AXElement tree = ui::accessibilityTree(w);
    const ui::AXElement* e = tree.find(identifier);
    // Not an ASSERT, because GoogleTest's fatal checks work only in functions that return void.
    // The early return below avoids the null pointer instead.
    EXPECT_TRUE(e) << identifier;
    if (!e) return std::pair<platform::Size, double>{};
    return std::pair<platform::Size, double>{e->frame.size, w.frame().width() - e->frame.maxX()};
  };
  show({kDesk});
  const auto single = trailingGap("workspace.picker.display.row.workspace.place.1");
  show({kDesk, kSofa});
  const auto menu = trailingGap("workspace.picker.display.menu");
  EXPECT_EQ(menu.first, single.first);
  // Fixes the size itself, so a change that altered both buttons alike would still be noticed.
  EXPECT_EQ(menu.first, (platform::Size{76, 28}));
  // The gaps come from subtractions in windows that may differ in width, so tiny rounding
  // differences are allowed.
  EXPECT_DOUBLE_EQ(menu.second, single.second);
}

TEST_F(PickerPanelTest, EscapeAndTheCloseRequestByPhase) {
  show({kDesk});
  // Offering: the panel hides, then later runs once.
  EXPECT_FALSE(panel->windowShouldClose(panel->window()->window()));
  // The close request is answered with false even though the panel goes away: the panel hides
  // itself and keeps the window for reuse.
  EXPECT_EQ(laters, 1);
  EXPECT_FALSE(panel->presentationID());
  EXPECT_FALSE(panel->windowShouldClose(panel->window()->window())) << "no showing: nothing else happens";
  EXPECT_EQ(laters, 1);

  show({kDesk});
  // One id serves from the offer through progress to the result, since these are phases of a
  // single showing.
  const UUID p = *panel->presentationID();
  panel->setRestoringID(kDesk.id);
  // Between the mark and the first progress there is nothing to cancel yet, and the offer can no
  // longer be put off.
  panel->handleEscape(p);
  EXPECT_EQ(panel->presentationID(), p) << "a marked restore without progress ignores Escape";
  auto progress = std::make_shared<WorkspaceApplyProgress>("Desk", true);
  panel->showProgress(progress);
  panel->handleEscape(p);
  // Escape only sets the flag on the progress object shared with the caller. Ending the restore
  // and closing the panel is left to whoever runs it.
  EXPECT_TRUE(progress->isCancelled.peek());
  EXPECT_EQ(panel->presentationID(), p) << "Escape cancels the restore and leaves the panel";

  int dismissed = 0;
  int activated = 0;
  // Takes the place of the progress, which becomes null, and adds an Escape monitor that exists
  // for the result.
  panel->showResult(RuntimeToastContent(RuntimeToastContent::Kind::failed, "x"), [&] { ++dismissed; }, [&] { ++activated; });
  EXPECT_TRUE(panel->hasResultEscapeMonitor());
  EXPECT_EQ(panel->state().progress(), nullptr);
  panel->handleEscape(p);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(panel->presentationID(), p) << "the controller decides what follows";
  panel->state().onActivateResult()();
  EXPECT_EQ(activated, 1);
  panel->handleEscape(UUID::random());
  EXPECT_EQ(dismissed, 1) << "another showing's Escape";

  // Clearing the mark also clears the result, so the same showing can offer its choices again.
  panel->setRestoringID(std::nullopt);
  EXPECT_FALSE(panel->state().showsStatus()) << "back to the offer";
  panel->hide();
  panel->state().onActivateResult()();
  EXPECT_EQ(activated, 1) << "a click during the fade-out does nothing";
  EXPECT_FALSE(panel->hasResultEscapeMonitor());
}

TEST_F(PickerPanelTest, EscapeKeysReachThePanelAsItsFocusAllows) {
  // Sets the key code to the monitor's own constant, so the test and the panel agree on which key
  // is Escape.
  const auto escape = [](std::uint64_t flags) {
    ui::KeyEvent e = ui::KeyEvent::named("escape", flags);
    e.keyCode = RuntimeEscapeKeyMonitor::kEscapeKeyCode;
    return e;
  };
  show({kDesk});
  // dispatchKey returns the event if no monitor took it and nothing if one did, so a true value
  // means the key went on to others.
  EXPECT_TRUE(ui::LocalEventMonitors::shared().dispatchKey(escape(0))) << "not key yet: passed on";
  EXPECT_EQ(laters, 0);
  // The first click into the panel makes it key (never the application active).
  ui::Window& w = panel->window()->window();
  ui::MouseEvent down;
  down.type = ui::MouseEvent::Type::down;
  down.location = platform::Point{w.frame().width() / 2, 10};
  w.sendMouse(down);
  // Fatal, because every case below depends on the panel having focus.
  ASSERT_TRUE(w.isKeyWindow());
  struct Case {
    std::uint64_t flags;
    bool handled;
  };
  // Shift comes last on purpose: it is the one case that is handled and it ends the showing. The
  // three before it must leave the offer standing, which the single later call confirms.
  for (const Case c : {Case{ui::modifiers::command, false}, Case{ui::modifiers::option, false},
                       Case{ui::modifiers::control, false}, Case{ui::modifiers::shift, true}}) {
    SCOPED_TRACE(c.flags);
    const bool passed = ui::LocalEventMonitors::shared().dispatchKey(escape(c.flags)).has_value();
    EXPECT_EQ(passed, !c.handled);
  }
  EXPECT_EQ(laters, 1) << "Shift-Escape hid the offer once";
  EXPECT_FALSE(panel->presentationID());

  // A shown result hears Escape typed in another application too.
  sim::AppSpec notes;
  notes.bundleIdentifier = "com.example.notes";
  const pid_t other = desktop.launchApplication(notes);
  advance(5);
  // With another application in front, a key typed there does not pass through this application's
  // local monitors, so the result needs a wider way to hear it.
  ASSERT_TRUE(desktop.activateApplication(other));
  ASSERT_EQ(desktop.frontmostPid(), other);
  show({kDesk});
  panel->setRestoringID(kDesk.id);
  int dismissed = 0;
  panel->showResult(RuntimeToastContent(RuntimeToastContent::Kind::failed, "x"), [&] { ++dismissed; }, [] {});
  // Sent as a system key press, not through dispatchKey, so it goes to the application in front.
  sim.events().pressKey(RuntimeEscapeKeyMonitor::kEscapeKeyCode, 0);
  loop.runUntilIdle();
  EXPECT_EQ(dismissed, 1);
}

// A new showing must say at once whether the pointer is over the capsule, since a resting pointer
// sends no movement.
TEST_F(PickerPanelTest, TheFirstHoverReportLeavesOutTheShadowMargin) {
  show({kDesk});
  const platform::Rect f = panel->window()->window().frame();
  const double e = runtimeSurfaceShadowExtent(Appearance::current());
  ASSERT_FALSE(hovers.empty());
  EXPECT_FALSE(hovers.back()) << "pointer away from the panel";
  // The window's frame includes the shadow. A point half the shadow extent in from the left edge
  // is inside the window but outside the capsule, so it counts as not hovering; the centre does
  // count.
  for (const auto& [point, inside] : std::vector<std::pair<platform::Point, bool>>{
           {{f.minX() + e / 2, f.midY()}, false}, {{f.midX(), f.midY()}, true}}) {
    pointerAtAppKit(point);
    // The earlier showing is still up while the pointer moves and may report it, so the list is
    // emptied to leave only the new showing's report.
    hovers.clear();
    show({kDesk});
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(hovers[0], inside);
  }
}

}  // namespace
}  // namespace quillmere
