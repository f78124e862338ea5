/*
 * Draws a rounded background fill and runs a hand-painted push button. Mouse release, key
 * equivalent and accessibility press all end in performClick, which checks the enabled and hidden
 * state before it runs the action. The button's setters store a value and ask for a redraw; draw
 * then derives the look from the key equivalent, the title colour and the enabled and pressed
 * flags.
 */
#include "kit/ui/EditorSheetControls.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;

EditorSheetFillView::EditorSheetFillView(ui::Color fillColor, double cornerRadius)
    : PlatformView(Rect{}), fillColor_(std::move(fillColor)), cornerRadius_(cornerRadius) {
  // Shadows and glows of what it holds may spill past its edge (masking off).
  setClipsToBounds(false);
}

void EditorSheetFillView::draw(ui::GraphicsContext& ctx, const Rect&) {
  // The colour is resolved on each draw and not kept, so a redraw after an appearance change picks
  // up the new shade.
  const ui::RGBA fill = fillColor_.resolve(effectiveAppearance());
  if (cornerRadius_ > 0) ctx.fill(ui::Path::roundedRect(bounds(), cornerRadius_), fill);
  else ctx.fill(bounds(), fill);
}

EditorSheetButton::EditorSheetButton(std::string title) : PlatformView(Rect{}), title_(std::move(title)) {}

// Clears the font and colour left by setAttributedTitle, so whichever of the two setters runs last
// decides the look.
void EditorSheetButton::setTitle(std::string title) {
  title_ = std::move(title);
  titleFont_.reset();
  titleColor_.reset();
  setNeedsDisplay();
}

void EditorSheetButton::setAttributedTitle(std::string title, ui::Font font, ui::Color color) {
  title_ = std::move(title);
  titleFont_ = std::move(font);
  titleColor_ = std::move(color);
  setNeedsDisplay();
}

void EditorSheetButton::setKeyEquivalent(std::string key) {
  keyEquivalent_ = std::move(key);
  setNeedsDisplay();
}

void EditorSheetButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

bool EditorSheetButton::performKeyEquivalent(const ui::KeyEvent& e) {
  // Yielding is asked first, so a yielded key is reported as not handled. The first test covers an
  // empty function, which would throw if called.
  if (yieldsKeyEquivalent && yieldsKeyEquivalent()) return false;
  // An empty equivalent has to stop here, or an event with empty characters would compare equal to
  // it.
  if (keyEquivalent_.empty() || isHidden() || !enabled_ || !e.isDown) return false;
  if (e.charactersIgnoringModifiers != keyEquivalent_ && e.characters != keyEquivalent_) return false;
  performClick();
  return true;
}

void EditorSheetButton::performClick() {
  if (!enabled_ || isHidden()) return;
  // The action may close the window and drop this button: run a copy.
  auto run = action;
  if (run) run();
}

bool EditorSheetButton::accessibilityPerformPress() {
  if (!enabled_) return false;
  performClick();
  return true;
}

Size EditorSheetButton::intrinsicContentSize() const {
  const ui::Font font = titleFont_ ? *titleFont_ : ui::Font::system(13);
  // Measured in the font that draw uses; a title 41.3 points wide gives ceil(69.3) = 70.
  const double w = ui::pangoTextEngine().width(title_, font);
  // A large push button: 28 points high, 14 points of bezel each side.
  return {std::ceil(w + 28), 28};
}

void EditorSheetButton::draw(ui::GraphicsContext& ctx, const Rect&) {
  const ui::Appearance a = ctx.appearance();
  // Insetting by half a point keeps the hairline border, which reaches 0.25 points either side of
  // its path, within the bounds.
  const Rect r = bounds().insetBy(0.5, 0.5);
  const bool isDefault = keyEquivalent_ == "\r";
  const double alpha = enabled_ ? 1.0 : 0.45;
  // Return takes precedence over a title colour: accent fill and white text. Otherwise a coloured
  // title gets no bezel at all, and a plain one gets the control fill and hairline.
  if (isDefault) {
    ctx.fill(ui::Path::roundedRect(r, 6), ui::Color::accent().resolve(a).withAlpha(alpha));
  } else if (!titleColor_) {
    ctx.fill(ui::Path::roundedRect(r, 6), ui::Color::system(ui::SystemColor::control).resolve(a));
    ctx.stroke(ui::Path::roundedRect(r, 6), ui::RGBA{0, 0, 0, 0.18}, ui::StrokeStyle(0.5));
  }
  if (pressed_) ctx.fill(ui::Path::roundedRect(r, 6), ui::RGBA{0, 0, 0, 0.12});
  ui::TextAttributes attrs;
  attrs.font = titleFont_ ? *titleFont_ : ui::Font::system(13);
  attrs.lineLimit = 1;
  ui::TextEngine& engine = ui::pangoTextEngine();
  // A button 100 points wide leaves 99 - 8 = 91 for the title; the floor of 0 keeps a very narrow
  // one from asking for a negative width.
  const ui::TextLayout layout = engine.layout(title_, attrs, std::max(0.0, r.width() - 8), std::nullopt);
  ui::RGBA colour = isDefault ? ui::RGBA{1, 1, 1, 1}
                              : (titleColor_ ? titleColor_->resolve(a) : ui::Color::primary().resolve(a));
  // Multiplied, not replaced, so a translucent title colour keeps its share: 0.5 when disabled
  // becomes 0.225.
  colour = colour.withAlpha(colour.alpha * alpha);
  engine.draw(ctx, layout, title_, attrs,
              {(bounds().width() - layout.size.width) / 2, (bounds().height() - layout.size.height) / 2}, colour);
}

void EditorSheetButton::mouseDown(const ui::MouseEvent&) {
  if (!enabled_) return;
  pressed_ = true;
  setNeedsDisplay();
}

// Acts only on a release that follows a press here, and only if it lands inside the bounds;
// dragging out cancels. The click comes last because the action may drop this button.
void EditorSheetButton::mouseUp(const ui::MouseEvent& e) {
  if (!pressed_) return;
  pressed_ = false;
  setNeedsDisplay();
  const platform::Point p = convertFromWindow(e.location);
  if (bounds().contains(p)) performClick();
}

}  // namespace quillmere
