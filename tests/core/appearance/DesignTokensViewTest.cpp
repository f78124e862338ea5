// The design tokens in the view layer's terms: colours, animations, fonts and the rounded shape.
#include <gtest/gtest.h>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/SmoothRoundedRectangle.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "tests/support/MetricsTableTextEngine.h"

namespace quillmere::DesignTokens {
namespace {

using UIAppearance = platform::ui::Appearance;
using UIColor = platform::ui::Color;
using platform::ui::RGBA;
using platform::Rect;

// The view layer's four appearances; unlike the rule's list there is no unmatched entry.
constexpr UIAppearance kAppearances[] = {UIAppearance::aqua, UIAppearance::darkAqua,
                                         UIAppearance::accessibilityHighContrastAqua,
                                         UIAppearance::accessibilityHighContrastDarkAqua};

// Turns byte channels into the 0 to 1 range that resolved colours use. Alpha is already a fraction
// and passes through unscaled, so it must not be given as a byte.
RGBA rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

TEST(ColorTokenColors, ResolvePerAppearance) {
  EXPECT_EQ(Color::link().resolve(UIAppearance::aqua), rgb(7, 102, 198));
  EXPECT_EQ(Color::link().resolve(UIAppearance::accessibilityHighContrastAqua), rgb(7, 102, 198));
  EXPECT_EQ(Color::link().resolve(UIAppearance::darkAqua), rgb(44, 149, 255));
  EXPECT_EQ(Color::link().resolve(UIAppearance::accessibilityHighContrastDarkAqua), rgb(44, 149, 255));
  EXPECT_EQ(Color::rowActive().resolve(UIAppearance::aqua), (RGBA{240 / 255.0, 240 / 255.0, 240 / 255.0, 1}));
  // In dark mode this token is white with a low alpha rather than a darker grey, so both the
  // components and the alpha have to be compared.
  EXPECT_EQ(Color::rowActive().resolve(UIAppearance::darkAqua), (RGBA{1, 1, 1, 20 / 255.0}));
  EXPECT_EQ(Color::SidebarTint::dock().resolve(UIAppearance::darkAqua), rgb(0x30, 0xD1, 0x58));
  // A dark colour that is a named colour is resolved in the dark appearance.
  EXPECT_EQ(Color::success().resolve(UIAppearance::darkAqua),
            UIColor::system(platform::ui::SystemColor::systemGreen).resolve(UIAppearance::darkAqua));
}

// Every token's view colour draws, in each of the four appearances, the value its rule picks for that
// appearance (a two-colour token's light or dark value in the increased-contrast ones too).
TEST(ColorTokenColors, EveryTokenFollowsItsRuleInAllFourAppearances) {
  // Ties each view-layer appearance to the one the token rules use. A wrong pairing would compare
  // a token with the value for another appearance.
  const std::pair<UIAppearance, ColorAppearance> pairs[] = {
      {UIAppearance::aqua, ColorAppearance::aqua},
      {UIAppearance::darkAqua, ColorAppearance::darkAqua},
      {UIAppearance::accessibilityHighContrastAqua, ColorAppearance::highContrastAqua},
      {UIAppearance::accessibilityHighContrastDarkAqua, ColorAppearance::highContrastDarkAqua},
  };
  for (const ColorToken& token : colorTokens()) {
    for (const auto& [ui, rule] : pairs) {
      // The chosen value may itself be a named colour that varies with the appearance, so the
      // expected side is also resolved in the same appearance and not read as fixed components.
      EXPECT_EQ(color(token.id).resolve(ui), makeColor(token.resolved(rule)).resolve(ui))
          << token.name << " in " << appearanceName(ui);
    }
  }
}

TEST(ColorTokenColors, NamedTokensKeepTheirComponentsAndTakeTheirAlpha) {
  const UIColor label = UIColor::system(platform::ui::SystemColor::label);
  for (UIAppearance a : kAppearances) {
    // The alpha is replaced, not multiplied: label's own alpha is dropped and 0.08 takes its
    // place, while its components still follow the appearance.
    EXPECT_EQ(Color::hairline().resolve(a), label.resolve(a).withAlpha(0.08));
    // The separator token asks for no alpha, so the system colour's own one must come through.
    EXPECT_EQ(Color::separator().resolve(a), UIColor::separator().resolve(a));
    EXPECT_EQ(Shadow::cardColor().resolve(a), (RGBA{0, 0, 0, 0.18}));
  }
  // Compares the colours themselves, so the token has to be the plain white and not merely resolve
  // to it.
  EXPECT_EQ(Color::onAccent(), UIColor::white());
}

TEST(ColorTokenColors, AliasesAreOneObjectAndFixedTokensDoNotChange) {
  // An alias returns a reference to its target's object, so the two cannot drift apart. The
  // inequality below shows that surface is a separate object.
  EXPECT_EQ(&Color::surfaceGrouped(), &Color::surfaceSecondary());
  EXPECT_EQ(&Color::dividerSubtle(), &Color::divider());
  EXPECT_NE(&Color::surface(), &Color::surfaceSecondary());
  // Two calls give the same object, so the colour is not built anew each time.
  EXPECT_EQ(&Color::link(), &Color::link());
  // A fixed token must not carry any per-appearance choice, which is a stronger demand than
  // resolving alike in the appearances tried.
  for (const UIColor* c : {&Color::panelShadow(), &Color::gridCellShadow(), &Color::gridHandleShadow(),
                           &Color::gridSelectionBottom()})
    EXPECT_FALSE(c->isDynamic()) << *c;
  EXPECT_EQ(Color::panelShadow().resolve(UIAppearance::darkAqua), (RGBA{0, 0, 0, 36 / 255.0}));
}

TEST(ColorTokenColors, Builders) {
  EXPECT_EQ(Color::dynamic(0x0A84FF, 0x0A84FF).resolve(UIAppearance::aqua), rgb(10, 132, 255));
  EXPECT_EQ(Color::dynamic(0x0A84FF, 0x0A84FF).resolve(UIAppearance::darkAqua), rgb(10, 132, 255));
  EXPECT_EQ(Color::black(0.2).resolve(UIAppearance::darkAqua), (RGBA{0, 0, 0, 0.2}));
  // The edge shadow token equals what the builder makes from the named black at 0.08, so it can be
  // compared without resolving.
  EXPECT_EQ(Color::system(AppearanceColor::SystemColor::black, 0.08), Shadow::edgeColor());
}

TEST(AnimationTokens, ReduceMotionVariants) {
  namespace Animation = DesignTokens::Animation;
  // With reduced motion the springs give no animation at all, so callers have to handle an empty
  // result.
  EXPECT_EQ(Animation::snappySpring(true), std::nullopt);
  EXPECT_EQ(Animation::smoothSpring(true), std::nullopt);
  EXPECT_EQ(Animation::snappySpring(false), platform::ui::Animation::spring(0.3, 0.6, 0));
  EXPECT_EQ(Animation::smoothSpring(false), platform::ui::Animation::spring(0.3, 1.0, 0));
  // A press keeps some feedback under reduced motion: a 0.12-second ease-out takes the place of
  // the spring, and the result is never empty in the way the two springs are.
  EXPECT_EQ(Animation::press(true), platform::ui::Animation::easeOut(0.12));
  EXPECT_EQ(Animation::press(false), platform::ui::Animation::spring(0.3, 0.6, 0));
  // The panel uses one curve both ways and differs just in time, 0.2 seconds in and 0.15 out.
  EXPECT_EQ(Animation::panelIn(), platform::ui::Animation::timingCurve(0.23, 1, 0.32, 1, 0.2));
  EXPECT_EQ(Animation::panelOut(), platform::ui::Animation::timingCurve(0.23, 1, 0.32, 1, 0.15));
  EXPECT_EQ(Animation::fade(), platform::ui::Animation::easeOut(0.15));
  EXPECT_EQ(Animation::standard(), platform::ui::Animation::easeInOut(0.3));
  const double settling = Animation::smoothSpringSettlingDuration();
  EXPECT_EQ(settling, platform::ui::Animation::spring(0.3, 1.0).settlingDuration());
  // A spring goes on moving after its response time, so work that waits for the end must use the
  // settling duration and not 0.3.
  EXPECT_GT(settling, 0.3);
}

TEST(TypographyFonts, StylesAndPlainFonts) {
  using platform::ui::Font;
  using platform::ui::FontWeight;
  EXPECT_EQ(Typography::paneTitle.font(), Font::system(22, FontWeight::bold));
  // The view and platform forms of a style's font are built from the same size and weight, so both
  // compare equal to a plain system font.
  EXPECT_EQ(Typography::caption.nsFont(), Font::system(11, FontWeight::medium));
  EXPECT_EQ(Typography::title(), Font::system(22, FontWeight::bold));
  // The flag changes the weight alone; the size stays at 14, so emphasis does not move to a larger
  // font.
  EXPECT_EQ(Typography::row(true), Font::system(14, FontWeight::semibold));
  EXPECT_EQ(Typography::row(false), Font::system(14, FontWeight::regular));
  EXPECT_EQ(Typography::smallSemibold(), Font::system(12, FontWeight::semibold));
  EXPECT_EQ(Typography::captionFont(), Font::system(11, FontWeight::medium));
}

// Stands in for the system's displays with a single 1440 by 900 screen of a chosen scale, or with
// none when the scale is empty. Tests can then fix the pixel grid that the shape aligns to.
class FixedScreens : public platform::Screens {
 public:
  explicit FixedScreens(std::optional<double> scale) : scale_(scale) {}
  std::vector<platform::Screen> screens() override {
    // Derived from mainScreen(), so the list and the main screen cannot disagree about whether a
    // display exists.
    auto main = mainScreen();
    return main ? std::vector<platform::Screen>{*main} : std::vector<platform::Screen>{};
  }
  std::optional<platform::Screen> mainScreen() override {
    if (!scale_) return std::nullopt;
    platform::Screen s;
    s.displayID = 1;
    s.frame = Rect(0, 0, 1440, 900);
    s.backingScaleFactor = *scale_;
    return s;
  }
  // Knows just display 1, the ID given above, and even that is absent when no scale was set.
  std::optional<platform::Screen> screen(uint32_t id) override { return id == 1 ? mainScreen() : std::nullopt; }
  bool screensHaveSeparateSpaces() override { return true; }
  std::unique_ptr<platform::DisplayLink> makeDisplayLink(uint32_t,
                                                         std::function<void(const platform::DisplayLinkFrame&)>) override {
    // There is no frame source here, so code that needs a display link cannot run against this
    // fake.
    return nullptr;
  }

