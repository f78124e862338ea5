// The toolbar capsule, segmented tabs, permission row, open-settings button, unavailable-feature look,
// icon controls and the workspace icon strip: what they show, choose and run, by layout numbers,
// accessibility queries and clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/LiteUnavailable.h"
#include "kit/ui/PermissionStatusRow.h"
#include "kit/ui/SegmentedTabs.h"
#include "kit/ui/ToolbarCapsule.h"
#include "kit/ui/WindowCloseButton.h"
#include "kit/ui/WorkspaceActionView.h"
#include "kit/ui/WorkspaceAppIconStrip.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PlatformView.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Phase = IconButtonStyle::Phase;

// Tests small controls in two ways: pure rules such as sizes, opacities and button choices are
// called directly, while behaviour is driven through a view harness with clicks, keys and timed
// steps on a virtual main loop. Actions are lambdas that raise local counters, so a test can tell
// both that the right one ran and that the others did not. Toolbar items made by this helper get
// an identifier prefixed with "toolbar.", by which the tests find their segments.
ToolbarCapsule::Item item(std::string id, std::string symbol, std::function<void()> action) {
  auto i = ToolbarCapsule::Item::make(id, IconGlyph::symbol(std::move(symbol)), "Help " + id, std::move(action));
  i.accessibilityIdentifier = "toolbar." + id;
  return i;
}

TEST(ToolbarCapsuleTest, SegmentsSeparatorsMenusAndDisabledItems) {
  platform::VirtualMainLoop loop;
  int added = 0, edited = 0, deleted = 0, more = 0;
  ToolbarCapsule::Item add = item("add", "plus", [&] { ++added; });
  // Made without the helper, so it has no identifier and is looked up by its label below.
  ToolbarCapsule::Item edit = ToolbarCapsule::Item::make("edit", IconGlyph::edit(), "Edit", [&] { ++edited; });
  edit.isEnabled = false;
  // The shortcut belongs to a disabled segment, so pressing command-E below must leave the counter
  // at 0.
  edit.keyboardShortcut = ui::KeyboardShortcut{ui::KeyEquivalent{"e"}};
  ToolbarCapsule::Item menu = item("more", "ellipsis", [&] { ++more; });
  menu.menuItems = {{"dup", "Duplicate", "plus.square.on.square", std::nullopt, false, "menu.dup", [] {}},
                    {"del", "Delete", "trash", ui::ButtonRole::destructive, false, std::nullopt, [&] { ++deleted; }}};
  ui::ViewHarness h(loop, ToolbarCapsule{{add, edit, menu}});
  // Three 38-point segments and two one-point hairlines, 33 high.
  EXPECT_EQ(h.size(), (platform::Size{3 * 38 + 2, 33}));
  h.click(h.find("toolbar.add"));
  EXPECT_EQ(added, 1);
  // Disabled: half opacity, no click, no shortcut; its identifier is empty.
  const ui::NodeRef editSegment = h.find("Edit");
  EXPECT_NEAR(editSegment.presentedOpacity(), 0.5, 0.01);
  h.click(editSegment);
  h.key("e", ui::modifiers::command);
  EXPECT_EQ(edited, 0);
  // A segment with menu items opens its menu; a destructive entry gets its divider.
  h.click(h.find("toolbar.more"));
  ASSERT_TRUE(h.menu());
  EXPECT_EQ(ui::dumpMenu(h.menu()->items), "Duplicate\n---\nDelete\n");
  ASSERT_TRUE(h.choose("Delete"));
  EXPECT_EQ(deleted, 1);
  // With menu items present, clicking the segment opens the menu and leaves the segment's own
  // action alone.
  EXPECT_EQ(more, 0);

  ui::ViewHarness one(loop, ToolbarCapsule{{item("only", "plus", [] {})}});
  // A single segment has no hairline, so its width is exactly 38.
  EXPECT_EQ(one.size(), (platform::Size{38, 33}));
  EXPECT_EQ(ToolbarCapsule::symbolSize("ellipsis"), 14);
  // The ellipsis is drawn two points smaller than the plus.
  EXPECT_EQ(ToolbarCapsule::symbolSize("plus"), 16);
}

