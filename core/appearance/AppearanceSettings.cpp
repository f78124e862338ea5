/*
 * Holds the process-wide appearance record and converts whole records to and from JSON. Readers
 * take a copy with Appearance::current() and writers replace the record as a whole, both under one
 * mutex. Appearance::apply() additionally passes the matching appearance name to a function given
 * by the caller. Decoding hands each section to that section's own decoder and throws on the first
 * member that does not fit, so a record is either read completely or not at all.
 */
#include "core/appearance/AppearanceSettings.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "core/appearance/JSONReading.h"

namespace quillmere {

namespace {

using coding::childPath;
using coding::readDouble;
using coding::readString;
using coding::readValue;
using coding::requireMember;
using coding::requireObject;

// The order must match the ColorScheme enumerators, because both conversions below use the
// position as the enumerator's number.
constexpr std::array<std::string_view, 3> kSchemeNames = {"automatic", "light", "dark"};

// The record in force and its lock. The lock is held only for one copy in or out, never across a call.
struct Store {
  std::mutex lock;
  // Until setCurrent() is first called, readers get a copy of the standard record.
  AppearanceSettings settings{AppearanceSettings::standard()};
};

Store& store() {
  // Created on first use, so code that runs during static initialisation can already ask for the
  // record.
  static Store instance;
  return instance;
}

}  // namespace

std::string_view rawValue(AppearanceSettings::ColorScheme scheme) {
  return kSchemeNames[static_cast<std::size_t>(scheme)];
}

// Exact match only: "dark" is at position 2 and gives the third enumerator; "Dark" gives nullopt.
std::optional<AppearanceSettings::ColorScheme> colorSchemeFromRawValue(std::string_view raw) {
  auto it = std::find(kSchemeNames.begin(), kSchemeNames.end(), raw);
  if (it == kSchemeNames.end()) return std::nullopt;
  return static_cast<AppearanceSettings::ColorScheme>(it - kSchemeNames.begin());
}

const std::array<AppearanceSettings::ColorScheme, 3>& allColorSchemes() {
  static constexpr std::array<AppearanceSettings::ColorScheme, 3> all = {
      AppearanceSettings::ColorScheme::automatic, AppearanceSettings::ColorScheme::light,
      AppearanceSettings::ColorScheme::dark};
  return all;
}

std::optional<std::string_view> appearanceName(AppearanceSettings::ColorScheme scheme) {
  switch (scheme) {
    case AppearanceSettings::ColorScheme::automatic:
      // No name at all, so automatic names neither the light nor the dark appearance.
      return std::nullopt;
    case AppearanceSettings::ColorScheme::light:
      return kAppearanceNameAqua;
    case AppearanceSettings::ColorScheme::dark:
      return kAppearanceNameDarkAqua;
  }
  // Reached only by a value outside the enumerators. The switch has no default case, which lets
  // compilers warn when a new scheme is not handled.
  return std::nullopt;
}

// Accent

AppearanceSettings::Accent AppearanceSettings::Accent::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "Accent");
  const bool hasSystem = json.contains("system"), hasCustom = json.contains("custom");
  // Equality covers both bad cases: {} has neither key and {"system": {}, "custom": {}} has both.
  // Other keys are not counted.
  if (hasSystem == hasCustom)
    throw DecodingError(DecodingError::Kind::typeMismatch, path, "Invalid number of keys found, expected one.");
  if (hasSystem) {
    // Its contents are not read, but it must be an object.
    requireObject(json.at("system"), childPath(path, "system"), "Accent.system");
    return system();
  }
  const std::string customPath = childPath(path, "custom");
  // Both colours are required; a custom accent with only a light one is an error.
  const nlohmann::json& payload = requireObject(json.at("custom"), customPath, "Accent.custom");
  auto light = readValue<AppearanceColor::RGBA>(payload, customPath, "light");
  auto dark = readValue<AppearanceColor::RGBA>(payload, customPath, "dark");
  return custom(light, dark);
}

nlohmann::json AppearanceSettings::Accent::encode() const {
  if (const Custom* c = asCustom())
    return nlohmann::json{{"custom", {{"light", c->light.encode()}, {"dark", c->dark.encode()}}}};
  // An explicit empty object is needed: a default json value would be null, which decode() refuses
  // for "system".
  return nlohmann::json{{"system", nlohmann::json::object()}};
}