 private:
  std::optional<double> scale_;
};

TEST(SmoothRoundedRectangleShape, PathReadsTheMainScreensScale) {
  // The same shape and rectangle serve both blocks, so the differing paths come from the screen
  // scale, which is read when the path is made and not when the shape is.
  const SmoothRoundedRectangle shape(4, platform::ui::RoundedCornerStyle::continuous, 1);
  const Rect rect(0.3, 0.3, 10, 10);
  {
    // The record holds a bare pointer to this object, so it is declared first: locals are
    // destroyed in reverse, and the scoped platform goes away before what it points to.
    FixedScreens screens(2.0);
    platform::Platform record;
    record.screens = &screens;
    platform::ScopedPlatform scoped(record);
    EXPECT_EQ(SmoothRoundedRectangle::mainScreenBackingScale(), 2);
    // The inset edges 1.3 and 9.3 go outwards to the half-point grid, 1.0 and 9.5, so the side is
    // 8.5.
    EXPECT_EQ(shape.path(rect), platform::ui::Path::roundedRect(Rect(1, 1, 8.5, 8.5), 4));
    // The type-erased shape must draw the same path as the rectangle it was made from.
    EXPECT_EQ(shape.shape().path(rect), shape.path(rect));
  }
  {
    FixedScreens none(std::nullopt);
    platform::Platform record;
    record.screens = &none;
    platform::ScopedPlatform scoped(record);
    // With no main screen the scale falls back to 1 instead of failing.
    EXPECT_EQ(SmoothRoundedRectangle::mainScreenBackingScale(), 1);
    // On the whole-point grid 9.3 goes out to 10, so the side grows to 9, and the radius of 4
    // still fits under half of it.
    EXPECT_EQ(shape.path(rect), platform::ui::Path::roundedRect(Rect(1, 1, 9, 9), 4));
  }
}

TEST(SmoothRoundedRectangleShape, ShapesCompareByParameters) {
  using CS = platform::ui::RoundedCornerStyle;
  // Two shapes built separately are equal when radius, style and inset agree; the next two lines
  // change the inset and then the style to show that each one counts.
  EXPECT_EQ(SmoothRoundedRectangle(4, CS::continuous, 0).shape(), SmoothRoundedRectangle(4, CS::continuous, 0).shape());
  EXPECT_FALSE(SmoothRoundedRectangle(4, CS::continuous, 0).shape() == SmoothRoundedRectangle(4, CS::continuous, 1).shape());
  EXPECT_FALSE(SmoothRoundedRectangle(4, CS::continuous, 0).shape() == SmoothRoundedRectangle(4, CS::circular, 0).shape());
}

}  // namespace
}  // namespace quillmere::DesignTokens

