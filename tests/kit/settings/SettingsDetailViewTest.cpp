// The settings detail column: the stored selection resolved over the visible panes (hidden ones show
// General), one report to the window controller per change of the resolved pane, the registered pane
// views, the measured height handed to the panes, and the header backdrop the panes decide.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/settings/SettingsDetailView.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/HelpDemoPlayer.h"
#include "kit/ui/SettingsPaneKeys.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Views.h"
#include "SettingsViewsFixture.h"

namespace quillmere {
namespace {

using namespace platform::ui;

class SettingsDetailTest : public testing::SettingsViewsFixture {
 protected:
  SettingsDetailTest() {
    previous = SettingsDetailView::setPaneReporter([this](const SettingsPane& pane) { reports.push_back(pane.id()); });
  }
  ~SettingsDetailTest() override {
    SettingsDetailView::setPaneReporter(std::move(previous));
    SettingsPaneViews::reset();
  }
  void store(const std::string& id, ViewHarness& h) {
    AppPreferences::setSelectedSettingsPrimaryTab(id);
    h.settle();
  }

  SettingsDetailView::PaneReporter previous;
  std::vector<std::string> reports;
};

TEST_F(SettingsDetailTest, AHiddenPaneShowsGeneralAndEachChangeIsReportedOnce) {
  ScopedWindowControlBackend lite(WindowControlBackend::systemEvents);
  AppPreferences::setSelectedSettingsPrimaryTab("switcher");
  ViewHarness h(loop, View(SettingsDetailView{}), options());
  EXPECT_TRUE(h.findText("General").exists());
  EXPECT_EQ(reports, std::vector<std::string>{"general"});

  store("advanced", h);  // also hidden: still General, nothing new to report
  EXPECT_EQ(reports, std::vector<std::string>{"general"});
  store("dock", h);
  store("dock", h);
  store("library", h);
  EXPECT_EQ(reports, (std::vector<std::string>{"general", "dock", "actions"}));
  EXPECT_TRUE(h.findText("Actions").exists());
  EXPECT_FALSE(h.findText("General").exists());
}

TEST_F(SettingsDetailTest, RegisteredPaneViewsFillTheColumnAndOthersShowOnlyTheirHeader) {
  SettingsPaneViews::setPane(SettingsPrimaryTab::dock, [] { return Text("Dock settings").accessibilityIdentifier("dock.pane"); });
  SettingsPaneViews::setTrailingCommands(SettingsPrimaryTab::dock,
                                         [] { return Text("Reset").accessibilityIdentifier("dock.commands"); });
  AppPreferences::setSelectedSettingsPrimaryTab("dock");
  ViewHarness h(loop, View(SettingsDetailView{}), options());
  ASSERT_TRUE(h.has("dock.pane"));
  const Rect header = h.findText("Dock").frame();
  const Rect commands = h.find("dock.commands").frame();
  EXPECT_NEAR(header.minX(), SettingsPaneHeader::horizontalPadding, 0.5);
  EXPECT_NEAR(commands.maxX(), 700 - SettingsPaneHeader::horizontalPadding, 0.5);
  // The header's row is 52 points high below 12 points of padding: its titles centre 38 points down.
  EXPECT_NEAR(header.midY(), SettingsPaneHeader::topPadding + SettingsPaneHeader::height / 2, 0.5);
  EXPECT_NEAR(commands.midY(), header.midY(), 0.5);
  EXPECT_GE(h.find("dock.pane").frame().minY(), 64);

  store("about", h);
  EXPECT_FALSE(h.has("dock.pane"));
  EXPECT_FALSE(h.has("dock.commands"));
  EXPECT_TRUE(h.findText("About").exists());
}

// A demo player that draws a named placeholder, so a test sees which demo a badge plays.
class PlaceholderPlayer final : public HelpDemoPlayer {
 public:
  View view(HelpDemo demo, bool) const override { return Text(std::string(demo.name())).accessibilityIdentifier("demo"); }
  double canvasWidth(HelpDemo) const override { return 240; }
};

TEST_F(SettingsDetailTest, TheTitlesHelpBadgeShowsTheTabsTextAndPlaysItsDemoOnceAPlayerIsInstalled) {
  AppPreferences::setSelectedSettingsPrimaryTab("tools");
  ViewHarness h(loop, View(SettingsDetailView{}), options());
  ASSERT_TRUE(h.has(SettingsPaneHeader::helpBadgeIdentifier)) << h.dumpTree();
  // The badge sits 6 points after the title and is announced as help.
  const NodeRef badge = h.find(SettingsPaneHeader::helpBadgeIdentifier);
  EXPECT_NEAR(badge.frame().minX() - h.findText("Labs").frame().maxX(), 6, 0.5);
  EXPECT_NEAR(badge.frame().width(), badgeHitSize(BadgeSize::title), 0.5);
  h.click(badge);
  ASSERT_TRUE(h.popover());
  auto content = h.presentedContent();
  EXPECT_NE(content->accessibility().dump().find("These features are experimental"), std::string::npos)
      << content->accessibility().dump();

  // Windows links to its demo, which plays only once a player is installed.
  h.click(badge);
  store("windows", h);
  EXPECT_EQ(accessibilityTree(h.host()).find(SettingsPaneHeader::helpBadgeIdentifier)->label, "Help");
  const auto previous = HelpDemoPlayer::install(std::make_shared<PlaceholderPlayer>());
  h.setRoot(View(SettingsDetailView{}).id(Identity("again")));
  h.click(h.find(SettingsPaneHeader::helpBadgeIdentifier));
  ASSERT_TRUE(h.popover());
  EXPECT_EQ(h.presentedContent()->find("demo").text(), "windowGestures");
  HelpDemoPlayer::install(previous);

  store("dock", h);
  EXPECT_FALSE(h.has(SettingsPaneHeader::helpBadgeIdentifier));
}

TEST_F(SettingsDetailTest, PanesSeeTheColumnsMeasuredHeight) {
  struct HeightProbe {
    View body(BodyContext& ctx) const {
      return Text(std::to_string(static_cast<int>(ctx.environment(settingsPaneHeight).get()))).accessibilityIdentifier("height");
    }
  };
  SettingsPaneViews::setPane(SettingsPrimaryTab::general, [] { return View(HeightProbe{}); });
  ViewHarness h(loop, View(SettingsDetailView{}), options(700, 640));
  EXPECT_EQ(h.find("height").text(), "640");
  h.setSize(Size{700, 500});
  EXPECT_EQ(h.find("height").text(), "500");
}

// A pane reading the column's height and reporting whether content lies under the header.
struct ReportingPane {
  std::shared_ptr<int> bodies;
  std::shared_ptr<platform::Observable<bool>> covered;
  View body(BodyContext& ctx) const {
    ++*bodies;
    const bool under = covered->get();
    return VStack({Text(std::to_string(static_cast<int>(ctx.environment(settingsPaneHeight).get()))).accessibilityIdentifier("height")})
        .preference(SettingsHeaderBackdropKey, std::optional<bool>(under));
  }
  friend bool operator==(const ReportingPane&, const ReportingPane&) = default;
};

// The column's measured height and the pane's backdrop report reach the bodies that read them: a new
// height or report builds neither the column nor, through it, the pane again.
TEST_F(SettingsDetailTest, ANewHeightOrBackdropReportBuildsOnlyItsReaders) {
  auto bodies = std::make_shared<int>(0);
  auto covered = std::make_shared<platform::Observable<bool>>(false);
  SettingsPaneViews::setPane(SettingsPrimaryTab::general, [bodies, covered] { return View(ReportingPane{bodies, covered}); });
  ViewHarness h(loop, View(SettingsDetailView{}), options(700, 640));
  EXPECT_EQ(h.find("height").text(), "640");
  const auto opened = h.host().bodyEvaluations();
  h.setSize(Size{700, 500});
  EXPECT_EQ(h.find("height").text(), "500");
  EXPECT_EQ(h.host().bodyEvaluations() - opened, 1u) << "the pane, which reads the height";
  const auto resized = h.host().bodyEvaluations();
  covered->set(true);
  h.settle();
  EXPECT_EQ(h.host().bodyEvaluations() - resized, 4u) << "the pane, and the header: its report's reader, itself and its title";
  EXPECT_EQ(*bodies, 4) << "built, then once for each height and once for the report";
}

TEST_F(SettingsDetailTest, HeaderBackdropReportsCombineByOrAndDefaultToPainted) {
  EXPECT_TRUE(SettingsDetailView::headerPaintsSurface(std::nullopt));
  EXPECT_FALSE(SettingsDetailView::headerPaintsSurface(false));
  EXPECT_TRUE(SettingsDetailView::headerPaintsSurface(true));

  struct Case {
    std::vector<std::optional<bool>> reports;
    std::optional<bool> combined;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{std::nullopt}, std::nullopt},
      {{false}, false},
      {{std::nullopt, false, std::nullopt}, false},
      {{false, true}, true},
      {{true, false}, true},
  };
  for (const auto& c : cases) {
    std::any value;
    for (const auto& r : c.reports) SettingsHeaderBackdropKey.reduceAny(value, std::any(r));
    const auto combined = value.has_value() ? std::any_cast<std::optional<bool>>(value) : std::nullopt;
    EXPECT_EQ(combined, c.combined) << c.reports.size();
  }
}

// Content scrolled up under the header: a painted header hides it, a clear one lets it show.
TEST_F(SettingsDetailTest, ThePanesReportDecidesWhetherTheHeaderCoversContentBeneathIt) {
  auto headerPixel = [&](std::vector<std::optional<bool>> reports) {
    SettingsPaneViews::setPane(SettingsPrimaryTab::general, [reports] {
      std::vector<View> layers{ColorView(Color::sRGB(1, 0, 0)).offset(0, -64)};
      for (const auto& r : reports) layers.push_back(ColorView(Color::clear()).preference(SettingsHeaderBackdropKey, r));
      return ZStack(std::move(layers));
    });
    ViewHarness h(loop, View(SettingsDetailView{}), HarnessOptions(Size{400, 300}, 1));
    return h.render().colorAt(Point{350, 30});
  };
  auto isRed = [&](RGBA p) { return p.red > 0.9 && p.green < 0.1 && p.blue < 0.1; };
  EXPECT_FALSE(isRed(headerPixel({})));
  EXPECT_TRUE(isRed(headerPixel({false})));
  EXPECT_FALSE(isRed(headerPixel({true})));
  EXPECT_FALSE(isRed(headerPixel({false, true})));
}

}  // namespace
}  // namespace quillmere
