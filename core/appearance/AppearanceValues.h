// The small values every appearance section is built from: AppearanceColor (a named platform colour at an
// opacity, a fixed sRGB colour, or one sRGB colour for light and another for dark appearances),
// AppearanceStroke, AppearanceShadow, AppearanceTimingCurve and AppearanceSpring. Plain values: copied
// freely, compared field by field, coded to JSON objects whose member names are the field names.
//
// Each converts on demand into what the drawing and animation layers take. There are two colour roads,
// as the overlays were written against two toolkits: nsColor() is the window-server colour (a named
// colour with its alpha *replaced*, the system palette's orange, red and green), color() the view colour
// (the named colour at an *opacity*, the view palette's orange, red and green).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/appearance/ColorAlpha.h"
#include "core/appearance/DecodingError.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/ShapeStyle.h"

namespace quillmere {

class AppearanceColor {
 public:
  // The nine named platform colours, in this order; the raw value of each is its name.
  enum class SystemColor { separator, label, accent, black, white, clear, orange, red, green };

  // sRGB components, each 0 ... 1.
  struct RGBA {
    double red{0};
    double green{0};
    double blue{0};
    double alpha{1};

    constexpr RGBA() = default;
    constexpr RGBA(double red, double green, double blue, double alpha) : red(red), green(green), blue(blue), alpha(alpha) {}
    // Components given as bytes, stored as byte / 255 (so 255 is exactly 1.0).
    static constexpr RGBA bytes(int red, int green, int blue, double alpha = 1.0) {
      return RGBA(red / 255.0, green / 255.0, blue / 255.0, alpha);
    }

    // The sRGB colour of the four components (both roads give the same colour).
    platform::ui::Color nsColor() const;
    platform::ui::Color color() const { return nsColor(); }

    static RGBA decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
    nlohmann::json encode() const;

    friend bool operator==(const RGBA&, const RGBA&) = default;
  };

  struct System {
    SystemColor color{SystemColor::label};
    double alpha{1};
    friend bool operator==(const System&, const System&) = default;
  };
  struct Adaptive {
    RGBA light;
    RGBA dark;
    friend bool operator==(const Adaptive&, const Adaptive&) = default;
  };
  using Value = std::variant<System, RGBA, Adaptive>;

  static constexpr AppearanceColor system(SystemColor color, double alpha) {
    return AppearanceColor(System{color, alpha});
  }
  static constexpr AppearanceColor rgba(RGBA components) { return AppearanceColor(components); }
  static constexpr AppearanceColor adaptive(RGBA light, RGBA dark) { return AppearanceColor(Adaptive{light, dark}); }

  // system(black) at the alpha of the design-token panel shadow colour (36/255). Made once, on first use.
  static const AppearanceColor& panelShadow();

  const Value& value() const { return value_; }
  const System* asSystem() const { return std::get_if<System>(&value_); }
  const RGBA* asRGBA() const { return std::get_if<RGBA>(&value_); }

  // The sRGB colour an adaptive colour shows: `dark` when the drawing appearance's best match among
  // aqua and dark aqua is dark aqua, `light` otherwise (aqua, or no match at all).
  static const RGBA& adaptiveComponents(const RGBA& light, const RGBA& dark, bool bestMatchIsDarkAqua) {
    return bestMatchIsDarkAqua ? dark : light;
  }

  // The window-server colour: system(c, 1) is the named colour itself, system(c, a) that colour with its
  // alpha replaced by a (also when a is not a number); rgba the sRGB colour; adaptive adaptiveNSColor.
  platform::ui::Color nsColor() const;
  // The view colour: system(c, 1) is the view colour of c, system(c, a) that colour at opacity a; rgba
  // the sRGB colour; adaptive the same dynamic colour as nsColor().
  platform::ui::Color color() const;
  // A fill or stroke style: the separator style at opacity a for system(separator, a) (a = 1 included),
  // color() for everything else. Borders of the Dock bubble and the toast chrome.
  platform::ui::ShapeStyle shapeStyle() const;
  // One colour for light appearances and another for dark ones (high-contrast forms included).
  static platform::ui::Color adaptiveNSColor(const RGBA& light, const RGBA& dark);
  // The two colours of a named colour: the window server's and the view layer's.
  static platform::ui::Color nsColor(SystemColor color);
  static platform::ui::Color color(SystemColor color);

