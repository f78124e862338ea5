/*
 * Pins the standard appearance values, their JSON form and decoding errors, and the ways a record
 * reaches its readers: the shared store, the conversions to UI colours and animations, and the
 * view environment. Documents are mostly made by encoding a standard value, changing one thing and
 * decoding the result. The store behind Appearance::current() outlives a single test, so the tests
 * that write to it put the standard record back before they end. Others compare the store with
 * that record and would depend on test order without this.
 */
#include "core/appearance/AppearanceSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

using SC = AppearanceColor::SystemColor;
using nlohmann::json;
using RGBA = AppearanceColor::RGBA;

// Hands the caught error back by value so that a test can check its kind, path and description. An
// exception of another type is not caught and fails the calling test.
DecodingError decodeError(const json& document) {
  try {
    AppearanceSettings::decode(document);
  } catch (const DecodingError& e) {
    return e;
  }
  // ADD_FAILURE is used because GoogleTest's fatal assertions need a function returning void. The
  // error returned below is only a filler: even where its kind happens to match what the caller
  // expects, the test has already failed here.
  ADD_FAILURE() << "decoded: " << document.dump();
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

TEST(AppearanceSections, StandardValues) {
  const MotionAppearance& m = MotionAppearance::standard();
  EXPECT_EQ(m.snapDuration, 0.25);
  EXPECT_EQ(m.snapCurve, (AppearanceTimingCurve{0.22, 1.0, 0.47, 1.0}));
  EXPECT_EQ(m.windowTransformCurve, MotionAppearance::WindowTransformCurve::easeInOut);
  EXPECT_EQ(m.previewCloseDelay, 0.08);
  EXPECT_EQ(m.paletteReorderSpring, (AppearanceSpring{0.15, 0.86, 0.25}));

  const PreviewAppearance& p = PreviewAppearance::standard();
  // The channels are byte fractions: 10/255 is 0.0392… and 132/255 is 0.5176….
  EXPECT_EQ(p.outlineColor, AppearanceColor::rgba({0.0392156862745098, 0.5176470588235295, 1.0, 1.0}));
  EXPECT_EQ(p.cornerRadius, 10.0);
  EXPECT_EQ(p.borderWidth, 4.0);
  EXPECT_FALSE(p.backgroundBlur);
  EXPECT_EQ(p.cursorCardFadeCurve, (AppearanceTimingCurve{0.23, 1.0, 0.32, 1.0}));

  const PaletteAppearance& pal = PaletteAppearance::standard();
  EXPECT_EQ(pal.containerBorder, (AppearanceStroke{AppearanceColor::system(SC::separator, 1.0), 0.5}));
  EXPECT_EQ(pal.containerShadow, (AppearanceShadow{AppearanceColor::system(SC::black, 0.3), 8, 3, 5}));
  EXPECT_EQ(pal.visibilityDuration, 0.18);

  const ToastAppearance& t = ToastAppearance::standard();
  EXPECT_EQ(t.border, (AppearanceStroke{AppearanceColor::system(SC::separator, 0.6), 0.5}));
  EXPECT_EQ(t.shadow, AppearanceShadow::panel());
  // Again fractions of 255: 141 and 40 in the first colour, 146 and 48 in the second.
  EXPECT_EQ(t.partialTint, AppearanceColor::adaptive({1.0, 0.5529411764705883, 0.1568627450980392, 1.0},
                                                     {1.0, 0.5725490196078431, 0.18823529411764706, 1.0}));
  EXPECT_EQ(t.failedTint, AppearanceColor::system(SC::red, 1));
  EXPECT_EQ(t.doneTint, AppearanceColor::system(SC::green, 1));
  EXPECT_EQ(t.undoCountdownDuration, 5.0);
  EXPECT_EQ(t.panelFadeDuration, 0.15);

  const DockBubbleAppearance& b = DockBubbleAppearance::standard();
  // Compared with the toast's border instead of a literal, so changing only one of the two
  // standards fails here.
  EXPECT_EQ(b.border, t.border);
  EXPECT_EQ(b.shadow, AppearanceShadow::panel());
  EXPECT_EQ(b.appearScale, 0.92);
  EXPECT_EQ(b.dismissScale, 0.96);

  const DockPreviewAppearance& d = DockPreviewAppearance::standard();
  EXPECT_EQ(d.shadow, (AppearanceShadow{AppearanceColor::system(SC::black, 0.18), 12, 0, 8}));
  EXPECT_EQ(d.appearScale, 0.97);
  EXPECT_EQ(d.inactiveThumbnailOpacity, 0.5);
}

// The whole object is compared, so an extra member fails as well as a missing one. Member order
// does not matter, and nlohmann::json treats the integer 1 in the text as equal to an encoded 1.0.
TEST(AppearanceSections, MotionWritesTheDocumentedObject) {
  EXPECT_EQ(MotionAppearance::standard().encode(),
            json::parse(R"({"snapDuration":0.25,"snapCurve":{"c1x":0.22,"c1y":1,"c2x":0.47,"c2y":1},
                            "windowTransformCurve":"easeInOut","previewCloseDelay":0.08,
                            "paletteReorderSpring":{"response":0.15,"dampingFraction":0.86,"blendDuration":0.25}})"));
}

TEST(AppearanceSections, WindowTransformCurves) {
  using C = MotionAppearance::WindowTransformCurve;
  const std::pair<C, const char*> cases[] = {{C::easeInOut, "easeInOut"}, {C::easeIn, "easeIn"},
                                             {C::easeOut, "easeOut"}, {C::linear, "linear"}};
  // animationCurve() is expected to give 0, 1, 2 and 3 in the order of the rows above, so
  // reordering the rows or inserting one changes what is tested.
  int expectedCurve = 0;
  for (auto [curve, name] : cases) {
    EXPECT_EQ(rawValue(curve), name);
    EXPECT_EQ(windowTransformCurveFromRawValue(name), curve);
    EXPECT_EQ(animationCurve(curve), expectedCurve++);
  }
  EXPECT_FALSE(windowTransformCurveFromRawValue("bounce"));
}

// The second flag outweighs the first: with it set the delay is 3.0 either way, while the first
// flag alone only raises 2.0 to 2.5.
TEST(AppearanceSections, ToastDismissDelays) {
  const ToastAppearance& t = ToastAppearance::standard();
  EXPECT_EQ(t.dismissDelay(false, false), 2.0);
  EXPECT_EQ(t.dismissDelay(true, false), 2.5);
  EXPECT_EQ(t.dismissDelay(false, true), 3.0);
  EXPECT_EQ(t.dismissDelay(true, true), 3.0);
  // An empty optional means there is no delay to run, which is different from a delay of zero.
  EXPECT_EQ(t.hoverDismissDelay(true), std::nullopt);
  EXPECT_EQ(t.hoverDismissDelay(false), 1.0);
}

// The 0.5 is the standard inactiveThumbnailOpacity pinned in StandardValues; passing false gives
// full opacity.
TEST(AppearanceSections, DockPreviewThumbnailOpacity) {
  EXPECT_EQ(DockPreviewAppearance::standard().thumbnailOpacity(true), 0.5);
  EXPECT_EQ(DockPreviewAppearance::standard().thumbnailOpacity(false), 1.0);
}

// Each section: encoding the standard value reads back equal, and a missing member or a value of the
// wrong kind fails the whole section.
template <typename T>
void checkSection(const char* missing, const char* wrongKey, json wrongValue) {
  // Dumping to text and parsing again takes the values through real JSON text, so a number that
  // lost digits on the way would break the equality.
  json encoded = T::standard().encode();
  EXPECT_EQ(T::decode(json::parse(encoded.dump())), T::standard());
  json lacking = encoded;
  // The erase count guards the test itself. With a misspelt member nothing would be removed, and
  // the intact document would then look like a decoder that fails to reject.
  ASSERT_EQ(lacking.erase(missing), 1u);
  EXPECT_THROW(T::decode(lacking), DecodingError) << missing;
  json wrong = encoded;
  // operator[] adds a member that is not there, so wrongKey must name one the section really
  // writes; otherwise the original value stays in place beside the new one.
  wrong[wrongKey] = wrongValue;
  EXPECT_THROW(T::decode(wrong), DecodingError) << wrongKey;
}

TEST(AppearanceSections, CodingRoundTripsAndRejects) {
  checkSection<MotionAppearance>("previewCloseDelay", "windowTransformCurve", "bounce");
  // The number 0 must not pass for false.
  checkSection<PreviewAppearance>("cursorCardFadeCurve", "backgroundBlur", 0);
  checkSection<PaletteAppearance>("hoverDuration", "containerBorder", json::object());
  // The colour has the right shape, with both `_0` and `alpha`, so only the name "blue" can be
  // what is refused.
  checkSection<ToastAppearance>("panelFadeDuration", "failedTint", json::parse(R"({"system":{"_0":"blue","alpha":1}})"));
  // nullptr becomes a JSON null: the member is present but holds no number, a different case from
  // the erased one.
  checkSection<DockBubbleAppearance>("dismissScale", "appearScale", nullptr);
  checkSection<DockPreviewAppearance>("fadeCurve", "inactiveThumbnailOpacity", "half");
}

TEST(AppearanceSettings, StandardRecordAndStore) {
  const AppearanceSettings& s = AppearanceSettings::standard();
  EXPECT_EQ(s.colorScheme, AppearanceSettings::ColorScheme::automatic);
  EXPECT_TRUE(s.accentColor.isSystem());
  EXPECT_EQ(s.glassTint, 0);
  EXPECT_EQ(s.sizeScale, 1);
  EXPECT_EQ(s.motion, MotionAppearance::standard());
  EXPECT_EQ(s.preview, PreviewAppearance::standard());
  EXPECT_EQ(s.palette, PaletteAppearance::standard());
  EXPECT_EQ(s.toast, ToastAppearance::standard());
  EXPECT_EQ(s.dockBubble, DockBubbleAppearance::standard());
  EXPECT_EQ(s.dockPreview, DockPreviewAppearance::standard());
  // Holds only while the store is untouched or has been restored by the tests that ran before in
  // the same process.
  EXPECT_EQ(Appearance::current(), s);
  EXPECT_EQ(AppearanceSettingsKey::defaultValue(), s);
}

TEST(AppearanceSettings, StoreWritesReachTheNextRead) {
  AppearanceSettings dark = AppearanceSettings::standard();
  dark.colorScheme = AppearanceSettings::ColorScheme::dark;
  Appearance::setCurrent(dark);
  EXPECT_EQ(Appearance::current().colorScheme, AppearanceSettings::ColorScheme::dark);
  Appearance::setCurrent(AppearanceSettings::standard());
  EXPECT_EQ(Appearance::current(), AppearanceSettings::standard());
}

// The two records differ in three fields, one of them inside the toast section, so a record mixed
// from both would equal neither. A record seen half written is counted as torn.
TEST(AppearanceSettings, ReadersOnOtherThreadsSeeWholeRecords) {
  // Equal to the standard record, so what readers see before the first write also counts as whole.
  AppearanceSettings a = AppearanceSettings::standard();
  AppearanceSettings b = a;
  b.sizeScale = 2;
  b.glassTint = 0.5;
  b.toast.oneLineDismissDelay = 9;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        AppearanceSettings seen = Appearance::current();
        // Readers only bump an atomic counter; the assertion is left to the main thread after the
        // join.
        if (!(seen == a) && !(seen == b)) ++torn;
      }
    });
  // Even steps write b and odd ones a, so the store goes from b at step 0 to a at step 1999.
  for (int i = 0; i < 2000; ++i) Appearance::setCurrent(i % 2 ? a : b);
  // The readers loop until this is set, so it must come before the joins. They hold references to
  // this test's locals and must be joined before the scope ends; a fatal assertion placed earlier
  // would return with joinable threads, and their destructors would terminate the process.
  stop = true;
  for (auto& t : readers) t.join();
  Appearance::setCurrent(AppearanceSettings::standard());
  EXPECT_EQ(torn.load(), 0);
}

