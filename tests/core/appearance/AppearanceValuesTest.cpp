/*
 * Checks that colours, strokes, shadows, timing curves and springs survive the trip to JSON and
 * back, and that they turn into the platform's view-layer values as intended. Colours take two
 * routes out, color() and nsColor(), which treat alpha and some palette names differently, so the
 * conversion tests compare them resolved per appearance as well as by equality. Decoding tests pin
 * the kind of error and the dotted path to it, not just that something was thrown. The tests share
 * no mutable state and can run in any order.
 */
#include "core/appearance/AppearanceValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillmere {
namespace {

using SC = AppearanceColor::SystemColor;
using nlohmann::json;

// Returns the error that decoding the text raises, so a test can inspect its kind, path and
// description. Text that is not valid JSON raises nlohmann's own exception, which this handler
// does not catch, so inputs must be well-formed.
DecodingError decodeColorError(const char* text) {
  try {
    AppearanceColor::decode(json::parse(text));
  } catch (const DecodingError& e) {
    return e;
  }
  // A successful decode is the failure here. ADD_FAILURE does not stop the test, so a placeholder
  // error is returned to let the caller go on to its other inputs.
  ADD_FAILURE() << "decoded: " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

TEST(AppearanceColor, SystemColorRawValuesRoundTrip) {
  // The order must match the enum's declaration order, because the loop casts the index straight
  // to the enum: index 7 has to be red. Reordering or adding enumerators means changing this list
  // and the bound of 9.
  const char* names[] = {"separator", "label", "accent", "black", "white", "clear", "orange", "red", "green"};
  for (int i = 0; i < 9; ++i) {
    auto color = static_cast<SC>(i);
    EXPECT_EQ(rawValue(color), names[i]);
    EXPECT_EQ(systemColorFromRawValue(names[i]), color);
  }
  EXPECT_FALSE(systemColorFromRawValue("purple"));
  // Raw names are matched with case, so "Red" yields no colour while "red" does.
  EXPECT_FALSE(systemColorFromRawValue("Red"));
}

TEST(AppearanceColor, EqualityNeedsSameCaseAndPayload) {
  // Both describe opaque black, yet they differ: equality looks at which case is held, not at the
  // colour that would be drawn.
  EXPECT_NE(AppearanceColor::system(SC::black, 1), AppearanceColor::rgba({0, 0, 0, 1}));
  EXPECT_EQ(AppearanceColor::system(SC::red, 0.5), AppearanceColor::system(SC::red, 0.5));
  EXPECT_NE(AppearanceColor::system(SC::red, 0.5), AppearanceColor::system(SC::green, 0.5));
  auto a = AppearanceColor::RGBA::bytes(10, 132, 255), b = AppearanceColor::RGBA::bytes(1, 2, 3);
  EXPECT_NE(AppearanceColor::adaptive(a, b), AppearanceColor::adaptive(b, a));
  // bytes() divides each channel by 255 and gives an alpha of 1, so 255 becomes exactly 1.0 and
  // the comparison can be exact.
  EXPECT_EQ(AppearanceColor::RGBA::bytes(10, 132, 255), AppearanceColor::RGBA(10 / 255.0, 132 / 255.0, 1.0, 1.0));
}

TEST(AppearanceColor, WritesTheDocumentedShapes) {
  // nlohmann::json compares integers and floats by value, so the 1 in the expected text matches an
  // alpha stored as a double.
  EXPECT_EQ(AppearanceColor::system(SC::separator, 1).encode(), json::parse(R"({"system":{"_0":"separator","alpha":1}})"));
  // The long decimals are 10/255 and 132/255 written with enough digits to parse back to the same
  // doubles; shortening them would break the exact comparison.
  EXPECT_EQ(AppearanceColor::rgba(AppearanceColor::RGBA::bytes(10, 132, 255)).encode(),
            json::parse(R"({"rgba":{"_0":{"red":0.0392156862745098,"green":0.5176470588235295,"blue":1,"alpha":1}}})"));
  EXPECT_EQ(AppearanceColor::adaptive({1, 0, 0, 1}, {0, 0, 1, 0.5}).encode(),
            json::parse(R"({"adaptive":{"light":{"red":1,"green":0,"blue":0,"alpha":1},
                                        "dark":{"red":0,"green":0,"blue":1,"alpha":0.5}}})"));
}

TEST(AppearanceColor, RoundTripsEveryCase) {
  const AppearanceColor colors[] = {
      AppearanceColor::system(SC::accent, 0.5),
      AppearanceColor::rgba({0.1, 0.2, 0.3, 0.4}),
      AppearanceColor::adaptive(AppearanceColor::RGBA::bytes(255, 141, 40), AppearanceColor::RGBA::bytes(255, 146, 48)),
  };
  // Goes through dumped text rather than the JSON value alone, so fractions such as 0.1 must also
  // survive printing and parsing. get<AppearanceColor>() exercises the library's conversion hook
  // instead of calling decode directly.
  for (const auto& c : colors) EXPECT_EQ(json::parse(c.encode().dump()).get<AppearanceColor>(), c);
}

TEST(AppearanceColor, ReadingCountsOnlyTheCaseKeys) {
  // The unknown key "note" is neither counted nor rejected, so this still holds exactly one case
  // key.
  EXPECT_EQ(AppearanceColor::decode(json::parse(R"({"system":{"_0":"red","alpha":1},"note":1})")),
            AppearanceColor::system(SC::red, 1));

  // Two case keys, an empty object and an object with just an unknown key all miss the count of
  // one, and all three report the same mismatch.
  for (const char* text : {R"({"system":{"_0":"red","alpha":1},"rgba":{"_0":{"red":1,"green":0,"blue":0,"alpha":1}}})",
                           R"({})", R"({"note":1})"}) {
    DecodingError e = decodeColorError(text);
    EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch) << text;
    EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << text;
  }
}