  // {"system": {"_0": "red", "alpha": 1}}, {"rgba": {"_0": {RGBA}}} or {"adaptive": {"light": .., "dark": ..}}.
  // Exactly one of the three keys must be present (others are ignored).
  static AppearanceColor decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;

  friend bool operator==(const AppearanceColor&, const AppearanceColor&) = default;

 private:
  constexpr explicit AppearanceColor(Value value) : value_(value) {}
  Value value_;
};

std::string_view rawValue(AppearanceColor::SystemColor color);
std::optional<AppearanceColor::SystemColor> systemColorFromRawValue(std::string_view raw);

struct AppearanceStroke {
  AppearanceColor color{AppearanceColor::system(AppearanceColor::SystemColor::separator, 1)};
  double width{0};  // points

  static AppearanceStroke decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const AppearanceStroke&, const AppearanceStroke&) = default;
};

struct AppearanceShadow {
  AppearanceColor color{AppearanceColor::system(AppearanceColor::SystemColor::black, 1)};
  double radius{0};   // blur radius, points
  double offsetX{0};  // points
  double offsetY{0};  // points

  // Colour panelShadow, radius 9, offset (0, 6): the shadow of toasts and Dock bubbles. Made once.
  static const AppearanceShadow& panel();

  // The margin a window leaves on every side so that this shadow, drawn at `sizeScale`, is not clipped:
  // (2 x radius + the larger of |offsetX| and |offsetY|) x sizeScale.
  double margin(double sizeScale) const;

  static AppearanceShadow decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const AppearanceShadow&, const AppearanceShadow&) = default;
};

// The inner control points of a cubic Bezier timing curve from (0, 0) to (1, 1).
struct AppearanceTimingCurve {
  double c1x{0};
  double c1y{0};
  double c2x{1};
  double c2y{1};

  // The panel animators' timing function: the control points narrowed to 32-bit floats, as the
  // window-server animation layer keeps them, in the order c1x, c1y, c2x, c2y.
  platform::ui::UnitCurve timingFunction() const;
  // The view layer's timing-curve animation with these control points over `duration` seconds.
  platform::ui::Animation animation(double duration) const {
    return platform::ui::Animation::timingCurve(c1x, c1y, c2x, c2y, duration);
  }

  static AppearanceTimingCurve decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const AppearanceTimingCurve&, const AppearanceTimingCurve&) = default;
};

struct AppearanceSpring {
  double response{0};         // seconds
  double dampingFraction{1};  // 1 is critically damped
  double blendDuration{0};    // seconds

  // The view layer's interactive spring with these parameters.
  platform::ui::Animation animation() const {
    return platform::ui::Animation::interactiveSpring(response, dampingFraction, blendDuration);
  }

  static AppearanceSpring decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;
  friend bool operator==(const AppearanceSpring&, const AppearanceSpring&) = default;
};

// Conversions into the view layer's values. Defined here so that only code that converts links the view
// layer.

inline platform::ui::Color AppearanceColor::nsColor(SystemColor color) {
  using platform::ui::Color;
  using platform::ui::SystemColor;
  switch (color) {
    case AppearanceColor::SystemColor::separator: return Color::system(SystemColor::separator);
    case AppearanceColor::SystemColor::label: return Color::system(SystemColor::label);
    case AppearanceColor::SystemColor::accent: return Color::system(SystemColor::controlAccent);
    case AppearanceColor::SystemColor::black: return Color::black();
    case AppearanceColor::SystemColor::white: return Color::white();
    case AppearanceColor::SystemColor::clear: return Color::clear();
    case AppearanceColor::SystemColor::orange: return Color::system(SystemColor::systemOrange);
    case AppearanceColor::SystemColor::red: return Color::system(SystemColor::systemRed);
    case AppearanceColor::SystemColor::green: return Color::system(SystemColor::systemGreen);
  }
  return Color::clear();
}