TEST(AppearanceSettings, ScaledAndGlassTint) {
  AppearanceSettings s = AppearanceSettings::standard();
  EXPECT_EQ(s.scaled(10), 10);
  EXPECT_EQ(s.glassTintAlpha(), std::nullopt);
  s.sizeScale = 1.5;
  EXPECT_EQ(s.scaled(10), 15);
  s.glassTint = 0.5;
  // The alpha is 0.6 times the tint: 0.5 gives 0.3. There is no upper clamp, as a tint of 2 gives
  // 1.2 below, while zero, negative and NaN tints give no alpha at all.
  EXPECT_DOUBLE_EQ(*s.glassTintAlpha(), 0.3);
  s.glassTint = 2;
  EXPECT_DOUBLE_EQ(*s.glassTintAlpha(), 1.2);
  s.glassTint = -1;
  EXPECT_EQ(s.glassTintAlpha(), std::nullopt);
  s.glassTint = std::nan("");
  EXPECT_EQ(s.glassTintAlpha(), std::nullopt);
}

TEST(AppearanceSettings, ColorSchemes) {
  using CS = AppearanceSettings::ColorScheme;
  EXPECT_EQ(allColorSchemes(), (std::array<CS, 3>{CS::automatic, CS::light, CS::dark}));
  // Automatic has no appearance name, which is how the scheme leaves the choice to the system.
  EXPECT_EQ(appearanceName(CS::automatic), std::nullopt);
  EXPECT_EQ(appearanceName(CS::light), "NSAppearanceNameAqua");
  EXPECT_EQ(appearanceName(CS::dark), "NSAppearanceNameDarkAqua");
  for (CS scheme : allColorSchemes()) EXPECT_EQ(colorSchemeFromRawValue(rawValue(scheme)), scheme);
  // Raw values are matched with regard to case.
  EXPECT_FALSE(colorSchemeFromRawValue("Dark"));
}

