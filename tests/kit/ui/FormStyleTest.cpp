// The settings form: the wide grouped style's gaps, row heights and separators, plain sections, the
// toggle and labelled rows, the labels laid out ahead, the macOS 14 fallback, the switch style, the scroll
// reports behind the header backdrop, SettingSection and the pane centring.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ui/SettingSection.h"
#include "kit/ui/SettingsPaneKeys.h"
#include "kit/ui/SettingsScrollView.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/ViewHarness.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
namespace M = WideGroupedFormMetrics;

ui::HarnessOptions onSystem(int major, double width = 500, double height = 900) {
  ui::HarnessOptions o(platform::Size{width, height});
  o.environment = o.environment.setting(ui::env::systemVersion, ui::OperatingSystemVersion{major, 0, 0});
  return o;
}

// A row whose content is a bar of known height, so the row's own height shows around it.
ui::View bar(const std::string& id, double height = 10) {
  return ui::ColorView(ui::Color::black()).frame(std::nullopt, height).accessibilityIdentifier(id).accessibilityAddTraits(ui::kTraitImage);
}

TEST(WideGroupedFormTest, GapsAndRowHeightsFollowTheFlags) {
  platform::VirtualMainLoop loop;
  ui::View form = ui::Form({
      ui::Section({bar("plain"), bar("subtitled").containerValue(settingsFormRowIsSubtitled, true),
                   bar("icon").containerValue(settingsFormRowIsIconRow, true),
                   bar("subtitledIcon").containerValue(settingsFormRowIsSubtitled, true).containerValue(settingsFormRowIsIconRow, true),
                   bar("flush", 20).containerValue(settingsFormRowIsFlush, true)}),
      ui::Section({bar("second")}),
      ui::Section({bar("headed")}, ui::Text("Header")),
      ui::Section({bar("grouped")}).containerValue(settingsFormSectionStartsGroup, true),
      ui::Section({bar("stacked", 20), bar("stacked2", 20)}, ui::Text("Plain")).containerValue(settingsFormSectionIsPlain, true),
  });
  ui::ViewHarness h(loop, settingsFormStyle(form, M::paneInsets), onSystem(15));
  auto top = [&](const std::string& id) { return h.find(id).frame().minY(); };
  auto left = [&](const std::string& id) { return h.find(id).frame().minX(); };
  // First row: 8 points of inset, 10 of padding, then the bar centred in its 48-point row.
  EXPECT_NEAR(top("plain"), 8 + 19, 0.5);
  EXPECT_NEAR(left("plain"), 24 + 16, 0.5);
  EXPECT_NEAR(h.find("plain").frame().width(), 500 - 48 - 32, 0.5);
  const double rowTops[] = {8, 8 + 48, 8 + 48 + 56, 8 + 48 + 56 + 48, 8 + 48 + 56 + 48 + 56};
  EXPECT_NEAR(top("subtitled"), rowTops[1] + 23, 0.5);
  EXPECT_NEAR(top("icon"), rowTops[2] + 19, 0.5);
  EXPECT_NEAR(top("subtitledIcon"), rowTops[3] + 23, 0.5);
  // Flush: no padding, no minimum: the row is its 20-point content, from edge to edge of its card.
  EXPECT_NEAR(top("flush"), rowTops[4], 0.5);
  EXPECT_NEAR(left("flush"), 24, 0.5);
  EXPECT_NEAR(h.find("flush").frame().width(), 500 - 48, 0.5);
  const double firstEnd = rowTops[4] + 20;
  // Second section without a header: 12 points; with a header: 28 (the 18-point header and 6 below it
  // follow); marked as a group's start: 28.
  EXPECT_NEAR(top("second"), firstEnd + 12 + 19, 0.5);
  const double secondEnd = firstEnd + 12 + 48;
  EXPECT_NEAR(h.findText("Header").frame().minY(), secondEnd + 28, 0.5);
  EXPECT_NEAR(h.findText("Header").frame().minX(), 24, 0.5);
  EXPECT_NEAR(top("headed"), secondEnd + 28 + 18 + 6 + 19, 0.5);
  const double thirdEnd = secondEnd + 28 + 24 + 48;
  EXPECT_NEAR(top("grouped"), thirdEnd + 28 + 19, 0.5);
  // A plain section stacks its rows as they are, with no inset, and keeps its header.
  const double fourthEnd = thirdEnd + 28 + 48;
  EXPECT_NEAR(top("stacked"), fourthEnd + 28 + 24, 0.5);
  EXPECT_NEAR(top("stacked2"), fourthEnd + 28 + 24 + 20, 0.5);
  EXPECT_NEAR(left("stacked"), 24, 0.5);
}