TEST(ToolbarCapsuleTest, TheHighlightGoesHoveredPressedAtOnceAndEasesBack) {
  platform::VirtualMainLoop loop;
  ui::ViewHarness h(loop, ToolbarCapsule{{item("add", "plus", [] {})}}, ui::HarnessOptions(std::nullopt, 1));
  // Half of the 38 by 33 segment.
  const platform::Point centre{19, 16.5};
  // The circle's darkness at the centre, against the rest state (white text colour aside: the symbol is
  // drawn over it, so sample just inside the circle's edge).
  const platform::Point ring{19 - 12, 16.5};
  // Nothing is drawn behind the capsule, so alpha alone tells how strong the highlight is.
  auto shade = [&] { return h.render().colorAt(ring).alpha; };
  const double rest = shade();
  h.moveMouse(centre);
  // Entering the hovered phase may take time, so the shade is read once it has settled.
  h.finishAnimations();
  const double hovered = shade();
  EXPECT_GT(hovered, rest);
  h.press(centre);
  const double pressed = shade();  // no animation into the pressed phase
  EXPECT_GT(pressed, hovered);
  h.release(centre);
  // Part of the way through the easing, the shade has to lie strictly between pressed and hovered.
  // The pointer is still over the segment, so it falls back to hovered and not to rest.
  h.advance(0.075);
  const double easing = shade();
  EXPECT_LT(easing, pressed);
  EXPECT_GT(easing, hovered);
  h.advance(0.1);
  // By now 0.175 seconds have passed since the release, and the easing has ended.
  EXPECT_NEAR(shade(), hovered, 0.01);
  EXPECT_EQ(ToolbarCapsule::highlightOpacity(Phase::hovered), 0.08);
  EXPECT_EQ(ToolbarCapsule::highlightOpacity(Phase::pressed), 0.15);
  EXPECT_EQ(ToolbarCapsule::highlightOpacity(Phase::disabled), 0);
}

TEST(SegmentedTabsTest, TitlesSelectionAndClicks) {
  ui::State<int> selection(1);
  // The coordinator carries clicks back to the binding, and each update passes the current binding
  // in with it.
  auto coordinator = std::make_shared<SegmentedTabs::Coordinator>(selection.binding());
  auto control = SegmentedTabs::makeControl({"A", "B", "C"}, coordinator);
  EXPECT_EQ(control->segmentDistribution(), ui::SegmentedControl::Distribution::fillEqually);
  // The low priorities let the tabs stretch or shrink with their container.
  EXPECT_EQ(control->horizontalHuggingPriority(), 250);
  EXPECT_EQ(control->horizontalCompressionResistancePriority(), 250);
  SegmentedTabs::updateControl(*control, {"A", "B", "C"}, selection.binding(), *coordinator);
  EXPECT_EQ(control->selectedSegment(), 1);
  // Two titles: the third segment goes; a changed title relabels only that segment.
  SegmentedTabs::updateControl(*control, {"A", "Bee"}, selection.binding(), *coordinator);
  EXPECT_EQ(control->segmentCount(), 2);
  EXPECT_EQ(control->label(1), "Bee");
  // A selection past the end leaves the control's; -1 is passed on.
  selection.set(5);
  SegmentedTabs::updateControl(*control, {"A", "Bee"}, selection.binding(), *coordinator);
  // Index 5 does not exist among two segments, so the update skips it and segment 1 stays
  // selected.
  EXPECT_EQ(control->selectedSegment(), 1);
  selection.set(-1);
  SegmentedTabs::updateControl(*control, {"A", "Bee"}, selection.binding(), *coordinator);
  // -1 stands for no selection and must not be mistaken for an index out of range.
  EXPECT_EQ(control->selectedSegment(), -1);
  // A click writes the index through the current binding.
  control->setFrame(platform::Rect{0, 0, 100, 22});
  // Two equal segments share 100 points, so x = 10 falls in the first one. The state held -1
  // before, which makes the 0 below proof of a write.
  control->mouseDown({ui::MouseEvent::Type::down, ui::MouseButton::left, {10, 10}, 0, 1});
  EXPECT_EQ(selection.peek(), 0);
  ASSERT_TRUE(control->selectedSegmentBezelColor());
}

