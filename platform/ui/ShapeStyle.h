// ShapeStyle: what fills or strokes a shape: a colour, a linear, radial or elliptical gradient, a
// material, or a glass effect. Materials and glass are drawn as defined translucent fills (the real
// system blurs what lies behind; the simulated desktop has nothing worth blurring), so their look is a
// fixed, testable colour per appearance.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/UIGeometry.h"

namespace quillmere::platform::ui {

struct GradientStop {
  Color color;
  double location{0};
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Gradient {
  std::vector<GradientStop> stops;

  Gradient() = default;
  explicit Gradient(std::vector<GradientStop> s) : stops(std::move(s)) {}
  // Colours spread evenly from 0 to 1.
  Gradient(std::initializer_list<Color> colors);
  static Gradient evenly(const std::vector<Color>& colors);
  // The colour at `t` (0...1) in `appearance`, interpolated between stops.
  RGBA colorAt(double t, Appearance appearance) const;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct LinearGradient {
  Gradient gradient;
  UnitPoint startPoint{UnitPoint::top()};
  UnitPoint endPoint{UnitPoint::bottom()};
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
  Gradient gradient;
  UnitPoint center{UnitPoint::center()};
  double startRadius{0};
  double endRadius{0};
  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// Radii as fractions of the shape's bounds: the ellipse fills the bounds at fraction 0.5.
struct EllipticalGradient {
  Gradient gradient;
  UnitPoint center{UnitPoint::center()};
  double startRadiusFraction{0};
  double endRadiusFraction{0.5};
  friend bool operator==(const EllipticalGradient&, const EllipticalGradient&) = default;
};

enum class Material : uint8_t {
  ultraThin,
  thin,
  regular,
  thick,
  ultraThick,
  bar,
  // AppKit's visual-effect materials.
  titlebar,
  selection,
  menu,
  popover,
  sidebar,
  headerView,
  sheet,
  windowBackground,
  hudWindow,
  fullScreenUI,
  toolTip,
  contentBackground,
  underWindowBackground,
  underPageBackground,
};
// The translucent fill a material is drawn as.
RGBA materialFill(Material m, Appearance appearance);

struct MaterialStyle {
  Material material{Material::regular};
  friend bool operator==(const MaterialStyle&, const MaterialStyle&) = default;
};

// A glass effect: regular glass, clear glass (more transparent), or identity (no glass).
struct GlassStyle {
  enum class Variant : uint8_t { regular, clear, identity };
  Variant variant{Variant::regular};
  std::optional<Color> tint;
  bool interactive{false};

  static GlassStyle regular() { return {}; }
  static GlassStyle clear() { return {Variant::clear, std::nullopt, false}; }
  static GlassStyle identity() { return {Variant::identity, std::nullopt, false}; }
  GlassStyle tinted(Color c) const {
    GlassStyle g = *this;
    g.tint = c;
    return g;
  }
  GlassStyle makeInteractive(bool on = true) const {
    GlassStyle g = *this;
    g.interactive = on;
    return g;
  }
  friend bool operator==(const GlassStyle&, const GlassStyle&) = default;
};
// The translucent fill glass is drawn as (tint composed over the base).
RGBA glassFill(const GlassStyle& glass, Appearance appearance);

// A drop shadow: a blurred copy of what is drawn, in `color`, offset by (x, y); `radius` is the blur
// radius in points (the Gaussian's standard deviation is half of it, as the system draws).
struct Shadow {
  Color color{Color::black().opacity(0.33)};
  double radius{0};
  double x{0};
  double y{0};
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

class ShapeStyle {
 public:
  using Value = std::variant<Color, LinearGradient, RadialGradient, EllipticalGradient, MaterialStyle, GlassStyle>;

  ShapeStyle() : value_(Color::clear()) {}
  ShapeStyle(Color c) : value_(std::move(c)) {}
  ShapeStyle(LinearGradient g) : value_(std::move(g)) {}
  ShapeStyle(RadialGradient g) : value_(std::move(g)) {}
  ShapeStyle(EllipticalGradient g) : value_(std::move(g)) {}
  ShapeStyle(Material m) : value_(MaterialStyle{m}) {}
  ShapeStyle(GlassStyle g) : value_(std::move(g)) {}

  const Value& value() const { return value_; }
  const Color* color() const { return std::get_if<Color>(&value_); }
  // A single colour that stands for the style (a gradient's first stop, a material's fill): for text
  // drawn in a gradient and for tests.
  RGBA representativeColor(Appearance appearance) const;
  // Multiplies every colour's alpha.
  ShapeStyle opacity(double factor) const;

  friend bool operator==(const ShapeStyle&, const ShapeStyle&) = default;

 private:
  Value value_;
};

}  // namespace quillmere::platform::ui