TEST(WideGroupedFormTest, SeparatorAndGapTables) {
  struct Sep {
    bool last, nextCompact, draws;
  };
  for (const Sep& s : {Sep{false, false, true}, Sep{true, false, false}, Sep{false, true, false}, Sep{true, true, false}})
    EXPECT_EQ(M::drawsSeparator(s.last, s.nextCompact), s.draws);
  EXPECT_EQ(M::gapAbove(0, true, true), 0);
  EXPECT_EQ(M::gapAbove(1, false, false), 12);
  EXPECT_EQ(M::gapAbove(1, true, false), 28);
  EXPECT_EQ(M::gapAbove(1, false, true), 28);
  EXPECT_EQ(M::rowMinimumHeight(false, false, false, false), 48);
  EXPECT_EQ(M::rowMinimumHeight(false, false, true, true), 56);
  EXPECT_EQ(M::rowMinimumHeight(true, false, true, false), std::nullopt);
  EXPECT_EQ(M::rowMinimumHeight(false, true, false, false), std::nullopt);
}

TEST(WideGroupedFormTest, ACompactRowContinuesTheOneAboveWithoutItsSeparator) {
  platform::VirtualMainLoop loop;
  ui::View form = ui::Form({ui::Section({bar("row"), bar("compact").containerValue(settingsFormRowIsCompact, true), bar("after")})});
  ui::ViewHarness h(loop, settingsFormStyle(form, M::paneInsets), onSystem(26, 400, 400));
  EXPECT_NEAR(h.find("compact").frame().minY(), 8 + 48, 0.5);
  // The compact row: its content, then 10 points below it.
  EXPECT_NEAR(h.find("after").frame().minY(), 8 + 48 + 10 + 10 + 19, 0.5);
  // The pixels: the first row's bottom edge carries no hairline, the compact row's does.
  const ui::Bitmap image = h.render();
  const double x = 24 + 100;
  const ui::RGBA above = image.colorAt({x, 8 + 48 - 0.5});
  const ui::RGBA card = image.colorAt({x, 8 + 30 - 0.5});
  const ui::RGBA hairline = image.colorAt({x, 8 + 48 + 20 - 0.5});
  EXPECT_NEAR(above.red, card.red, 0.005);
  EXPECT_LT(hairline.red, card.red - 0.01);
}

// A section's card: its rounded corners show the form behind it, while its fill reaches the straight
// edges beside them and its rows, edge to edge, run to its sides.
TEST(WideGroupedFormTest, ACardsCornersShowTheFormBehindIt) {
  platform::VirtualMainLoop loop;
  ui::View form = ui::Form({ui::Section({bar("row"), ui::ColorView(ui::Color::black()).frame(std::nullopt, 30).accessibilityIdentifier("flush").containerValue(settingsFormRowIsFlush, true)})});
  ui::ViewHarness h(loop, settingsFormStyle(form, M::paneInsets), onSystem(26, 400, 400));
  const platform::Rect flush = h.find("flush").frame();
  const double left = flush.minX(), right = flush.maxX(), top = 8;
  ASSERT_GT(right - left, 4 * M::cornerRadius);
  const ui::Bitmap image = h.render();
  const ui::RGBA behind = image.colorAt({left / 2, top + 0.25});
  for (const platform::Point corner : {platform::Point{left + 0.25, top + 0.25}, platform::Point{right - 0.25, top + 0.25}})
    EXPECT_EQ(image.colorAt(corner), behind) << corner.x;
  // Past the corners' curves: the card's fill along its top edge, the flush row's black at its sides.
  const ui::RGBA fill = image.colorAt({left + 2 * M::cornerRadius, top + 0.25});
  EXPECT_GT(std::abs(fill.red - behind.red), 0.02);
  EXPECT_EQ(fill, image.colorAt({right - 2 * M::cornerRadius, top + 0.25}));
  for (const double x : {left + 1, right - 1}) EXPECT_LT(image.colorAt({x, flush.midY()}).red, 0.05) << x;
}

