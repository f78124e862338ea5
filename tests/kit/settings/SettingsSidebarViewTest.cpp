// The settings sidebar: selections show at once and are stored one main-loop turn later (only the last
// of a quick run), rows select on mouse-down and keep the press, the arrow keys move without wrapping,
// and left and right only turn keyboard navigation (and so the focus ring) on.
#include <gtest/gtest.h>

#include "core/appearance/TypeStyleModifier.h"
#include "kit/settings/SettingsSidebarView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Views.h"
#include "SettingsViewsFixture.h"

namespace quillmere {
namespace {

using namespace platform::ui;

class SettingsSidebarTest : public testing::SettingsViewsFixture {
 protected:
  SettingsSidebarView::Handles makeHandles(const std::string& storedID) {
    AppPreferences::setSelectedSettingsPrimaryTab(storedID);
    auto cell = std::make_shared<detail::DefaultsCell<std::string>>();
    cell->defaults = &standard();
    cell->key = AppPreferences::Key::selectedSettingsPrimaryTab;
    cell->fallback = "general";
    return {AppStorage<std::string>(cell), FocusState<bool>(), State<bool>(false),
            std::make_shared<SidebarSelectionState>(SidebarSelectionState::mainLoopDeferral(&loop))};
  }
  Point centreOf(ViewHarness& h, const std::string& title) { return h.findText(title).frame().center(); }
  static MouseEvent mouse(MouseEvent::Type type, Point at) {
    MouseEvent e;
    e.type = type;
    e.location = at;
    return e;
  }
  // Counts the stored selection's writes from now on.
  void watchWrites() {
    token = standard().observe(AppPreferences::Key::selectedSettingsPrimaryTab, [this](const std::string&) { ++writes; });
  }
  platform::ObserverToken token;
  int writes{0};
};

TEST_F(SettingsSidebarTest, CommitWritesOnlyWhileItsIdIsStillTheHighlight) {
  SidebarSelectionState state([](SidebarSelectionState::WorkItem) {});
  std::vector<std::string> written;
  auto write = [&](const std::string& id) { written.push_back(id); };
  state.highlighted.set("dock");
  state.commit("windows", write);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(state.highlighted.peek(), "dock");
  state.commit("dock", write);
  EXPECT_EQ(written, std::vector<std::string>{"dock"});
  EXPECT_EQ(state.highlighted.peek(), std::nullopt);
}

TEST_F(SettingsSidebarTest, TwoSelectionsBeforeTheMainLoopRunsStoreOnlyTheSecond) {
  ViewHarness h(loop, View(SettingsSidebarView{}), options(260));
  watchWrites();
  const Point dock = centreOf(h, "Dock"), about = centreOf(h, "About");
  // Presses straight to the host: the loop does not turn between them.
  h.host().sendMouse(mouse(MouseEvent::Type::down, dock));
  h.host().sendMouse(mouse(MouseEvent::Type::up, dock));
  h.host().sendMouse(mouse(MouseEvent::Type::down, about));
  h.host().sendMouse(mouse(MouseEvent::Type::up, about));
  EXPECT_EQ(stored(), "general");
  h.settle();
  EXPECT_EQ(stored(), "about");
  EXPECT_EQ(writes, 1);
}

TEST_F(SettingsSidebarTest, ASelectionMadeJustBeforeTheSidebarGoesIsStillStored) {
  ViewHarness h(loop, View(SettingsSidebarView{}), options(260));
  const Point dock = centreOf(h, "Dock");
  h.host().sendMouse(mouse(MouseEvent::Type::down, dock));
  h.host().sendMouse(mouse(MouseEvent::Type::up, dock));
  h.host().setRootView(EmptyView());
  h.settle();
  EXPECT_EQ(stored(), "dock");
}

TEST_F(SettingsSidebarTest, ARowSelectsOnPressAndKeepsThePressWhenThePointerMovesOn) {
  ViewHarness h(loop, View(SettingsSidebarView{}), options(260));
  const Point dock = centreOf(h, "Dock"), about = centreOf(h, "About");
  h.host().sendMouse(mouse(MouseEvent::Type::down, dock));
  h.settle();
  EXPECT_EQ(stored(), "dock");  // before the button comes up
  h.host().sendMouse(mouse(MouseEvent::Type::dragged, {dock.x, (dock.y + about.y) / 2}));
  h.host().sendMouse(mouse(MouseEvent::Type::dragged, about));
  h.host().sendMouse(mouse(MouseEvent::Type::up, about));
  h.settle();
  EXPECT_EQ(stored(), "dock");
  // The next press selects again.
  h.click(h.findText("About"));
  EXPECT_EQ(stored(), "about");
}

TEST_F(SettingsSidebarTest, MovesStopAtTheEndsAndLeftRightOnlyTurnKeyboardNavigationOn) {
  struct Case {
    std::string stored;
    MoveDirection direction;
    std::optional<std::string> highlight;
  };
  const Case cases[] = {
      {"general", MoveDirection::up, "general"},  // first row: no wrap, still a (same) selection
      {"general", MoveDirection::down, "windows"},
      {"about", MoveDirection::down, "about"},  // last row
      {"about", MoveDirection::up, "advanced"},
      {"library", MoveDirection::down, "workspaces"},  // from the resolved pane (Actions)
      {"dock", MoveDirection::left, std::nullopt},
      {"dock", MoveDirection::right, std::nullopt},
  };
  for (const auto& c : cases) {
    auto h = makeHandles(c.stored);
    SettingsSidebarView::moveSelection(h, c.direction);
    EXPECT_TRUE(h.isKeyboardNavigating.peek()) << c.stored;
    EXPECT_EQ(h.selection->highlighted.peek(), c.highlight) << c.stored;
    loop.runUntilIdle();
    EXPECT_EQ(stored(), c.highlight.value_or(c.stored)) << c.stored;
  }
}

TEST_F(SettingsSidebarTest, SystemEventsMovesSkipTheHiddenPanes) {
  ScopedWindowControlBackend lite(WindowControlBackend::systemEvents);
  auto h = makeHandles("tools");
  SettingsSidebarView::moveSelection(h, MoveDirection::down);
  EXPECT_EQ(h.selection->highlighted.peek(), "about");
  auto back = makeHandles("tools");
  SettingsSidebarView::moveSelection(back, MoveDirection::up);
  EXPECT_EQ(back.selection->highlighted.peek(), "dock");
}

TEST_F(SettingsSidebarTest, PointerSelectionEndsKeyboardNavigationAndFocusesTheList) {
  auto h = makeHandles("general");
  SettingsSidebarView::moveSelection(h, MoveDirection::right);
  SettingsSidebarView::select(h, SettingsPane::builtIn(SettingsPrimaryTab::labs));
  EXPECT_FALSE(h.isKeyboardNavigating.peek());
  EXPECT_TRUE(h.isFocused.peek());
  EXPECT_EQ(SettingsSidebarView::selectedPane(h).tab(), SettingsPrimaryTab::labs);
  loop.runUntilIdle();
  EXPECT_EQ(stored(), "tools");
}

TEST_F(SettingsSidebarTest, AnOutsideWriteThatCatchesUpWithTheHighlightClearsIt) {
  ViewHarness h(loop, View(SettingsSidebarView{}), options(260));
  h.key("down");  // highlights and stores Gestures
  EXPECT_EQ(stored(), "windows");
  // Elsewhere the program opens the Workspaces pane: the sidebar follows the stored value.
  AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
  h.settle();
  h.key("down");
  EXPECT_EQ(stored(), "dock");
}

TEST_F(SettingsSidebarTest, ArrowKeysDrawTheFocusRingOnTheSelectedRowOnly) {
  ViewHarness h(loop, View(SettingsSidebarView{}), HarnessOptions(Size{260, 640}, 1));
  const Rect general = h.findText("General").frame();
  // The row's left border, where a focus ring would be stroked.
  const Point border{17, general.midY()};
  // The focus indicator is a translucent blue; the row is otherwise grey on white.
  auto isRing = [](RGBA p) { return p.blue - p.red > 0.25; };
  EXPECT_FALSE(isRing(h.render().colorAt(border)));
  h.key("left");
  EXPECT_EQ(stored(), "general");
  EXPECT_TRUE(isRing(h.render().colorAt(border)));
  // A click ends keyboard navigation.
  h.click(h.findText("General"));
  EXPECT_FALSE(isRing(h.render().colorAt(border)));
}

// The rows keep the actions of the sidebar's first body: after many bodies (clicks, arrow keys, writes
// from elsewhere) a click must still select its own pane, end keyboard navigation and be stored.
TEST_F(SettingsSidebarTest, RowsStillSelectAndStoreTheirOwnPaneAfterManyBodies) {
  ViewHarness h(loop, View(SettingsSidebarView{}), HarnessOptions(Size{260, 640}, 1));
  const Point border{17, h.findText("About").frame().midY()};
  auto isRing = [](RGBA p) { return p.blue - p.red > 0.25; };
  const std::pair<const char*, const char*> clicks[] = {{"Dock", "dock"}, {"About", "about"}, {"General", "general"}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& [title, id] : clicks) {
      h.key("down");
      AppPreferences::setSelectedSettingsPrimaryTab("workspaces");
      h.settle();
      h.click(h.findText(title));
      EXPECT_EQ(stored(), id) << title << " in round " << round;
    }
  }
  h.click(h.findText("About"));
  h.key("left");  // keyboard navigation draws the ring on the selected row
  EXPECT_TRUE(isRing(h.render().colorAt(border)));
  h.click(h.findText("About"));
  EXPECT_FALSE(isRing(h.render().colorAt(border)));
  EXPECT_EQ(stored(), "about");
}

TEST_F(SettingsSidebarTest, AnInactiveWindowGreysTheTitlesButKeepsTheSelectionFill) {
  ViewHarness h(loop, View(SettingsSidebarView{}), HarnessOptions(Size{260, 640}, 1));
  auto darkestIn = [&](const Rect& r) {
    Bitmap b = h.render();
    double darkest = 1;
    for (double y = r.minY(); y < r.maxY(); y += 1)
      for (double x = r.minX(); x < r.maxX(); x += 1) darkest = std::min(darkest, b.colorAt(Point{x, y}).red);
    return darkest;
  };
  const Rect title = h.findText("Dock").frame();
  const Point selectionFill{230, h.findText("General").frame().midY()};
  const RGBA activeFill = h.render().colorAt(selectionFill);
  EXPECT_LT(darkestIn(title), 0.3);

  h.setEnvironment(env::controlActiveState, ControlActiveState::inactive);
  EXPECT_NEAR(darkestIn(title), 135 / 255.0, 0.05);
  EXPECT_EQ(h.render().colorAt(selectionFill), activeFill);
  EXPECT_LT(activeFill.red, 0.99);  // the row-active fill, not the white surface
}

TEST_F(SettingsSidebarTest, RowTitlesTakeTheirFullWidthBeforeTheSpacer) {
  ViewHarness h(loop, View(SettingsSidebarView{}), options(200));
  ViewHarness alone(loop, typeStyle(Text("Workspaces"), DesignTokens::Typography::rowLabel, false, false),
                    HarnessOptions(std::nullopt));
  EXPECT_NEAR(h.findText("Workspaces").frame().width(), alone.findText("Workspaces").frame().width(), 0.5);
}

// The selected row's title is semibold, wider than its regular self: it still takes its full width.
TEST_F(SettingsSidebarTest, TheSelectedRowsSemiboldTitleTakesItsFullWidth) {
  AppPreferences::setSelectedSettingsPrimaryTab("switcher");
  // Measured by the real text engine: the metrics table knows no weights.
  ViewHarness h(loop, View(SettingsSidebarView{}), HarnessOptions(Size{224, 640}, 1, false));
  h.settle();
  ViewHarness alone(loop, typeStyle(Text("Window Switcher"), DesignTokens::Typography::emphasis, false, false),
                    HarnessOptions(std::nullopt, 1, false));
  ViewHarness regular(loop, typeStyle(Text("Window Switcher"), DesignTokens::Typography::rowLabel, false, false),
                      HarnessOptions(std::nullopt, 1, false));
  ASSERT_GT(alone.findText("Window Switcher").frame().width(), regular.findText("Window Switcher").frame().width());
  EXPECT_NEAR(h.findText("Window Switcher").frame().width(), alone.findText("Window Switcher").frame().width(), 0.5);
}

TEST_F(SettingsSidebarTest, HoveringARowFillsItUntilThePointerLeaves) {
  ViewHarness h(loop, View(SettingsSidebarView{}), HarnessOptions(Size{260, 640}, 1));
  const Point fill{230, h.findText("Dock").frame().midY()};
  const double surface = h.render().colorAt(fill).red;
  h.hover(h.findText("Dock"));
  h.advance(0.2);
  const double hovered = h.render().colorAt(fill).red;
  EXPECT_LT(hovered, surface - 0.02);
  EXPECT_GT(hovered, h.render().colorAt({230, h.findText("General").frame().midY()}).red);  // lighter than selected
  h.exitMouse();
  h.advance(0.2);
  EXPECT_DOUBLE_EQ(h.render().colorAt(fill).red, surface);
}

TEST_F(SettingsSidebarTest, TheSelectedRowCarriesTheSelectedTrait) {
  AppPreferences::setSelectedSettingsPrimaryTab("dock");
  ViewHarness h(loop, View(SettingsSidebarView{}), options(260));
  std::vector<Rect> selected;
  std::function<void(const AXElement&)> walk = [&](const AXElement& e) {
    if (e.traits & kTraitSelected) selected.push_back(e.frame);
    for (const auto& c : e.children) walk(c);
  };
  walk(h.accessibility());
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_TRUE(selected.front().contains(h.findText("Dock").frame().center()));
}

TEST_F(SettingsSidebarTest, TheFootShowsTheVersionOrUnknown) {
  ViewHarness h(loop, View(SettingsSidebarView{}), options(260));
  EXPECT_EQ(h.find("settings.sidebar.version").text(), "Unknown");

  platform::Bundle bundle({{"CFBundleShortVersionString", "3.1"}}, folder.path());
  record.bundle = &bundle;
  ViewHarness withVersion(loop, View(SettingsSidebarView{}), options(260));
  EXPECT_EQ(withVersion.find("settings.sidebar.version").text(), "3.1");
  EXPECT_EQ(withVersion.accessibility().find("settings.sidebar.version")->label, "Version 3.1");
  record.bundle = nullptr;
}

}  // namespace
}  // namespace quillmere