TEST(AppearanceColor, ReadingFailures) {
  // Each row pairs an input with the error kind and the path expected for it. The path names the
  // offending element, so a missing alpha gives "system.alpha" although that key is absent, and a
  // wrong type at the top gives an empty path. "purple" counts as corrupted data because it has
  // the right type but an unknown value, whereas 3 in the same place is a type mismatch.
  struct Case {
    const char* text;
    DecodingError::Kind kind;
    const char* path;
  } cases[] = {
      {R"({"system":{"_0":"purple","alpha":1}})", DecodingError::Kind::dataCorrupted, "system._0"},
      {R"({"system":{"_0":"red"}})", DecodingError::Kind::keyNotFound, "system.alpha"},
      {R"({"system":{"_0":"red","alpha":"1"}})", DecodingError::Kind::typeMismatch, "system.alpha"},
      {R"({"system":{"_0":3,"alpha":1}})", DecodingError::Kind::typeMismatch, "system._0"},
      {R"({"system":[]})", DecodingError::Kind::typeMismatch, "system"},
      {R"({"rgba":{"_0":{"red":1,"green":0,"blue":0}}})", DecodingError::Kind::keyNotFound, "rgba._0.alpha"},
      {R"({"adaptive":{"light":{"red":1,"green":0,"blue":0,"alpha":1}}})", DecodingError::Kind::keyNotFound,
       "adaptive.dark"},
      {R"("red")", DecodingError::Kind::typeMismatch, ""},
  };
  for (const auto& c : cases) {
    DecodingError e = decodeColorError(c.text);
    EXPECT_EQ(e.kind(), c.kind) << c.text << ": " << e.what();
    EXPECT_EQ(e.path(), c.path) << c.text;
  }
}

TEST(AppearanceValues, PanelShadowConstants) {
  EXPECT_EQ(AppearanceColor::panelShadow(), AppearanceColor::system(SC::black, 36 / 255.0));
  const AppearanceShadow& panel = AppearanceShadow::panel();
  EXPECT_EQ(panel, (AppearanceShadow{AppearanceColor::panelShadow(), 9, 0, 6}));
  // Repeated calls hand out the same object, so a reference to it can be kept.
  EXPECT_EQ(&AppearanceShadow::panel(), &panel);
}

TEST(AppearanceValues, ShadowMargin) {
  // The expected margins fit twice the radius plus the larger offset, times the scale: 2 * 9 + 6 =
  // 24, and 48 at scale 2.
  EXPECT_EQ(AppearanceShadow::panel().margin(1), 24);
  EXPECT_EQ(AppearanceShadow::panel().margin(2), 48);
  // A copy, so the shared panel shadow keeps its own offset.
  AppearanceShadow wide = AppearanceShadow::panel();
  wide.offsetX = -10;
  // The offset counts by its size, not its sign: 2 * 9 + 10 = 28, with the -10 now outweighing the
  // vertical 6.
  EXPECT_EQ(wide.margin(1), 28);
}