TEST(PermissionStatusRowTest, TheButtonChoice) {
  struct Case {
    bool granted, hasOpen, hasURL;
    std::optional<PermissionStatusRow::Button> button;
  };
  using B = PermissionStatusRow::Button;
  // The order of preference is: no button when granted, then the caller's own open action, then
  // the settings pane address, and the request last. The second row has both an action and an
  // address, and the action wins.
  const Case cases[] = {
      {true, true, true, std::nullopt},    {false, true, true, B::openSettings},
      {false, true, false, B::openSettings}, {false, false, true, B::systemSettingsPane},
      {false, false, false, B::request},
  };
  for (const Case& c : cases) {
    // A fresh row per case keeps a callback or address from leaking into the next one.
    PermissionStatusRow row;
    row.isGranted = c.granted;
    if (c.hasOpen) row.onOpenSettings = [] {};
    if (c.hasURL) row.systemSettingsPaneURL = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    EXPECT_EQ(row.button(), c.button);
  }

  platform::VirtualMainLoop loop;
  int requested = 0;
  PermissionStatusRow row;
  row.title = "Accessibility";
  row.requestTitle = "Grant";
  row.requestAction = [&] { ++requested; };
  row.helpText = std::string("Needed to move windows");
  ui::ViewHarness h(loop, ui::View(row).frame(400, 50));
  const ui::AXElement tree = h.accessibility();
  ASSERT_TRUE(tree.findByLabel("Grant")) << tree.dump();
  // With neither an open action nor an address set, the row falls through to the request button.
  tree.findByLabel("Grant")->perform();
  EXPECT_EQ(requested, 1);
  // Icon, name, badge and status read as one element.
  EXPECT_NE(tree.dump().find("Accessibility, Help, Not granted"), std::string::npos) << tree.dump();
  EXPECT_TRUE(h.findText("Not granted").exists());
  row.isGranted = true;
  row.helpText.reset();
  // The changed row has to be set as the root again for the harness to show it.
  h.setRoot(ui::View(row).frame(400, 50));
  EXPECT_FALSE(h.accessibility().findByLabel("Grant"));
  // The badge goes away with its help text, so the word drops out of the spoken label as well.
  EXPECT_EQ(h.accessibility().dump().find("Help"), std::string::npos);
  EXPECT_TRUE(h.findText("Granted").exists());
}

TEST(WindowCloseButtonTest, ItsColoursCrossAndTheWholeIconFrameTakingClicks) {
  platform::VirtualMainLoop loop;
  int closed = 0;
  ui::ViewHarness h(loop, ui::View(WindowCloseButton([&] { ++closed; })).padding(10), ui::HarnessOptions(std::nullopt, 4));
  // The 20-point frame plus 10 points of padding on both sides, which puts the frame at 10 to 30
  // in both directions.
  ASSERT_EQ(h.size(), (platform::Size{40, 40}));
  // The circle has a radius of 7 about this point, so its top edge is at y = 13.
  const platform::Point centre{20, 20};
  auto near = [](ui::RGBA c, double r, double g, double b) {
    return std::abs(c.red - r) < 0.02 && std::abs(c.green - g) < 0.02 && std::abs(c.blue - b) < 0.02;
  };
  {
    const ui::Bitmap idle = h.render();
    // The fill is sRGB(255, 92, 96); no cross while the pointer is away.
    EXPECT_TRUE(near(idle.colorAt(centre), 1, 92 / 255.0, 96 / 255.0));
    // The inner edge carries the 0.5-point border, black at 0.45 over the fill.
    EXPECT_TRUE(near(idle.colorAt({20, 13 + 0.125}), 0.55, 0.55 * 92 / 255.0, 0.55 * 96 / 255.0)) << idle.colorAt({20, 13.125}).red;
  }
  h.moveMouse(centre);
  {
    // The cross at 0.55 darkens the centre; its arms stay within 7 points.
    const ui::Bitmap hovered = h.render();
    // Black at 0.55 leaves 0.45 of the fill.
    EXPECT_TRUE(near(hovered.colorAt(centre), 0.45, 0.45 * 92 / 255.0, 0.45 * 96 / 255.0)) << hovered.colorAt(centre).red;
    // This point is 4 above the centre, between the diagonal arms, so it keeps the plain fill.
    EXPECT_TRUE(near(hovered.colorAt({20, 16}), 1, 92 / 255.0, 96 / 255.0));
  }
  // A click 3 points outside the circle, inside the 20-point frame, runs the action; one outside the frame does not.
  h.click(platform::Point{20, 10});
  EXPECT_EQ(closed, 1);
  // Close to the frame's corner, about 12.7 points from the centre: far outside the circle, yet
  // still a hit.
  h.click(platform::Point{11, 11});
  EXPECT_EQ(closed, 2);
  // Half a point above the frame lies in the padding, so the count stays at 2.
  h.click(platform::Point{20, 9.5});
  EXPECT_EQ(closed, 2);
}