// AppearanceSettings

const AppearanceSettings& AppearanceSettings::standard() {
  // The lambda runs once, on the first call. It fills the six sections; the scheme, accent, glass
  // tint and size scale keep the defaults of a new AppearanceSettings.
  static const AppearanceSettings value = [] {
    AppearanceSettings s;
    s.motion = MotionAppearance::standard();
    s.preview = PreviewAppearance::standard();
    s.palette = PaletteAppearance::standard();
    s.toast = ToastAppearance::standard();
    s.dockBubble = DockBubbleAppearance::standard();
    s.dockPreview = DockPreviewAppearance::standard();
    return s;
  }();
  return value;
}

std::optional<double> AppearanceSettings::glassTintAlpha() const {
  // Written as a negated comparison so that NaN, like zero and negative tints, gives no alpha
  // instead of passing through.
  if (!(glassTint > 0)) return std::nullopt;
  return glassTint * glassTintOpacityFactor;
}

AppearanceSettings AppearanceSettings::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "AppearanceSettings");
  AppearanceSettings s;
  std::string scheme = readString(json, path, "colorScheme");
  auto parsed = colorSchemeFromRawValue(scheme);
  // An unknown scheme name stops the decoding; it is not read as automatic.
  if (!parsed)
    throw DecodingError::dataCorrupted(childPath(path, "colorScheme"),
                                       "Cannot initialize ColorScheme from invalid String value " + scheme);
  s.colorScheme = *parsed;
  s.accentColor = readValue<Accent>(json, path, "accentColor");
  s.glassTint = readDouble(json, path, "glassTint");
  s.sizeScale = readDouble(json, path, "sizeScale");
  s.motion = readValue<MotionAppearance>(json, path, "motion");
  s.preview = readValue<PreviewAppearance>(json, path, "preview");
  s.palette = readValue<PaletteAppearance>(json, path, "palette");
  s.toast = readValue<ToastAppearance>(json, path, "toast");
  s.dockBubble = readValue<DockBubbleAppearance>(json, path, "dockBubble");
  s.dockPreview = readValue<DockPreviewAppearance>(json, path, "dockPreview");
  return s;
}

nlohmann::json AppearanceSettings::encode() const {
  return nlohmann::json{{"colorScheme", std::string(rawValue(colorScheme))},
                        {"accentColor", accentColor.encode()},
                        {"glassTint", glassTint},
                        {"sizeScale", sizeScale},
                        {"motion", motion.encode()},
                        {"preview", preview.encode()},
                        {"palette", palette.encode()},
                        {"toast", toast.encode()},
                        {"dockBubble", dockBubble.encode()},
                        {"dockPreview", dockPreview.encode()}};
}

// Appearance

AppearanceSettings Appearance::current() {
  Store& s = store();
  std::lock_guard guard(s.lock);
  // The copy is made before the guard lets go, so the caller gets a consistent record that later
  // changes do not touch.
  return s.settings;
}

void Appearance::setCurrent(const AppearanceSettings& settings) {
  Store& s = store();
  std::lock_guard guard(s.lock);
  s.settings = settings;
}

void Appearance::apply(const AppearanceSettings& settings, const ApplicationAppearanceSetter& setApplicationAppearance) {
  // The record is stored first, and the lock is free again before the setter runs. The setter may
  // therefore call Appearance::current() and see the new values; under the lock, that call would
  // deadlock, as std::mutex is not recursive. With an empty setter only the record changes.
  setCurrent(settings);
  if (setApplicationAppearance) setApplicationAppearance(appearanceName(settings.colorScheme));
}

void to_json(nlohmann::json& json, const AppearanceSettings& value) { json = value.encode(); }
// As with the sections, value is left as it was if decode throws.
void from_json(const nlohmann::json& json, AppearanceSettings& value) { value = AppearanceSettings::decode(json); }
void to_json(nlohmann::json& json, const AppearanceSettings::Accent& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, AppearanceSettings::Accent& value) {
  value = AppearanceSettings::Accent::decode(json);
}

}  // namespace quillmere