TEST(AppearanceSettings, RootFieldsWriteAsDocumented) {
  json encoded = AppearanceSettings::standard().encode();
  // Ten members: the four checked below and one for each of the six sections. The size is taken
  // first because operator[] on a non-const json inserts a null for a missing key and would change
  // the count.
  EXPECT_EQ(encoded.size(), 10u);
  EXPECT_EQ(encoded["colorScheme"], "automatic");
  // The system accent carries no data, yet is still written as a key with an empty object.
  EXPECT_EQ(encoded["accentColor"], json::parse(R"({"system":{}})"));
  EXPECT_EQ(encoded["glassTint"], 0);
  EXPECT_EQ(encoded["sizeScale"], 1);
  EXPECT_EQ(AppearanceSettings::decode(json::parse(encoded.dump())), AppearanceSettings::standard());

  AppearanceSettings custom = AppearanceSettings::standard();
  custom.accentColor = AppearanceSettings::Accent::custom(RGBA::bytes(1, 2, 3), RGBA::bytes(4, 5, 6, 0.5));
  custom.colorScheme = AppearanceSettings::ColorScheme::light;
  EXPECT_EQ(AppearanceSettings::decode(json::parse(custom.encode().dump())), custom);
  // Shows that the round trip above ran on a record that really differs from the standard one.
  EXPECT_NE(custom, AppearanceSettings::standard());
}

