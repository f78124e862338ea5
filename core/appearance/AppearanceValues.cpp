/*
 * Turns the appearance values into JSON objects and back, and builds the shared panel shadow and
 * its colour. Each decode takes the path of its value, checks that it holds an object, and passes
 * a longer path to any nested decode, so that an error names the place where reading stopped. The
 * encode functions write the member names that decode looks up, so the two must change together.
 * The hooks at the end let the JSON library call both.
 */
#include "core/appearance/AppearanceValues.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/JSONReading.h"

namespace quillmere {

namespace {

using coding::childPath;
using coding::readDouble;
using coding::requireMember;
using coding::requireObject;

// Indexed by the enumerator's number in both directions, so the order must match SystemColor:
// orange is enumerator 6 and "orange" is element 6. These strings are also what encode writes, so
// renaming one makes earlier JSON unreadable.
constexpr std::array<std::string_view, 9> kSystemColorNames = {"separator", "label", "accent", "black", "white",
                                                                 "clear",     "orange", "red",   "green"};

constexpr const char* kInvalidKeyCount = "Invalid number of keys found, expected one.";

}  // namespace

std::string_view rawValue(AppearanceColor::SystemColor color) {
  return kSystemColorNames[static_cast<std::size_t>(color)];
}

// The match is exact, including case: "red" gives SystemColor::red, "Red" gives none, which
// AppearanceColor::decode reports as corrupted data.
std::optional<AppearanceColor::SystemColor> systemColorFromRawValue(std::string_view raw) {
  auto it = std::find(kSystemColorNames.begin(), kSystemColorNames.end(), raw);
  if (it == kSystemColorNames.end()) return std::nullopt;
  return static_cast<AppearanceColor::SystemColor>(it - kSystemColorNames.begin());
}

// RGBA

AppearanceColor::RGBA AppearanceColor::RGBA::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "RGBA");
  // These reads are constructor arguments in parentheses, so their order is unspecified; when
  // several members are bad, which one is reported first is not fixed.
  return RGBA(readDouble(json, path, "red"), readDouble(json, path, "green"), readDouble(json, path, "blue"),
              readDouble(json, path, "alpha"));
}

nlohmann::json AppearanceColor::RGBA::encode() const {
  return nlohmann::json{{"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}};
}

// AppearanceColor

const AppearanceColor& AppearanceColor::panelShadow() {
  // Only the light form of the token is consulted, and it must have an alpha, because the result
  // is dereferenced untested. The local static puts off the token lookup until the first call.
  static const AppearanceColor color = system(SystemColor::black, *DesignTokens::colorToken(DesignTokens::ColorTokenID::panelShadow).light.alpha());
  return color;
}

AppearanceColor AppearanceColor::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "AppearanceColor");
  const char* found = nullptr;
  int count = 0;
  // Counts instead of stopping at the first match, so that an object with both "system" and "rgba"
  // (count 2) is refused as well as one with neither (count 0).
  for (const char* key : {"system", "rgba", "adaptive"}) {
    if (json.contains(key)) {
      found = key;
      ++count;
    }
  }
  // Past this check `found` cannot be null, which the lines below rely on. The error carries the
  // path of the colour itself, as no single key is to blame.
  if (count != 1) throw DecodingError(DecodingError::Kind::typeMismatch, path, kInvalidKeyCount);

  const std::string payloadPath = childPath(path, found);
  const nlohmann::json& payload = requireObject(json.at(found), payloadPath, found);
  if (std::string_view(found) == "system") {
    const nlohmann::json& name = requireMember(payload, payloadPath, "_0");
    // Tested before get<std::string>(), which would otherwise throw the JSON library's own
    // exception and not a DecodingError.
    if (!name.is_string()) throw DecodingError::typeMismatch(childPath(payloadPath, "_0"), "String");
    auto color = systemColorFromRawValue(name.get<std::string>());
    if (!color)
      throw DecodingError::dataCorrupted(childPath(payloadPath, "_0"),
                                         "Cannot initialize SystemColor from invalid String value " +
                                             name.get<std::string>());
    return system(*color, readDouble(payload, payloadPath, "alpha"));
  }
  if (std::string_view(found) == "rgba")
    return rgba(RGBA::decode(requireMember(payload, payloadPath, "_0"), childPath(payloadPath, "_0")));
  // Separate statements fix the order: when both colours are bad, the error is about `light`.
  RGBA light = RGBA::decode(requireMember(payload, payloadPath, "light"), childPath(payloadPath, "light"));
  RGBA dark = RGBA::decode(requireMember(payload, payloadPath, "dark"), childPath(payloadPath, "dark"));
  return adaptive(light, dark);
}