TEST(OpenSystemSettingsButtonTest, TextsThatAreNoURLOpenNothing) {
  // A false result reports that nothing was opened, so the caller can tell a bad text from a
  // successful call.
  EXPECT_FALSE(OpenSystemSettingsButton::open(""));
  EXPECT_FALSE(OpenSystemSettingsButton::open("not a url"));
  EXPECT_FALSE(OpenSystemSettingsButton::open(":missing-scheme"));
}

TEST(LiteUnavailableTest, AnUnavailableControlIgnoresClicksAtReducedOpacity) {
  platform::VirtualMainLoop loop;
  int clicks = 0;
  // The counter is shared by both passes, so a total of 1 means that the available control ran its
  // action and the unavailable one did not.
  for (bool unavailable : {false, true}) {
    ui::View control = ui::Text("Pinch").accessibilityIdentifier("pinch").onTapGesture([&] { ++clicks; });
    ui::ViewHarness h(loop, liteUnavailable(control, unavailable));
    h.click(h.find("pinch"));
    // The control can still be found while unavailable; it is dimmed to 0.45, not removed.
    EXPECT_NEAR(h.find("pinch").presentedOpacity(), unavailable ? 0.45 : 1, 0.01);
  }
  EXPECT_EQ(clicks, 1);
}

TEST(IconControlsTest, LabelsChevronAndPencil) {
  EXPECT_EQ(removeNamedLabel("Mail"), "Remove \u201cMail\u201d");
  // A name with percent signs has to come through unchanged, so it must not be treated as a format
  // string.
  EXPECT_EQ(removeNamedLabel("100%@ done %d"), "Remove \u201c100%@ done %d\u201d");
  using S = DisclosureChevron::Style;
  EXPECT_EQ(DisclosureChevron::rotation(S::expandable(false)), 0);
  // Opening turns the chevron by a quarter; the detail style stays unturned and is drawn at 13
  // points instead of 11.
  EXPECT_NEAR(DisclosureChevron::rotation(S::expandable(true)), std::numbers::pi / 2, 1e-9);
  EXPECT_EQ(DisclosureChevron::rotation(S::detail()), 0);
  EXPECT_EQ(DisclosureChevron::pointSize(S::detail()), 13);
  EXPECT_EQ(DisclosureChevron::pointSize(S::expandable(true)), 11);
  // Without a shipped image the drawn pencil: 16 x 16, ink only along the glyph.
  const ui::Bitmap pencil = pencilTemplateImage(16);
  EXPECT_EQ(pencil.size(), (platform::Size{16, 16}));
  // Counts the pixels whose centre is mostly opaque, out of 256. The bounds rule out both a nearly
  // blank image and a filled square, without fixing the exact shape.
  int inked = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (pencil.colorAt({x + 0.5, y + 0.5}).alpha > 0.5) ++inked;
  EXPECT_GT(inked, 10);
  EXPECT_LT(inked, 150);
}

TEST(IconControlsTest, RowDeleteButtonAndMoreMenu) {
  platform::VirtualMainLoop loop;
  int removed = 0, duplicated = 0;
  ui::ViewHarness h(loop, ui::HStack({RowDeleteButton{removeNamedLabel("Mail"), [&] { ++removed; }},
                                      MoreMenu{"More", {ui::Button("Duplicate", [&] { ++duplicated; })}}}));
  // The button is found by the same curly-quoted label that the helper builds.
  h.click(h.find("Remove \u201cMail\u201d"));
  EXPECT_EQ(removed, 1);
  h.click(h.find("More"));
  ASSERT_TRUE(h.menu());
  ASSERT_TRUE(h.choose("Duplicate"));
  EXPECT_EQ(duplicated, 1);
  EXPECT_EQ(MoreMenuGlyph::circleOpacity(true), 0.08);
}