namespace quillmere::DesignTokens {
namespace {

TEST(TypographyMeasure, NaturalLineHeightAndSpacing) {
  platform::ui::TextEngine& table = platform::ui::metricsTableTextEngine();
  // The table engine's line is 1.2 em: 26.4 points for the 22-point title, under its 28-point line.
  EXPECT_DOUBLE_EQ(Typography::paneTitle.naturalLineHeight(table), 26.4);
  // 28 - 26.4 = 1.6, and half of it, 0.8, is the padding. 26.4 has no exact binary form, so these
  // allow a small tolerance.
  EXPECT_NEAR(Typography::paneTitle.lineSpacing(Typography::paneTitle.naturalLineHeight(table)), 1.6, 1e-9);
  EXPECT_NEAR(Typography::paneTitle.verticalPadding(Typography::paneTitle.naturalLineHeight(table)), 0.8, 1e-9);
  // Real fonts: a positive height that grows with the size, and no negative spacing.
  const double caption = Typography::caption.naturalLineHeight(), title = Typography::paneTitle.naturalLineHeight();
  // Without an engine argument the heights come from real fonts, whose metrics are not fixed here,
  // so just the sign and the order are checked.
  EXPECT_GT(caption, 0);
  EXPECT_GT(title, caption);
  EXPECT_GE(Typography::caption.lineSpacing(), 0);
  // Zero whatever the font measures, because this style sets no line height to fill.
  EXPECT_EQ(Typography::control.lineSpacing(), 0);
}

}  // namespace
}  // namespace quillmere::DesignTokens