TEST(AppearanceSettings, ReadingFailures) {
  // Kept const and copied for each case, so a document has just the one defect introduced for it.
  const json standard = AppearanceSettings::standard().encode();

  json noToast = standard;
  noToast.erase("toast");
  EXPECT_EQ(decodeError(noToast).kind(), DecodingError::Kind::keyNotFound);

  json badScheme = standard;
  badScheme["colorScheme"] = "Dark";
  // The value has the right type but is no known scheme, hence dataCorrupted and not typeMismatch.
  EXPECT_EQ(decodeError(badScheme).kind(), DecodingError::Kind::dataCorrupted);

  json bothAccents = standard;
  // Both accents are well formed here, so the error can only come from having two keys where
  // exactly one is allowed.
  bothAccents["accentColor"] = json::parse(R"({"system":{},"custom":{"light":{"red":1,"green":0,"blue":0,"alpha":1},
                                                                      "dark":{"red":1,"green":0,"blue":0,"alpha":1}}})");
  DecodingError both = decodeError(bothAccents);
  EXPECT_EQ(both.kind(), DecodingError::Kind::typeMismatch);
  EXPECT_EQ(both.description(), "Invalid number of keys found, expected one.");
  EXPECT_EQ(both.path(), "accentColor");

  json noAccent = standard;
  // This object does have one key, yet the message is the same: an unrecognised name does not
  // count as the expected one.
  noAccent["accentColor"] = json::object({{"other", 1}});
  EXPECT_EQ(decodeError(noAccent).description(), "Invalid number of keys found, expected one.");

  json systemNotObject = standard;
  systemNotObject["accentColor"] = json::parse(R"({"system":true})");
  EXPECT_EQ(decodeError(systemNotObject).kind(), DecodingError::Kind::typeMismatch);

  json customWithoutDark = standard;
  customWithoutDark["accentColor"] = json::parse(R"({"custom":{"light":{"red":1,"green":0,"blue":0,"alpha":1}}})");
  // For a missing member the path ends in the name of that member, not in the object lacking it.
  EXPECT_EQ(decodeError(customWithoutDark).path(), "accentColor.custom.dark");

  json deep = standard;
  // Removes alpha several levels down, to check that the path is put together from the root
  // through every enclosing object.
  deep["toast"]["shadow"]["color"] = json::parse(R"({"system":{"_0":"black"}})");
  DecodingError e = decodeError(deep);
  EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
  EXPECT_EQ(e.path(), "toast.shadow.color.system.alpha");

  json extra = standard;
  extra["future"] = 1;
  // Unknown root members are ignored, so a document with additional fields still decodes.
  EXPECT_EQ(AppearanceSettings::decode(extra), AppearanceSettings::standard());
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

