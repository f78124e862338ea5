#include "kit/settings/AboutLinkGlyph.h"

#include "kit/ui/SVGPathData.h"
#include "kit/ui/SidebarGlyphView.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using ui::Path;
using ui::Point;
using ui::Rect;

namespace {

constexpr const char* kStar = "M7 0 L9.1 4.5 L14 5.1 L10.4 8.4 L11.4 13.3 L7 10.9 L2.6 13.3 L3.6 8.4 L0 5.1 L4.9 4.5 Z";

Path circularRounded(double x, double y, double w, double h, double r) {
  return Path::roundedRect(Rect(x, y, w, h), r, ui::RoundedCornerStyle::circular);
}
Path line(Point a, Point b) { return AboutLinkGlyph::polyline({a, b}); }

using H = AboutLinkGlyph::Hue;
AboutLinkGlyph::Layer outline(Path p) { return {std::nullopt, std::nullopt, std::move(p)}; }
AboutLinkGlyph::Layer stroked(H hue, Path p) { return {hue, std::nullopt, std::move(p)}; }

}  // namespace

ui::Color AboutLinkGlyph::color(Hue hue) {
  switch (hue) {
    case Hue::blue:
      return ui::Color::dynamic(ui::Color::sRGB(0, 136.0 / 255, 1), ui::Color::sRGB(0, 145.0 / 255, 1));
    case Hue::orange:
      return ui::Color::system(ui::SystemColor::systemOrange);
    case Hue::purple:
      return ui::Color::system(ui::SystemColor::systemPurple);
    case Hue::green:
      return ui::Color::system(ui::SystemColor::systemGreen);
    case Hue::yellow:
      break;
  }
  return ui::Color::system(ui::SystemColor::systemYellow);
}

Path AboutLinkGlyph::polyline(const std::vector<Point>& points) {
  Path p;
  if (points.empty()) return p;
  p.move(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) p.addLine(points[i]);
  return p;
}

const Path& AboutLinkGlyph::shieldPath() {
  static const Path shield = [] {
    Path p;
    p.move({9, 2});
    p.addLine({14.8, 4.2});
    p.addLine({14.8, 8.6});
    p.addCurve({9, 16}, {14.8, 12.2}, {12.4, 14.9});
    p.addCurve({3.2, 8.6}, {5.6, 14.9}, {3.2, 12.2});
    p.addLine({3.2, 4.2});
    p.closeSubpath();
    return p;
  }();
  return shield;
}

std::vector<AboutLinkGlyph::Layer> AboutLinkGlyph::layers(Value glyph) {
  switch (glyph) {
    case website:
      return {outline(Path::ellipse(Rect(2.4, 2.4, 13.2, 13.2))), stroked(H::blue, Path::ellipse(Rect(6.3, 2.4, 5.4, 13.2))),
              outline(line({2.4, 9}, {15.6, 9}))};
    case reportIssue:
      return {outline(circularRounded(2, 2.5, 14, 10.5, 3)), outline(polyline({{5, 13}, {4.5, 16}, {8.5, 13}})),
              stroked(H::purple, line({5.5, 6.25}, {12.5, 6.25})), stroked(H::purple, line({5.5, 9.25}, {10, 9.25}))};
    case privacyPolicy:
      return {outline(shieldPath()), stroked(H::orange, polyline({{6.3, 9.2}, {8.3, 11.2}, {11.9, 7.2}}))};
    case licenses:
      return {outline(circularRounded(3.5, 2, 11, 14, 2)), stroked(H::green, line({6, 6}, {12, 6})),
              stroked(H::green, line({6, 9}, {12, 9})), stroked(H::green, line({6, 12}, {9.5, 12}))};
    case rateOnAppStore:
      break;
  }
  // Each layer parses its own copy; a copy that does not parse draws nothing.
  const Path big = SVGPathData::pathOrEmpty(kStar).applying(ui::AffineTransform::translation(2, 1.8));
  const Path small = SVGPathData::pathOrEmpty(kStar).applying(
      ui::AffineTransform::scale(0.4, 0.4).concatenating(ui::AffineTransform::translation(6.2, 6.1)));
  return {outline(big), {H::yellow, 1.0, small}};
}

ui::StrokeStyle AboutLinkGlyphView::strokeStyle(double size) {
  return ui::StrokeStyle(size * AboutLinkGlyph::designLineWidth / AboutLinkGlyph::designSize, ui::LineCap::round,
                         ui::LineJoin::round, 10);
}

ui::View AboutLinkGlyphView::body(ui::BodyContext& ctx) const {
  const ui::ShapeStyle foreground = ctx.environment(ui::env::foregroundStyle).value_or(ui::ShapeStyle(ui::Color::primary()));
  const ui::StrokeStyle stroke = strokeStyle(size);
  std::vector<ui::View> drawn;
  for (const auto& layer : AboutLinkGlyph::layers(glyph)) {
    const ui::Shape shape = DesignSpaceShape{layer.path, AboutLinkGlyph::designSize, {}}.shape();
    const ui::ShapeStyle colour = layer.ink ? ui::ShapeStyle(AboutLinkGlyph::color(*layer.ink)) : foreground;
    if (layer.fillOpacity) drawn.push_back(ui::Fill(shape, colour, ui::FillRule::nonZero).opacity(*layer.fillOpacity));
    else drawn.push_back(ui::Stroke(shape, colour, stroke));
  }
  return ui::ZStack(std::move(drawn)).frame(size, size).accessibilityHidden();
}

}  // namespace quillmere
