// The help and warning badges: their sizes, the question mark or play symbol (a demo counts only once a
// player is installed), the popover's text width, the click and Escape rules through the view, no key
// monitor left after a badge goes away, and the truncation reveal's half-point rule.
#include <gtest/gtest.h>

#include "kit/ui/BadgePopover.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/HoverFullText.h"
#include "kit/ui/LiteUnavailable.h"
#include "kit/ui/WarningBadge.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/EventMonitor.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/support/WindowedView.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;

class PlaceholderPlayer final : public HelpDemoPlayer {
 public:
  ui::View view(HelpDemo demo, bool isPlaying) const override {
    return ui::Text(std::string(demo.name()) + (isPlaying ? " playing" : "")).accessibilityIdentifier("demo");
  }
  double canvasWidth(HelpDemo demo) const override { return demo == HelpDemo::executionModes ? 384 : 240; }
};

class ScopedPlayer {
 public:
  ScopedPlayer() : previous_(HelpDemoPlayer::install(std::make_shared<PlaceholderPlayer>())) {}
  ~ScopedPlayer() { HelpDemoPlayer::install(previous_); }

 private:
  std::shared_ptr<const HelpDemoPlayer> previous_;
};

TEST(BadgeSizeTest, SymbolAndHitSizes) {
  const std::pair<double, double> expected[] = {{15, 21}, {14, 20}, {13, 20}, {12, 20}};
  for (std::size_t i = 0; i < allBadgeSizes.size(); ++i) {
    EXPECT_EQ(badgeSymbolSize(allBadgeSizes[i]), expected[i].first);
    EXPECT_EQ(badgeHitSize(allBadgeSizes[i]), expected[i].second);
  }
}

TEST(HelpBadgeTest, ADemoPlaysOnlyWithAPlayerAndTheTextStaysTheHint) {
  const BadgeButton plain = HelpBadge::button("Help text", BadgeSize::title, HelpDemo::cycle);
  EXPECT_EQ(plain.symbol, "questionmark.circle");
  EXPECT_FALSE(plain.demo);
  EXPECT_EQ(plain.accessibilityLabel, "Help");

  ScopedPlayer player;
  platform::VirtualMainLoop loop;
  ui::View badge = ui::View(HelpBadge{"Help text", BadgeSize::footnote}).environment(helpDemo, std::optional<HelpDemo>(HelpDemo::cycle));
  ui::ViewHarness h(loop, badge);
  EXPECT_EQ(h.size(), (platform::Size{20, 20}));
  const ui::AXElement tree = h.accessibility();
  ASSERT_EQ(tree.all().size() > 0, true);
  const ui::AXElement* button = tree.findByLabel("Play help demo");
  ASSERT_TRUE(button) << tree.dump();
  EXPECT_EQ(button->hint, "Help text");
  h.click(h.find("Play help demo"));
  ASSERT_TRUE(h.popover());
  auto content = h.presentedContent();
  EXPECT_EQ(content->find("demo").text(), "cycle playing");
  EXPECT_FALSE(content->findText("Help text").exists());

  // A warning badge never plays a demo, whatever the environment says.
  const BadgeButton warning = WarningBadge{WarningBadge::Content::verbatim("Broken %@"), BadgeSize::rowLabel}.button();
  EXPECT_EQ(warning.symbol, "exclamationmark.circle");
  EXPECT_FALSE(warning.demo);
  EXPECT_EQ(warning.message, "Broken %@");
  EXPECT_TRUE(warning.tint.has_value());
  EXPECT_EQ(LiteUnavailableBadge::text(FeatureUnavailableReason::notIncluded), "Not included in Quillix Lite");
}

struct BadgeHost {
  ui::State<bool> shown;
  std::string text;
  ui::View body(ui::BodyContext&) const {
    return ui::VStack({ui::ViewIf(shown.get(), ui::View(HelpBadge{text, BadgeSize::title})), ui::Spacer()}).frame(400, 300);
  }
};