TEST(WorkspaceAppIconStripTest, OverflowCountAndMissingIconsLookedUpOnce) {
  // Counts the icon loader's calls per identifier. It is declared before the cache because the
  // loader holds a reference to it.
  std::map<std::string, int> lookups;
  AppMetadataCache cache(
      [&](const std::string& id) -> std::optional<ui::View> {
        ++lookups[id];
        // One identifier has no icon, to see whether a failed lookup is remembered too.
        if (id == "com.example.gone") return std::nullopt;
        return ui::Image::applicationIcon(id, ui::ImageOptions::resizableImage());
      },
      [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  platform::VirtualMainLoop loop;
  // Eight entries with "com.example.a" listed twice; both are counted as entries of the strip.
  std::vector<std::string> ids{"com.example.a", "com.example.gone", "com.example.a", "com.example.b",
                               "com.example.c", "com.example.d",    "com.example.e", "com.example.f"};
  // Icons of 20 points with gaps of 3 and at most 6 shown, so 8 - 6 = 2 remain for the overflow
  // label. The strip gets a pointer to the cache, which has to outlive it.
  WorkspaceAppIconStrip strip{ids, 20, 3, 6, std::nullopt, &cache};
  EXPECT_EQ(strip.overflowCount(), 2);
  ui::ViewHarness h(loop, strip);
  EXPECT_TRUE(h.findText("+2").exists());
  // The new identity makes this a fresh view that has to ask for its icons again, which puts the
  // cache to the test.
  h.setRoot(ui::View(WorkspaceAppIconStrip{ids, 20, 3, 6, ui::Font::system(11), &cache}).id(ui::Identity("again")));
  EXPECT_TRUE(h.findText("+2").exists());
  // The missing icon is in both strips and is still asked for once, so the empty answer was kept
  // as well.
  EXPECT_EQ(lookups["com.example.gone"], 1);
  // Listed twice in each of two strips, yet loaded a single time.
  EXPECT_EQ(lookups["com.example.a"], 1);
  WorkspaceAppIconStrip exact{std::vector<std::string>(ids.begin(), ids.begin() + 6), 20, 3, 6, std::nullopt, &cache};
  EXPECT_EQ(exact.overflowCount(), 0);
  ui::ViewHarness all(loop, exact);
  // Six icons and five gaps make 120 + 15 = 135, so no space is held back for an overflow label at
  // exactly the limit.
  EXPECT_NEAR(all.size().width, 6 * 20 + 5 * 3, 0.5);
}

TEST(WorkspaceActionViewTest, IconSideRule) {
  // The side is the smaller of the height less 12 and the width shared out after 16 points of
  // margin and 3 per gap: 60 - 12 = 48 and (120 - 16 - 6) / 3 = 32.67. The result is then held
  // between 14 and 26.
  EXPECT_EQ(WorkspaceActionView::iconSide(120, 60, 3), 26);  // min(48, 32.67), capped
  EXPECT_EQ(WorkspaceActionView::iconSide(80, 40, 6), 14);   // 8.17, raised
  EXPECT_EQ(WorkspaceActionView::iconSide(80, 40, 8), 14);   // computed for six
  // The width share of 75 / 4 = 18.75 is below the height's 28 and inside the limits, so it comes
  // through unclamped.
  EXPECT_NEAR(WorkspaceActionView::iconSide(100, 40, 4), std::min(28.0, (100 - 16 - 9) / 4.0), 1e-9);
  // A count of 0 is worked out as one icon, which avoids dividing by zero: the smaller of 30 - 12
  // = 18 and 60 - 16 = 44 is 18.
  EXPECT_EQ(WorkspaceActionView::iconSide(60, 30, 0), std::min(26.0, std::max(14.0, std::min(18.0, 44.0))));
}

}  // namespace
}  // namespace quillmere
