// The restore capsule's building blocks: the three-column layout's widths and placement, the width the
// surface reports (the capsule's alone, whatever the shadow margin).
#include <gtest/gtest.h>

#include "core/appearance/AppearanceEnvironment.h"
#include "kit/workspaces/WorkspaceRestoreCapsule.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Geometry = WorkspaceRestoreCapsuleGeometry;

ui::View box(double w, double h, const std::string& id) {
  return ui::ColorView(ui::Color::black()).frame(w, h).accessibilityIdentifier(id);
}
// A text that wants `ideal` points and takes what it is offered.
ui::View text(double ideal) {
  return ui::ColorView(ui::Color::black()).frame(ui::FlexibleFrame().idealWidth(ideal).idealHeight(16)).accessibilityIdentifier("text");
}

TEST(WorkspaceRestoreCapsuleLayoutTest, WidthsAndTheTextsShare) {
  // `available` is an outer limit on the width, with nullopt for none, and `text` is the text's
  // ideal width. The last two fields are the expected capsule width and what is left for the text
  // once the chrome is taken off, which stops at 0.
  struct Case {
    const char* name;
    Geometry geometry;
    std::optional<double> available;
    double text;
    double width;
    double textProposal;
  };
  // With no limit the width is text plus chrome, rounded up and held between 380 and 440: 50 + 92
  // = 142 gives 380, 250 + 174 = 424 stands, 900 + 142 gives 440. A limit beats the floor, so 300
  // available gives 300. With no trailing item the chrome counts the leading column on both sides:
  // 38 + 38 + 16 = 92.
  const Case cases[] = {
      {"only 300 available", {24, 0}, 300, 50, 300, 300 - 92},
      {"a short text", {24, 0}, std::nullopt, 50, 380, 380 - 92},
      {"a very long text", {24, 76}, std::nullopt, 900, 440, 440 - 12 - 76 - 38 - 16},
      {"icon, no trailing: chrome 92", {24, 0}, std::nullopt, 200, 380, 288},
      {"picker icons and Restore: chrome 174", {56, 76}, std::nullopt, 250, 424, 250},
      {"no icons with a button: chrome 118", {0, 76}, std::nullopt, 300, 418, 300},
      {"narrower than its chrome", {56, 76}, 100, 250, 100, 0},
      {"a fractional text rounds up", {24, 0}, std::nullopt, 300.2, 393, 301},
  };
  for (const Case& c : cases) {
    const WorkspaceRestoreCapsuleLayout layout(c.geometry, c.available);
    EXPECT_EQ(layout.capsuleWidth(c.text), c.width) << c.name;
    // The expected width goes in, not the computed one, so a wrong capsuleWidth does not fail this
    // check as well.
    EXPECT_EQ(layout.textWidth(c.width), c.textProposal) << c.name;
  }
}

class WorkspaceRestoreCapsuleViewTest : public ::testing::Test {
 protected:
  std::unique_ptr<ui::ViewHarness> mount(ui::View v) { return std::make_unique<ui::ViewHarness>(loop, v); }
  // Harnesses are built on this loop, so it has to outlive them; those local to a test body are
  // destroyed before the fixture.
  platform::VirtualMainLoop loop;
};

TEST_F(WorkspaceRestoreCapsuleViewTest, PlacesTheColumnsAndCentresTheTextWithoutATrailingItem) {
  auto h = mount(workspaceRestoreCapsule({24, 76}, std::nullopt, box(24, 24, "icon"), text(250), box(76, 28, "button")));
  // 250 + chrome 142.
  EXPECT_EQ(h->size(), (platform::Size{392, 52}));
  // Both items are centred in the height of 52: (52 - 24) / 2 = 14 for the icon and (52 - 28) / 2
  // = 12 for the button.
  EXPECT_EQ(h->find("icon").frame(), (platform::Rect{14, 14, 24, 24}));
  EXPECT_EQ(h->find("button").frame(), (platform::Rect{392 - 12 - 76, 12, 76, 28}));
  // Between the columns: from 38 to 304, less 16.
  EXPECT_EQ(h->find("text").frame().width(), 250);
  EXPECT_EQ(h->find("text").frame().midX(), (38 + 304) / 2.0);

  auto centred = mount(workspaceRestoreCapsule({24, 0}, std::nullopt, box(24, 24, "icon"), text(200)));
  // With nothing on the right the text is centred on the whole capsule, 380 / 2, and is given all
  // 288 points although its ideal is 200.
  EXPECT_EQ(centred->find("text").frame().midX(), 190);
  EXPECT_EQ(centred->find("text").frame().width(), 380 - 92);
}

TEST_F(WorkspaceRestoreCapsuleViewTest, FewerThanTwoChildrenTakeNoRoom) {
  // Calls the layout's own make, because workspaceRestoreCapsule takes icon and text as separate
  // arguments and could not pass a lone child.
  auto h = mount(WorkspaceRestoreCapsuleLayout::make({24, 0}, std::nullopt, {box(24, 24, "icon")}));
  EXPECT_EQ(h->size(), (platform::Size{0, 0}));
}

TEST_F(WorkspaceRestoreCapsuleViewTest, TheSurfaceReportsTheCapsuleWidthWhateverTheMargin) {
  for (const double scale : {1.0, 1.5}) {
    AppearanceSettings appearance = AppearanceSettingsKey::defaultValue();
    appearance.sizeScale = scale;
    double reported = 0;
    // 100 + 92 = 192 is under the floor, so the capsule is 380 wide at either scale.
    ui::View surface = workspaceRestoreSurface(workspaceRestoreCapsule({24, 0}, std::nullopt, box(24, 24, "icon"), text(100)))
                           .onPreferenceChange(kWorkspaceRestoreCapsuleWidthKey,
                                               std::function<void(const double&)>([&](const double& w) { reported = w; }))
                           .environment(quillmere::env::appearanceSettings, appearance);
    auto h = mount(surface);
    EXPECT_EQ(reported, 380) << scale;
    const double margin = h->size().width - 380;
    EXPECT_GT(margin, 0);
    // The margin adds as much to the height as to the width, and the capsule itself stays 52 high
    // at both scales.
    EXPECT_EQ(h->size().height - 52, margin) << scale;
  }
}

// The affirmative pill is filled with the apply feedback's own green (light: 53, 199, 89), not the
// general success colour.
TEST_F(WorkspaceRestoreCapsuleViewTest, TheRestorePillIsFilledWithTheApplySuccessGreen) {
  const auto style = WorkspaceRestoreActionButtonStyle::make(WorkspaceRestoreActionButtonStyle::Role::affirmative);
  ui::ViewHarness h(loop, ui::Button("Restore", [] {}).buttonStyle(style), ui::HarnessOptions(std::nullopt, 1));
  const ui::Bitmap bitmap = h.render();
  // Checking the size first ensures that pixel (6, 14), on the middle row, lies inside the bitmap.
  ASSERT_EQ(bitmap.pixelWidth(), 76);
  ASSERT_EQ(bitmap.pixelHeight(), 28);
  const ui::RGBA p = bitmap.pixel(6, 14);  // inside the pill's rounded end, clear of the label
  // Channels run from 0 to 1, hence the factor 255; the tolerance of 2 leaves room for rounding.
  EXPECT_NEAR(p.red * 255, 53, 2);
  EXPECT_NEAR(p.green * 255, 199, 2);
  EXPECT_NEAR(p.blue * 255, 89, 2);
}

}  // namespace
}  // namespace quillmere