using UIAppearance = platform::ui::Appearance;
using UIColor = platform::ui::Color;

TEST(AppearanceSettingsConversion, AccentAndGlassTint) {
  AppearanceSettings s = AppearanceSettings::standard();
  EXPECT_EQ(s.accentColor.color(), UIColor::accent());
  EXPECT_EQ(s.accentColor.nsColor(), UIColor::system(platform::ui::SystemColor::controlAccent));

  // The first colour is for light appearances and the second for dark ones, so red must come out
  // under aqua and blue under darkAqua.
  auto custom = AppearanceSettings::Accent::custom(AppearanceColor::RGBA(1, 0, 0, 1), AppearanceColor::RGBA(0, 0, 1, 1));
  EXPECT_EQ(custom.color().resolve(UIAppearance::darkAqua), (platform::ui::RGBA{0, 0, 1, 1}));
  // The high-contrast dark variant must also pick the dark colour, not fall back to the light one.
  EXPECT_EQ(custom.color().resolve(UIAppearance::accessibilityHighContrastDarkAqua), (platform::ui::RGBA{0, 0, 1, 1}));
  EXPECT_EQ(custom.color().resolve(UIAppearance::aqua), (platform::ui::RGBA{1, 0, 0, 1}));

  EXPECT_EQ(s.glassTintColor(), UIColor::clear());
  EXPECT_EQ(s.glassTintNSColor(), UIColor::clear());
  s.glassTint = 0.5;
  const UIColor window = UIColor::system(platform::ui::SystemColor::windowBackground);
  for (UIAppearance a : {UIAppearance::aqua, UIAppearance::darkAqua}) {
    // A tint of 0.5 gives alpha 0.3, applied to the window background. That colour is resolved
    // separately under each appearance, so the expected value is computed inside the loop.
    EXPECT_EQ(s.glassTintNSColor().resolve(a), window.resolve(a).withAlpha(0.3 * 1));
    EXPECT_EQ(s.glassTintColor().resolve(a), s.glassTintNSColor().resolve(a));
  }
}