TEST(WideGroupedFormTest, TogglesAreOneSwitchNamedByTheirLabel) {
  platform::VirtualMainLoop loop;
  ui::State<bool> on(false);
  ui::View form = ui::Form({ui::Section({ui::Toggle("Show previews", on.binding()),
                                         ui::LabeledContent("Version", ui::Text("2.4").accessibilityIdentifier("value"))})});
  for (int major : {26, 14}) {
    on.set(false);
    ui::ViewHarness h(loop, settingsFormStyle(form, M::paneInsets), onSystem(major, 400, 300));
    const ui::AXElement tree = h.accessibility();
    int boxes = 0;
    for (const ui::AXElement* e : tree.all())
      if (e->role == "AXCheckBox") ++boxes;
    EXPECT_EQ(boxes, 1) << major << tree.dump();
    const ui::AXElement* toggle = tree.findByLabel("Show previews");
    ASSERT_TRUE(toggle) << tree.dump();
    EXPECT_EQ(toggle->value, "0");
    // The switch sits at the trailing edge: a click there flips it.
    const ui::Rect row = h.findText("Show previews").frame();
    h.click(platform::Point{toggle->frame.maxX() - 8, row.midY()});
    EXPECT_TRUE(on.peek()) << major;
    if (major == 26) {
      EXPECT_NEAR(toggle->frame.maxX(), 400 - 24 - 16, 1);
      EXPECT_NEAR(h.find("value").frame().maxX(), 400 - 24 - 16, 0.5);
    }
  }
}

TEST(WideGroupedFormTest, OnMacOS14TheFlagsDoNothingAndTheInsetsAreUnused) {
  platform::VirtualMainLoop loop;
  ui::View form = ui::Form({ui::Section({bar("a").containerValue(settingsFormRowIsSubtitled, true)})});
  ui::ViewHarness old(loop, settingsFormStyle(form, ui::EdgeInsets(100, 100, 100, 100)), onSystem(14, 400, 300));
  ui::ViewHarness wide(loop, settingsFormStyle(form, ui::EdgeInsets(100, 100, 100, 100)), onSystem(15, 400, 300));
  EXPECT_NEAR(wide.find("a").frame().minX(), 116, 0.5);
  EXPECT_LT(old.find("a").frame().minX(), 100);
  EXPECT_LT(old.find("a").frame().minY(), 100);
}

TEST(SettingsScrollViewTest, TheBackdropShowsOnceTheContentIsMoreThanAPointUnderTheHeader) {
  platform::VirtualMainLoop loop;
  ui::View content = ui::VStack({ui::ColorView(ui::Color::gray(0.5)).frame(200, 2000)});
  std::optional<bool> reported;
  ui::ViewHarness h(loop, ui::View(SettingsScrollView{content}).onPreferenceChange<std::optional<bool>>(
                              SettingsHeaderBackdropKey, [&](const std::optional<bool>& v) { reported = v; }),
                    ui::HarnessOptions(platform::Size{300, 400}));
  EXPECT_EQ(reported, false);
  h.scroll({150, 200}, 0, -1);
  EXPECT_EQ(reported, false);
  h.scroll({150, 200}, 0, -0.5);
  EXPECT_EQ(reported, true);
  h.scroll({150, 200}, 0, 100);
  EXPECT_EQ(reported, false);
  EXPECT_TRUE(isScrolledUnderHeader(-1.01));
  EXPECT_FALSE(isScrolledUnderHeader(-1));
  EXPECT_FALSE(isScrolledUnderHeader(12));
}

