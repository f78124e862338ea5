/*
 * Turns an action's content into a drawn disc in two stages: first a plain description of symbols
 * and colours, then the views built from it. Window controls take a path of their own, because
 * their discs use traffic-light colours and one of them has a shape instead of a symbol. Other
 * contents go through a single lookup, which both the drawing and the question whether a medallion
 * exists rely on, so the two answers agree. Sizes are written for scale 1 and multiplied by the
 * scale of the metrics handed in.
 */
#include "kit/ui/ActionMedallion.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using SC = ui::SystemColor;

namespace {

// Holds pointers to string literals, so it can be copied freely; the names become owned strings
// only in SymbolActionPresentation::make.
struct Symbols {
  const char* primary;
  const char* secondary;  // null: no badge
  SC accent;
};

// Tries each content type in turn and returns at the first match. found is set up front and
// cleared only when every test has failed, so a new branch needs no bookkeeping, but callers must
// check it before using the result.
Symbols symbolsOf(const ActionViewContent& content, bool& found) {
  found = true;
  if (const auto* n = content.get<NudgeDirection>()) {
    // Indexed by the direction's numeric value, so the order here must follow the order of that
    // type: value 2 picks "arrow.left".
    static constexpr const char* names[] = {"arrow.up", "arrow.down", "arrow.left", "arrow.right"};
    return {names[*n], nullptr, SC::systemTeal};
  }
  if (const auto* r = content.get<ResizeAction>()) {
    // Also indexed by value, with eight entries; a ninth resize action would need its symbol added
    // here, or the lookup would read past the end.
    static constexpr const char* names[] = {
        "arrow.up.left.and.arrow.down.right",           "arrow.down.right.and.arrow.up.left",
        "plus.magnifyingglass",                         "minus.magnifyingglass",
        "arrow.left.and.line.vertical.and.arrow.right", "arrow.right.and.line.vertical.and.arrow.left",
        "arrow.up.and.line.horizontal.and.arrow.down",  "arrow.down.and.line.horizontal.and.arrow.up"};
    return {names[*r], nullptr, SC::systemCyan};
  }
  if (const auto* s = content.get<ScreenAction>()) {
    // The main symbol is the same display for each of these actions; only the badge tells the
    // direction, again picked by numeric value.
    static constexpr const char* badges[] = {"arrow.left",    "arrow.right",    "arrow.up",        "arrow.down",
                                             "arrow.up.left", "arrow.up.right", "arrow.down.left", "arrow.down.right"};
    return {"display", badges[*s], SC::systemBlue};
  }
  if (const auto* r = content.get<RestoreAction>()) {
    return *r == RestoreAction::undo ? Symbols{"arrow.uturn.backward", nullptr, SC::systemOrange}
                                     : Symbols{"arrow.counterclockwise.circle", nullptr, SC::systemCyan};
  }
  if (const auto* f = content.get<FocusAction>()) {
    static constexpr const char* badges[] = {"arrow.up", "arrow.down", "arrow.left", "arrow.right"};
    // Answered before the table lookup, since the four badges cover directions only.
    if (*f == FocusAction::nextInStack) return {"square.3.layers.3d.top.filled", nullptr, SC::systemMint};
    return {"scope", badges[*f], SC::systemMint};
  }
  if (const auto* q = content.get<QuickAction>()) {
    // No default case: a value matching none of these leaves the switch and goes on to the tests
    // below.
    switch (*q) {
      case QuickAction::hide: return {"eye.slash", nullptr, SC::systemGray};
      case QuickAction::minimizeOthers: return {"rectangle.stack.badge.minus", nullptr, SC::systemPurple};
      case QuickAction::minimizeAll: return {"dock.arrow.down.rectangle", nullptr, SC::systemPurple};
      case QuickAction::quitApp: return {"xmark.app", nullptr, SC::systemRed};
    }
  }
  // Recognised by its kind alone; nothing from the application's payload is needed for the
  // picture.
  if (content.kind() == ActionViewContent::Kind::openApplication) return {"macwindow", nullptr, SC::controlAccent};
  found = false;
  return {"", nullptr, SC::label};
}

// The ambient, then the key shadow of a medallion disc.
ui::View medallionShadows(ui::View v) {
  namespace M = DesignTokens::Shadow::Medallion;
  return v.shadow(ui::Color::black().opacity(M::ambientOpacity), M::ambientRadius, 0, 0)
      .shadow(ui::Color::black().opacity(M::keyOpacity), M::keyRadius, 0, M::keyOffsetY);
}

// Draws the disc at the full diameter and scales the symbols separately by k. At scale 2 the main
// symbol is 22 points, the badge disc 24 points across and its symbol 14 points.
ui::View symbolMedallion(const SymbolActionPresentation& p, const ActionViewConfiguration::MedallionMetrics& m) {
  const double d = m.diameter, k = m.scale;
  ui::View disc =
      ui::ZStack({medallionShadows(ui::Fill(ui::Shape::circle(), ui::ShapeStyle(p.accentColor))),
                  ui::Image::system(p.primarySymbolName)
                      .font(ui::Font::system(11 * k, ui::FontWeight::bold))
                      .foregroundStyle(p.primarySymbolColor)})
          .frame(d, d);
  // Without a badge the plain disc is the whole picture. The badge below reverses the colours: a
  // control-background disc with the accent in its symbol and thin ring.
  if (!p.secondarySymbolName) return disc;
  ui::View badge = ui::ZStack({medallionShadows(ui::Fill(ui::Shape::circle(),
                                                         ui::ShapeStyle(ui::Color::system(SC::controlBackground)))
                                                    .overlay(ui::Stroke(ui::Shape::circle(), p.accentColor.opacity(0.4),
                                                                        ui::StrokeStyle(0.5)))),
                               ui::Image::system(*p.secondarySymbolName)
                                   .font(ui::Font::system(7 * k, ui::FontWeight::heavy))
                                   .foregroundStyle(p.accentColor)})
                       .frame(12 * k, 12 * k)
                       .offset(3 * k, 3 * k);
  // The badge is aligned to the corner of the disc's frame and its offset then pushes it outwards,
  // so at scale 2 it overhangs by 6 points on both axes. An overlay leaves the medallion's layout
  // size at the diameter.
  return disc.overlay(badge, ui::Alignment{ui::HorizontalAlignment::trailing(), ui::VerticalAlignment::bottom()});
}

ui::View windowControlMedallion(WindowControlAction action, const ActionViewConfiguration::MedallionMetrics& m) {
  const WindowControlStyle style = windowControlStyle(action);
  const double d = m.diameter, k = m.scale;
  ui::View glyph;
  // The glyph size means a font size in this branch and the side of a square in the other.
  if (style.symbolName) {
    glyph = ui::Image::system(*style.symbolName)
                .font(ui::Font::system(style.glyphSize * k, ui::FontWeight::bold))
                .foregroundStyle(style.glyphColor);
  } else {
    glyph = ui::Fill(ui::Shape::custom([](const platform::Rect& r) { return zoomTrianglesGlyph(r); }, "zoomTriangles"),
                     ui::ShapeStyle(style.glyphColor))
                .frame(style.glyphSize * k, style.glyphSize * k);
  }
  return ui::ZStack({medallionShadows(ui::Fill(ui::Shape::circle(), ui::ShapeStyle(style.circleColor))), glyph})
      .frame(d, d);
}

}  // namespace