TEST(AppearanceSettingsConversion, SnapAnimation) {
  // The four control points come from snapCurve and the last argument is snapDuration.
  EXPECT_EQ(MotionAppearance::standard().snapAnimation(), platform::ui::Animation::timingCurve(0.22, 1, 0.47, 1, 0.25));
}

TEST(Appearance, ApplySetsTheStoreAndTheApplicationAppearance) {
  std::vector<std::optional<std::string>> applied;
  auto setter = [&](std::optional<std::string_view> name) {
    // Copied into an owned string because a string_view does not keep the text alive after the
    // call.
    applied.push_back(name ? std::optional<std::string>(std::string(*name)) : std::nullopt);
  };
  AppearanceSettings dark = AppearanceSettings::standard();
  dark.colorScheme = AppearanceSettings::ColorScheme::dark;
  Appearance::apply(dark, setter);
  EXPECT_EQ(Appearance::current(), dark);
  Appearance::apply(AppearanceSettings::standard(), setter);
  EXPECT_EQ(Appearance::current(), AppearanceSettings::standard());
  AppearanceSettings light = AppearanceSettings::standard();
  light.colorScheme = AppearanceSettings::ColorScheme::light;
  Appearance::apply(light, setter);
  Appearance::apply(AppearanceSettings::standard(), nullptr);  // no application object: the store only

  // Four calls to apply() but three entries, since the last had no setter. The check is fatal
  // because the lines below index into the vector.
  ASSERT_EQ(applied.size(), 3u);
  EXPECT_EQ(applied[0], "NSAppearanceNameDarkAqua");
  EXPECT_EQ(applied[1], std::nullopt);  // automatic follows the system again
  EXPECT_EQ(applied[2], "NSAppearanceNameAqua");
  EXPECT_EQ(Appearance::current(), AppearanceSettings::standard());
}

}  // namespace
}  // namespace quillmere

#include "core/appearance/AppearanceEnvironment.h"

namespace quillmere {
namespace {

TEST(AppearanceEnvironment, ViewsWithoutAPlacedRecordSeeTheStore) {
  platform::ui::EnvironmentValues empty;
  // Nothing is placed, yet get() still returns a record: has() tells a placed value from the
  // default.
  EXPECT_FALSE(empty.has(env::appearanceSettings));
  EXPECT_EQ(empty.get(env::appearanceSettings), AppearanceSettings::standard());

  // The default is read afresh, so a write to the store reaches the next read.
  AppearanceSettings scaled = AppearanceSettings::standard();
  scaled.sizeScale = 2;
  Appearance::setCurrent(scaled);
  // `empty` was created before the write, so seeing 2 here proves that the default was not
  // captured at construction.
  EXPECT_EQ(empty.get(env::appearanceSettings).sizeScale, 2);
  Appearance::setCurrent(AppearanceSettings::standard());

  AppearanceSettings placed = AppearanceSettings::standard();
  placed.colorScheme = AppearanceSettings::ColorScheme::dark;
  // setting() returns new values and leaves `empty` as it was. The subtree sees the placed dark
  // record, while the last check still finds the store's record in the original.
  auto subtree = empty.setting(env::appearanceSettings, placed);
  EXPECT_EQ(subtree.get(env::appearanceSettings), placed);
  EXPECT_EQ(empty.get(env::appearanceSettings), AppearanceSettings::standard());
}

}  // namespace
}  // namespace quillmere
