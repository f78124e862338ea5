// Text views and labels.
#include <cmath>

#include "platform/ui/Accessibility.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Modifier.h"
#include "platform/ui/internal/Primitives.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace internal {

std::unique_ptr<Node> TextImpl::makeNode() const { return std::make_unique<TextNode>(); }

TextAttributes TextNode::readAttributes() const {
  const EnvironmentValues& e = environment();
  TextAttributes a;
  const auto& own = viewAs<TextImpl>().font;
  a.font = own ? *own : e.get(env::font).value_or(Font::body());
  a.tracking = e.get(env::tracking);
  a.lineSpacing = e.get(env::lineSpacing);
  a.lineLimit = e.get(env::lineLimit);
  a.truncation = e.get(env::truncationMode);
  a.alignment = e.get(env::multilineTextAlignment);
  a.minimumScaleFactor = e.get(env::minimumScaleFactor);
  return a;
}

Size TextNode::measure(const ProposedSize& p) {
  TextEngine& engine = textEngineOf(environment());
  const std::optional<double> w = p.width && std::isfinite(*p.width) ? p.width : std::nullopt;
  const std::optional<double> h = p.height && std::isfinite(*p.height) ? p.height : std::nullopt;
  const Size size = engine.size(text(), attributes(), w, h);
  // Up to whole device pixels, so that snapping never takes the last pixel of a glyph away.
  const double scale = std::max(1.0, environment().get(env::displayScale));
  return {std::ceil(size.width * scale - 1e-6) / scale, std::ceil(size.height * scale - 1e-6) / scale};
}

TextLayout TextNode::currentLayout() {
  TextEngine& engine = textEngineOf(environment());
  const Size s = frame().size;
  return engine.layout(text(), attributes(), s.width + 0.01, s.height + 0.01);
}

std::optional<double> TextNode::explicitAlignment(AlignmentID id, Size size) {
  if (id == VerticalAlignment::firstTextBaseline().key || id == VerticalAlignment::lastTextBaseline().key) {
    TextEngine& engine = textEngineOf(environment());
    const TextLayout l = engine.layout(text(), attributes(), size.width + 0.01, size.height + 0.01);
    const double top = (size.height - l.size.height) / 2;
    return top + (id == VerticalAlignment::firstTextBaseline().key ? l.firstBaseline : l.lastBaseline);
  }
  return std::nullopt;
}

RGBA TextNode::color() const {
  const EnvironmentValues& e = environment();
  const Appearance ap = appearanceOf(e);
  RGBA c = e.get(env::foregroundStyle) ? e.get(env::foregroundStyle)->representativeColor(ap) : Color::primary().resolve(ap);
  if (!e.get(env::isEnabled)) c.alpha *= 0.5;
  return c;
}

void TextNode::draw(GraphicsContext& ctx, Size size) {
  // A text given no room shows nothing, not even the ellipsis of a cut line.
  if (!(size.width > 0) || !(size.height > 0)) return;
  TextEngine& engine = textEngineOf(environment());
  const TextAttributes a = attributes();
  const TextLayout l = engine.layout(text(), a, size.width + 0.01, size.height + 0.01);
  // The engine aligns the lines within the width it laid them out in.
  const Point origin{0, (size.height - l.size.height) / 2};
  // Glyphs may reach beyond the line box (accents, descenders, italics): a margin of the font's size
  // keeps them inside the bounds the clip is judged by.
  const double reach = a.font.pointSize() * std::max(1.0, l.fontScale);
  const Rect bounds = Rect{origin.x, std::min(0.0, origin.y), std::max(size.width, l.size.width), std::max(size.height, l.size.height)}
                          .insetBy(-reach, -reach);
  // A text wholly outside the clip (a title a growing panel does not show yet) draws nothing there.
  if (!bounds.intersects(ctx.clipBoundingBox())) return;
  ctx.drawWithin(bounds, [&] { engine.draw(ctx, l, text(), a, origin, color()); });
}

void TextNode::describeAccessibility(AXNodeInfo& info) {
  info.role = "AXStaticText";
  info.label = text();
  info.traits |= kTraitStaticText;
}

}  // namespace internal

View Text(std::string text) {
  auto impl = std::make_shared<TextImpl>();
  impl->text = std::move(text);
  return View(std::move(impl));
}

View Text(std::string text, Font font) {
  auto impl = std::make_shared<TextImpl>();
  impl->text = std::move(text);
  impl->font = std::move(font);
  return View(std::move(impl));
}

View Label(std::string title, std::string systemImage) {
  const std::string symbol = systemImage;
  return modify<LabelSymbolNode>(HStack({Image::system(std::move(systemImage)), Text(title)}, 6)
                                     .accessibilityElement(AccessibilityChildBehavior::ignore)
                                     .accessibilityLabel(title),
                                 {symbol});
}

}  // namespace quillmere::platform::ui