TEST(HelpBadgeTest, ClickEscapeAndTheReopenGuardThroughTheView) {
  ui::State<bool> shown(true);
  testing::WindowedView w(BadgeHost{shown, "Short help"}, platform::Size{400, 300});
  ui::ViewHarness& h = w.harness();
  auto& monitors = ui::LocalEventMonitors::shared();
  const std::size_t before = monitors.count();
  const ui::NodeRef badge = h.find("Help");
  ASSERT_TRUE(badge.exists());
  EXPECT_NEAR(badge.frame().width(), 21, 0.5);

  w.click(badge);
  ASSERT_TRUE(h.popover());
  EXPECT_EQ(monitors.count(), before + 1);
  // Short text keeps its width: under 260 points plus the 24 of padding.
  EXPECT_LT(h.presentedContent()->size().width, 260 + 24);

  // Escape closes it and does not reach the window; a second one does.
  int reached = 0;
  platform::Subscription window = monitors.addKeyMonitor(ui::kKeyDownMask, [&](const ui::KeyEvent& e) {
    if (e.keyCode == BadgeKeyMonitor::escapeKeyCode) ++reached;
    return std::optional<ui::KeyEvent>(e);
  });
  w.key("escape");
  EXPECT_FALSE(h.popover());
  EXPECT_EQ(reached, 0);
  w.key("escape");
  EXPECT_EQ(reached, 1);
  window.cancel();
  EXPECT_EQ(monitors.count(), before);

  // Just after Escape a click leaves it closed (the guard), the next one opens it.
  w.advance(0.1);
  w.click(badge);
  EXPECT_FALSE(h.popover());
  w.click(badge);
  EXPECT_TRUE(h.popover());
  // A click elsewhere dismisses; the anchor clicked 0.1 s later stays closed; 0.3 s later it opens.
  w.click(platform::Point{390, 290});
  EXPECT_FALSE(h.popover());
  w.advance(0.3);
  w.click(badge);
  EXPECT_TRUE(h.popover());

  // The badge goes away while its popover is open: no monitor is left behind.
  shown.set(false);
  w.settle();
  EXPECT_FALSE(h.popover());
  EXPECT_EQ(monitors.count(), before);
}

TEST(HelpBadgeTest, LongHelpWrapsAt260Points) {
  platform::VirtualMainLoop loop;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "help ";
  ui::State<bool> shown(true);
  ui::ViewHarness h(loop, BadgeHost{shown, text});
  h.click(h.find("Help"));
  ASSERT_TRUE(h.popover());
  // Wrapped within 260 points: several lines, no wider than the maximum and its padding.
  auto content = h.presentedContent();
  EXPECT_LE(content->size().width, 260 + 24);
  EXPECT_GT(content->size().width, 200);
  EXPECT_GT(content->size().height, 3 * 16);
}

// A label whose own frame fixes its width, measured whole by an uncut copy; or one whose width its
// container proposes, measured whole as it is.
struct TruncationHost {
  ui::State<double> width;
  std::string text;
  bool framedLabel{true};
  ui::View body(ui::BodyContext&) const {
    ui::View reveal;
    if (framedLabel) {
      ui::View label = ui::Text(text).lineLimit(1).frame(width.get(), 20, ui::Alignment::leading()).clipped();
      reveal = hoverFullText(label.accessibilityIdentifier("label"), text, std::nullopt, ui::Text(text));
    } else {
      reveal = hoverFullText(ui::Text(text).lineLimit(1).accessibilityIdentifier("label"), text, std::nullopt)
                   .frame(width.get(), 20, ui::Alignment::topLeading());
    }
    return ui::VStack({reveal, ui::Spacer()}).frame(400, 200, ui::Alignment::topLeading());
  }
};

TEST(HoverFullTextTest, TruncatedBeyondHalfAPointRevealsOnRestAndClosesWhenItFitsAgain) {
  EXPECT_FALSE(isTruncated(100, 100.5));
  EXPECT_TRUE(isTruncated(100, 100.51));
  EXPECT_FALSE(isTruncated(100, 90));

  for (const bool framedLabel : {true, false}) {
    SCOPED_TRACE(framedLabel ? "framed label" : "proposed width");
    platform::VirtualMainLoop loop;
    ui::State<double> width(40);
    const std::string text = "Quarterly planning board %@";
    ui::ViewHarness h(loop, TruncationHost{width, text, framedLabel});
    h.hover(h.find("label"));
    h.advance(0.15);
    ASSERT_TRUE(h.popover()) << h.dumpTree();
    // The whole text, shown verbatim.
    EXPECT_EQ(h.presentedContent()->findText(text).text(), text);
    // Widened until it fits: closed at once, and the tooltip is the text.
    width.set(390);
    h.settle();
    h.settle();
    EXPECT_FALSE(h.popover());
    h.moveMouse({1, 1});
    h.advance(1.1);
    EXPECT_EQ(h.host().tooltip().value_or(""), text);
  }
}

TEST(HoverFullTextTest, ALabelThatFitsAtFirstRevealsOnceNarrowedUntilCut) {
  for (const bool framedLabel : {true, false}) {
    SCOPED_TRACE(framedLabel ? "framed label" : "proposed width");
    platform::VirtualMainLoop loop;
    ui::State<double> width(390);
    const std::string text = "Quarterly planning board %@";
    ui::ViewHarness h(loop, TruncationHost{width, text, framedLabel});
    h.hover(h.find("label"));
    h.advance(0.5);
    EXPECT_FALSE(h.popover());
    // Narrowed under the resting pointer: a fresh rest on the cut label reveals the whole text.
    width.set(40);
    h.settle();
    h.settle();
    h.moveMouse({300, 150});
    h.hover(h.find("label"));
    h.advance(0.15);
    ASSERT_TRUE(h.popover()) << h.dumpTree();
    EXPECT_EQ(h.presentedContent()->findText(text).text(), text);
  }
}

}  // namespace
}  // namespace quillmere