nlohmann::json AppearanceColor::encode() const {
  if (const System* s = asSystem())
    return nlohmann::json{{"system", {{"_0", std::string(rawValue(s->color))}, {"alpha", s->alpha}}}};
  if (const RGBA* c = asRGBA()) return nlohmann::json{{"rgba", {{"_0", c->encode()}}}};
  // With the other two alternatives ruled out above, only Adaptive is left, so std::get does not
  // throw here. A fourth alternative in Value would need its own branch before this line.
  const Adaptive& a = std::get<Adaptive>(value_);
  return nlohmann::json{{"adaptive", {{"light", a.light.encode()}, {"dark", a.dark.encode()}}}};
}

// AppearanceStroke

AppearanceStroke AppearanceStroke::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "AppearanceStroke");
  AppearanceStroke stroke;
  stroke.color = AppearanceColor::decode(requireMember(json, path, "color"), childPath(path, "color"));
  stroke.width = readDouble(json, path, "width");
  return stroke;
}

nlohmann::json AppearanceStroke::encode() const { return nlohmann::json{{"color", color.encode()}, {"width", width}}; }

// AppearanceShadow

const AppearanceShadow& AppearanceShadow::panel() {
  // Filled by position: colour, radius, offsetX, offsetY. The colour is copied from panelShadow(),
  // which is built first if this is its first use.
  static const AppearanceShadow shadow{AppearanceColor::panelShadow(), 9, 0, 6};
  return shadow;
}

double AppearanceShadow::margin(double sizeScale) const {
  // The larger offset counts for every side, whatever its sign. For panel() at scale 1 that is 2 x
  // 9 + max(0, 6) = 24 points, and at scale 1.5 it is 36.
  return (2 * radius + std::max(std::fabs(offsetX), std::fabs(offsetY))) * sizeScale;
}

AppearanceShadow AppearanceShadow::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "AppearanceShadow");
  AppearanceShadow shadow;
  shadow.color = AppearanceColor::decode(requireMember(json, path, "color"), childPath(path, "color"));
  shadow.radius = readDouble(json, path, "radius");
  shadow.offsetX = readDouble(json, path, "offsetX");
  shadow.offsetY = readDouble(json, path, "offsetY");
  return shadow;
}

nlohmann::json AppearanceShadow::encode() const {
  return nlohmann::json{{"color", color.encode()}, {"radius", radius}, {"offsetX", offsetX}, {"offsetY", offsetY}};
}

// AppearanceTimingCurve

AppearanceTimingCurve AppearanceTimingCurve::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "AppearanceTimingCurve");
  // Braces evaluate left to right, so c1x is read first, and they fill the fields by position:
  // reordering the struct's fields would swap control points without a compile error.
  return AppearanceTimingCurve{readDouble(json, path, "c1x"), readDouble(json, path, "c1y"),
                               readDouble(json, path, "c2x"), readDouble(json, path, "c2y")};
}

nlohmann::json AppearanceTimingCurve::encode() const {
  return nlohmann::json{{"c1x", c1x}, {"c1y", c1y}, {"c2x", c2x}, {"c2y", c2y}};
}

// AppearanceSpring

AppearanceSpring AppearanceSpring::decode(const nlohmann::json& json, const std::string& path) {
  requireObject(json, path, "AppearanceSpring");
  // Filled by position too, so the reads must stay in the order in which the struct declares its
  // fields.
  return AppearanceSpring{readDouble(json, path, "response"), readDouble(json, path, "dampingFraction"),
                          readDouble(json, path, "blendDuration")};
}

nlohmann::json AppearanceSpring::encode() const {
  return nlohmann::json{{"response", response}, {"dampingFraction", dampingFraction}, {"blendDuration", blendDuration}};
}

// nlohmann-json hooks

void to_json(nlohmann::json& json, const AppearanceColor::RGBA& value) { json = value.encode(); }
// Each from_json here assigns only after decode has returned, so a throw leaves `value` as it was.
// No path is passed, so error paths start at this value and not at the document's root.
void from_json(const nlohmann::json& json, AppearanceColor::RGBA& value) { value = AppearanceColor::RGBA::decode(json); }
void to_json(nlohmann::json& json, const AppearanceStroke& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, AppearanceStroke& value) { value = AppearanceStroke::decode(json); }
void to_json(nlohmann::json& json, const AppearanceShadow& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, AppearanceShadow& value) { value = AppearanceShadow::decode(json); }
void to_json(nlohmann::json& json, const AppearanceTimingCurve& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, AppearanceTimingCurve& value) { value = AppearanceTimingCurve::decode(json); }
void to_json(nlohmann::json& json, const AppearanceSpring& value) { json = value.encode(); }
void from_json(const nlohmann::json& json, AppearanceSpring& value) { value = AppearanceSpring::decode(json); }

}  // namespace quillmere
