// The small two-tone glyphs at the start of the About pane's link rows: a fixed list of layers (outlines
// in the foreground colour, one accent part in a hue of its own) drawn in an 18-unit design space and
// scaled to the size shown, the line width with it. Main thread for the views.
#pragma once

#include <array>
#include <variant>
#include <vector>

#include "platform/ui/BodyContext.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace quillmere {

struct AboutLinkGlyph {
  enum Value { website, reportIssue, privacyPolicy, licenses, rateOnAppStore };
  static constexpr std::array<Value, 5> allCases{website, reportIssue, privacyPolicy, licenses, rateOnAppStore};

  enum class Hue { blue, orange, purple, green, yellow };
  static platform::ui::Color color(Hue hue);

  struct Layer {
    // The hue, or none: the foreground's primary level.
    std::optional<Hue> ink;
    // The fill opacity, or none: stroked with the glyph's stroke style.
    std::optional<double> fillOpacity;
    platform::ui::Path path;
    friend bool operator==(const Layer&, const Layer&) = default;
  };

  static constexpr double designSize = 18;
  static constexpr double designLineWidth = 1.3125;

  // In drawing order, rebuilt on each call (only the shield is kept).
  static std::vector<Layer> layers(Value glyph);
  // An open path through the points; none for an empty list.
  static platform::ui::Path polyline(const std::vector<platform::ui::Point>& points);
  static const platform::ui::Path& shieldPath();
};

struct AboutLinkGlyphView {
  AboutLinkGlyph::Value glyph{AboutLinkGlyph::website};
  double size{18};

  static platform::ui::StrokeStyle strokeStyle(double size);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const AboutLinkGlyphView&, const AboutLinkGlyphView&) = default;
};

}  // namespace quillmere