TEST(AppearanceValues, TimingCurveAndSpringConversions) {
  AppearanceTimingCurve curve{0.23, 1, 0.32, 1};
  platform::ui::UnitCurve function = curve.timingFunction();
  // Control points pass through float on the way to the platform curve. 0.23 has no exact float
  // form, so the widened result differs from the double, while 1 comes through unchanged.
  EXPECT_EQ(function.c1x, static_cast<double>(0.23f));
  EXPECT_NE(function.c1x, 0.23);  // narrowed, as the panel animators keep it
  EXPECT_EQ(function.c1y, 1.0);
  EXPECT_EQ(function.c2x, static_cast<double>(0.32f));
  EXPECT_EQ(function.c2y, 1.0);

  // Values past the float range (only a decoded record can hold them) narrow to infinities.
  platform::ui::UnitCurve wide = AppearanceTimingCurve{1e300, -1e300, 0.5, 1}.timingFunction();
  EXPECT_EQ(wide.c1x, std::numeric_limits<double>::infinity());
  EXPECT_EQ(wide.c1y, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(wide.c2x, 0.5);

  platform::ui::Animation animation = curve.animation(0.2);
  // The animation, unlike the timing function, is compared with one built from the unnarrowed
  // doubles.
  EXPECT_EQ(animation, platform::ui::Animation::timingCurve(0.23, 1, 0.32, 1, 0.2));
  EXPECT_EQ(animation.duration(), 0.2);

  platform::ui::Animation spring = AppearanceSpring{0.15, 0.86, 0.25}.animation();
  EXPECT_EQ(spring.kind(), platform::ui::Animation::Kind::spring);
  EXPECT_EQ(spring.response(), 0.15);
  EXPECT_EQ(spring.dampingFraction(), 0.86);
  EXPECT_EQ(spring.blendDuration(), 0.25);
}

using platform::ui::Appearance;
using UIColor = platform::ui::Color;
using UISystem = platform::ui::SystemColor;

constexpr Appearance kAppearances[] = {Appearance::aqua, Appearance::darkAqua,
                                       Appearance::accessibilityHighContrastAqua,
                                       Appearance::accessibilityHighContrastDarkAqua};

// The colour's value with its alpha replaced, in every appearance.
void expectAlphaReplaced(const UIColor& actual, const UIColor& base, double alpha) {
  // The base colour's own alpha is discarded, not multiplied, and its components stay as they
  // resolve in that appearance.
  for (Appearance a : kAppearances) EXPECT_EQ(actual.resolve(a), base.resolve(a).withAlpha(alpha));
}

TEST(AppearanceColorConversion, OpaqueSystemColoursAreTheNamedColoursThemselves) {
  // At alpha 1 the named colour comes back unwrapped. This matters for label, which is not opaque
  // by itself: forcing its alpha to 1 would change how it looks.
  EXPECT_EQ(AppearanceColor::system(SC::accent, 1).nsColor(), UIColor::system(UISystem::controlAccent));
  EXPECT_EQ(AppearanceColor::system(SC::accent, 1).color(), UIColor::system(UISystem::controlAccent));
  EXPECT_EQ(AppearanceColor::system(SC::separator, 1).nsColor(), UIColor::separator());
  EXPECT_EQ(AppearanceColor::system(SC::label, 1).nsColor(), UIColor::system(UISystem::label));
  EXPECT_EQ(AppearanceColor::system(SC::clear, 1).nsColor(), UIColor::clear());
}

TEST(AppearanceColorConversion, AlphaIsReplacedOnOneRoadAndAnOpacityOnTheOther) {
  // The window-server road replaces the alpha of the named colour...
  expectAlphaReplaced(AppearanceColor::system(SC::accent, 0.5).nsColor(), UIColor::system(UISystem::controlAccent), 0.5);
  // ...label has an alpha of its own, so replacing and multiplying differ.
  expectAlphaReplaced(AppearanceColor::system(SC::label, 0.4).nsColor(), UIColor::system(UISystem::label), 0.4);
  EXPECT_EQ(AppearanceColor::system(SC::label, 0.4).color(), UIColor::system(UISystem::label).opacity(0.4));
  // opacity() scales the alpha label already has, so the result is not 0.4 itself.
  EXPECT_NE(AppearanceColor::system(SC::label, 0.4).color().resolve(Appearance::aqua).alpha, 0.4);
}

TEST(AppearanceColorConversion, OrangeRedAndGreenTakeEachToolkitsPalette) {
  EXPECT_EQ(AppearanceColor::system(SC::orange, 0.5).color(), UIColor::system(UISystem::orange).opacity(0.5));
  expectAlphaReplaced(AppearanceColor::system(SC::orange, 0.5).nsColor(), UIColor::system(UISystem::systemOrange), 0.5);
  // The static overloads take just the name and give the base colour before alpha is applied.
  // color() picks red where nsColor() picks systemRed, so the two routes must not be merged for
  // these three names.
  EXPECT_EQ(AppearanceColor::color(SC::red).systemName(), UISystem::red);
  EXPECT_EQ(AppearanceColor::nsColor(SC::red).systemName(), UISystem::systemRed);
  EXPECT_EQ(AppearanceColor::color(SC::green).systemName(), UISystem::green);
  EXPECT_EQ(AppearanceColor::nsColor(SC::green).systemName(), UISystem::systemGreen);
}

TEST(AppearanceColorConversion, ShapeStyleUsesTheSeparatorStyle) {
  // For separator the opacity is put on the style; for label, below, it is put on the colour
  // before that is wrapped in a style. At alpha 1 separator gets no opacity step.
  EXPECT_EQ(AppearanceColor::system(SC::separator, 0.4).shapeStyle(),
            platform::ui::ShapeStyle(UIColor::separator()).opacity(0.4));
  EXPECT_EQ(AppearanceColor::system(SC::separator, 1).shapeStyle(), platform::ui::ShapeStyle(UIColor::separator()));
  EXPECT_EQ(AppearanceColor::system(SC::label, 0.4).shapeStyle(),
            platform::ui::ShapeStyle(UIColor::system(UISystem::label).opacity(0.4)));
}

TEST(AppearanceColorConversion, RGBAAndAdaptive) {
  AppearanceColor::RGBA light = AppearanceColor::RGBA::bytes(255, 141, 40), dark = AppearanceColor::RGBA::bytes(255, 146, 48);
  // A plain RGBA colour has a single value, so resolving it in the dark appearance still gives the
  // same components.
  EXPECT_EQ(AppearanceColor::rgba(light).nsColor().resolve(Appearance::darkAqua),
            (platform::ui::RGBA{1.0, 141 / 255.0, 40 / 255.0, 1.0}));
  UIColor adaptive = AppearanceColor::adaptive(light, dark).color();
  EXPECT_EQ(adaptive, AppearanceColor::adaptive(light, dark).nsColor());
  auto components = [](const AppearanceColor::RGBA& c) { return platform::ui::RGBA{c.red, c.green, c.blue, c.alpha}; };
  EXPECT_EQ(adaptive.resolve(Appearance::aqua), components(light));
  EXPECT_EQ(adaptive.resolve(Appearance::accessibilityHighContrastAqua), components(light));
  EXPECT_EQ(adaptive.resolve(Appearance::darkAqua), components(dark));
  EXPECT_EQ(adaptive.resolve(Appearance::accessibilityHighContrastDarkAqua), components(dark));
  // The result is a reference to one of the two arguments, not a copy, so it is valid only as long
  // as the argument it refers to.
  EXPECT_EQ(&AppearanceColor::adaptiveComponents(light, dark, false), &light);
  EXPECT_EQ(&AppearanceColor::adaptiveComponents(light, dark, true), &dark);
}

TEST(AppearanceValues, RecordsCodeWithFieldNames) {
  AppearanceStroke stroke{AppearanceColor::system(SC::separator, 1), 0.5};
  EXPECT_EQ(stroke.encode(), json::parse(R"({"color":{"system":{"_0":"separator","alpha":1}},"width":0.5})"));
  EXPECT_EQ(AppearanceStroke::decode(stroke.encode()), stroke);

  AppearanceShadow shadow{AppearanceColor::rgba({0, 0, 0, 0.3}), 8, 3, 5};
  EXPECT_EQ(AppearanceShadow::decode(shadow.encode()), shadow);
  // Fields are found by name: the order is reversed here and the extra "x" is ignored.
  EXPECT_EQ(AppearanceTimingCurve::decode(json::parse(R"({"c2y":1,"c2x":0.47,"c1y":1,"c1x":0.22,"x":0})")),
            (AppearanceTimingCurve{0.22, 1, 0.47, 1}));
  EXPECT_EQ(AppearanceSpring::decode(json::parse(R"({"response":0.15,"dampingFraction":0.86,"blendDuration":0.25})")),
            (AppearanceSpring{0.15, 0.86, 0.25}));

  // A missing field is an error, with no default filled in. In the shadow case below the failure
  // comes from the nested colour, whose empty object holds no case key, and it surfaces from the
  // outer decode.
  EXPECT_THROW(AppearanceSpring::decode(json::parse(R"({"response":0.15,"dampingFraction":0.86})")), DecodingError);
  EXPECT_THROW(AppearanceStroke::decode(json::parse(R"({"color":{"system":{"_0":"red","alpha":1}}})")), DecodingError);
  EXPECT_THROW(AppearanceShadow::decode(json::parse(R"({"color":{},"radius":1,"offsetX":0,"offsetY":0})")),
               DecodingError);
}

}  // namespace
}  // namespace quillmere