std::optional<SymbolActionPresentation> SymbolActionPresentation::make(const ActionViewContent& content,
                                                                       std::string title) {
  bool found = false;
  const Symbols s = symbolsOf(content, found);
  // Window controls end here too, as the lookup has no branch for them.
  if (!found) return std::nullopt;
  return SymbolActionPresentation{s.primary,
                                  s.secondary ? std::optional<std::string>(s.secondary) : std::nullopt,
                                  ui::Color::system(s.accent),
                                  ui::Color::white(),
                                  ui::Color::white().opacity(0.74),
                                  std::move(title)};
}

WindowControlStyle windowControlStyle(WindowControlAction action) {
  switch (action) {
    case WindowControlAction::fullScreen:
      // The missing symbol name is what selects the drawn triangles, so 7 is the side of their
      // square here, not a font size.
      return {ui::Color::system(SC::systemGreen), std::nullopt, 7, ui::Color::black().opacity(0.6)};
    case WindowControlAction::minimize:
      return {ui::Color::system(SC::systemYellow), std::string("minus"), 12, ui::Color::black().opacity(0.62)};
    case WindowControlAction::closeWindow:
      return {ui::Color::system(SC::systemRed), std::string("xmark"), 11, ui::Color::black().opacity(0.58)};
  }
  // Reached only by a value outside the cases above: no symbol and a glyph size of 0.
  return {};
}

bool ActionMedallion::hasMedallion(const ActionViewContent& content) {
  // Tested apart because symbolsOf does not know window controls; without this line they would be
  // reported as having no medallion although body draws one.
  if (content.kind() == ActionViewContent::Kind::windowControl) return true;
  bool found = false;
  symbolsOf(content, found);
  return found;
}

ui::View ActionMedallion::body(ui::BodyContext&) const {
  // Window controls must be taken first, since make answers none for them and they would end as an
  // empty view.
  if (const auto* w = descriptor.content.get<WindowControlAction>()) return windowControlMedallion(*w, metrics);
  if (auto p = SymbolActionPresentation::make(descriptor.content, descriptor.title)) return symbolMedallion(*p, metrics);
  return ui::EmptyView();
}

}  // namespace quillmere