inline platform::ui::Color AppearanceColor::color(SystemColor color) {
  using platform::ui::Color;
  using platform::ui::SystemColor;
  switch (color) {
    case AppearanceColor::SystemColor::orange: return Color::system(SystemColor::orange);
    case AppearanceColor::SystemColor::red: return Color::system(SystemColor::red);
    case AppearanceColor::SystemColor::green: return Color::system(SystemColor::green);
    default: return nsColor(color);
  }
}

inline platform::ui::Color AppearanceColor::RGBA::nsColor() const {
  return platform::ui::Color::sRGB(red, green, blue, alpha);
}

inline platform::ui::Color AppearanceColor::adaptiveNSColor(const RGBA& light, const RGBA& dark) {
  return platform::ui::Color::dynamic(light.nsColor(), dark.nsColor());
}

inline platform::ui::Color AppearanceColor::nsColor() const {
  if (const System* s = asSystem()) {
    platform::ui::Color base = nsColor(s->color);
    if (s->alpha == 1) return base;
    return withAlphaComponent(base, s->alpha);
  }
  if (const RGBA* c = asRGBA()) return c->nsColor();
  const Adaptive& a = std::get<Adaptive>(value_);
  return adaptiveNSColor(a.light, a.dark);
}

inline platform::ui::Color AppearanceColor::color() const {
  if (const System* s = asSystem()) {
    platform::ui::Color base = color(s->color);
    if (s->alpha == 1) return base;
    return base.opacity(s->alpha);
  }
  return nsColor();
}

inline platform::ui::ShapeStyle AppearanceColor::shapeStyle() const {
  if (const System* s = asSystem(); s && s->color == SystemColor::separator)
    return platform::ui::ShapeStyle(platform::ui::Color::separator()).opacity(s->alpha);
  return platform::ui::ShapeStyle(color());
}

inline platform::ui::UnitCurve AppearanceTimingCurve::timingFunction() const {
  // A finite double beyond the float range has no float to convert to; it narrows to an infinity.
  auto narrow = [](double v) {
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
      return std::copysign(std::numeric_limits<double>::infinity(), v);
    return static_cast<double>(static_cast<float>(v));
  };
  return platform::ui::UnitCurve{narrow(c1x), narrow(c1y), narrow(c2x), narrow(c2y)};
}

// nlohmann-json hooks (`json.get<AppearanceStroke>()`); reading throws DecodingError. AppearanceColor has
// no default value, so its hook is the serializer below.
void to_json(nlohmann::json& json, const AppearanceColor::RGBA& value);
void from_json(const nlohmann::json& json, AppearanceColor::RGBA& value);
void to_json(nlohmann::json& json, const AppearanceStroke& value);
void from_json(const nlohmann::json& json, AppearanceStroke& value);
void to_json(nlohmann::json& json, const AppearanceShadow& value);
void from_json(const nlohmann::json& json, AppearanceShadow& value);
void to_json(nlohmann::json& json, const AppearanceTimingCurve& value);
void from_json(const nlohmann::json& json, AppearanceTimingCurve& value);
void to_json(nlohmann::json& json, const AppearanceSpring& value);
void from_json(const nlohmann::json& json, AppearanceSpring& value);

}  // namespace quillmere

template <>
struct nlohmann::adl_serializer<quillmere::AppearanceColor> {
  static quillmere::AppearanceColor from_json(const nlohmann::json& json) {
    return quillmere::AppearanceColor::decode(json);
  }
  static void to_json(nlohmann::json& json, const quillmere::AppearanceColor& value) { json = value.encode(); }
};