TEST(SettingsScrollViewTest, AFormReporterOnMacOS14KeepsTheLowestRestPositionAndLaterSystemsReportNothing) {
  EXPECT_EQ(SettingsFormScrollReporter::nextRestTop(std::nullopt, -40), -40);
  EXPECT_EQ(SettingsFormScrollReporter::nextRestTop(-40, 0), 0);
  EXPECT_EQ(SettingsFormScrollReporter::nextRestTop(0, -30), 0);

  platform::VirtualMainLoop loop;
  ui::State<double> offset(0);
  std::optional<bool> reported;
  struct Shifted {
    ui::State<double> offset;
    ui::View body(ui::BodyContext&) const {
      return ui::VStack({ui::View(SettingsFormScrollReporter{ui::ColorView(ui::Color::gray(0.5)).frame(100, 50)}).offset(0, offset.get()),
                         ui::Spacer()})
          .frame(200, 300)
          .coordinateSpace(settingsFormViewportSpace);
    }
  };
  for (int major : {14, 15}) {
    reported.reset();
    offset.set(0);
    ui::ViewHarness h(loop, ui::View(Shifted{offset}).onPreferenceChange<std::optional<bool>>(
                                SettingsHeaderBackdropKey, [&](const std::optional<bool>& v) { reported = v; }),
                      onSystem(major, 200, 300));
    offset.set(-5);
    h.settle();
    h.settle();
    if (major == 14) {
      EXPECT_EQ(reported, true);
    } else {
      EXPECT_EQ(reported, std::nullopt);
    }
  }
}

TEST(SettingSectionTest, AnEmptyFooterShowsNothingAndRowsKeepTheirOrder) {
  platform::VirtualMainLoop loop;
  ui::View form = ui::Form({SettingSection{ui::Text("Backups"), ui::EmptyView(), {bar("first"), bar("second")}},
                            SettingSection{ui::Text("Export"), ui::Text("Footnote").accessibilityIdentifier("foot"), {bar("third")}}});
  ui::ViewHarness h(loop, settingsFormStyle(form, M::paneInsets), onSystem(15, 400, 500));
  EXPECT_LT(h.find("first").frame().minY(), h.find("second").frame().minY());
  // No footer: the next header follows 28 points after the card.
  EXPECT_NEAR(h.findText("Export").frame().minY(), 8 + 24 + 96 + 28, 0.5);
  // The footer's line (the callout style pads its text to 16 points) starts 8 points below the card.
  EXPECT_NEAR(h.find("foot").frame().minY(), 8 + 24 + 96 + 28 + 24 + 48 + 8, 2);
  EXPECT_GE(h.find("foot").frame().minY(), 8 + 24 + 96 + 28 + 24 + 48 + 8);
  EXPECT_NEAR(h.find("foot").frame().minX(), 24 + 16, 0.5);
}

TEST(PaneCenteredTest, PaddingTable) {
  EXPECT_EQ(paneCenteringPadding(std::nullopt, 600), 64);
  EXPECT_EQ(paneCenteringPadding(std::pair<double, double>{80, 600}, 0), 64);
  EXPECT_EQ(paneCenteringPadding(std::pair<double, double>{80, 600}, 600), 80);
  EXPECT_EQ(paneCenteringPadding(std::pair<double, double>{0, 500}, 600), 0);
}

TEST(PaneCenteredTest, ContentCentresOnTheWholePane) {
  platform::VirtualMainLoop loop;
  struct Pane {
    ui::View body(ui::BodyContext&) const {
      return ui::VStack({ui::ColorView(ui::Color::clear()).frame(std::nullopt, 100),
                         paneCentered(ui::Text("Nothing yet").accessibilityIdentifier("empty"))},
                        0)
          .environment(settingsPaneHeight, SettingsPaneHeight(600))
          .coordinateSpace(settingsPaneSpace);
    }
  };
  ui::ViewHarness h(loop, Pane{}, ui::HarnessOptions(platform::Size{400, 600}));
  h.settle();
  EXPECT_NEAR(h.find("empty").frame().midY(), 300, 0.5);
}

TEST(SettingsSwitchStyleTest, ASmallSwitchAfterItsLabelThatFlips) {
  platform::VirtualMainLoop loop;
  ui::State<bool> on(true);
  ui::ViewHarness h(loop, ui::Toggle("Haptics", on.binding()).toggleStyle(SettingsSwitchStyle::shared()));
  const ui::AXElement tree = h.accessibility();
  const ui::AXElement* toggle = tree.findByLabel("Haptics");
  ASSERT_TRUE(toggle);
  EXPECT_EQ(toggle->value, "1");
  EXPECT_NEAR(h.size().height, 16, 0.5);  // the label's line; the small switch is 15 high
  h.click(h.findText("Haptics"));
  EXPECT_FALSE(on.peek());
}

}  // namespace
}  // namespace quillmere
