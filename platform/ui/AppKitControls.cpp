/*
 * Draws three controls and handles their input: a text field, a segmented control and a progress
 * indicator. The field's text lives in `text_` while idle and in `editor_` while editing; gaining
 * focus copies it in and losing focus copies it back. Clicks and drawing must agree on geometry,
 * so the field repeats one scroll formula in both and the segmented control shares segmentRect().
 * Setters change state and ask for a redraw, while callbacks run from user input or the end of
 * editing.
 */
#include "platform/ui/AppKitControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

namespace {
TextAttributes attrs(const Font& f) {
  TextAttributes a;
  a.font = f;
  a.lineLimit = 1;
  return a;
}
}  // namespace

// ---- Text field --------------------------------------------------------------------------------------

TextFieldView::TextFieldView(std::string text, Rect frame) : PlatformView(frame), text_(std::move(text)) {}

// While editing this is the live text, including what has not yet been stored in `text_`.
const std::string& TextFieldView::stringValue() const { return editing_ ? editor_.string() : text_; }

void TextFieldView::setStringValue(std::string text) {
  text_ = std::move(text);
  // Without this, the end of editing would overwrite the new text with the editor's old one.
  // `onTextChange` is not called for text set by the program.
  if (editing_) editor_.setString(text_);
  setNeedsDisplay();
}

Size TextFieldView::intrinsicContentSize() const {
  // The width of -1 means no natural width, as in AppKit. A line height of 15.4 gives ceil(21.4) =
  // 22 points.
  const FontMetrics m = pangoTextEngine().metrics(font_);
  return {-1, std::ceil(m.lineHeight + 6)};
}

// Refuses focus when the field is not editable. Otherwise it loads the stored text and selects all
// of it, so that typing replaces it.
bool TextFieldView::becomeFirstResponder() {
  if (!editable_) return false;
  editing_ = true;
  editor_.setString(text_);
  editor_.selectAll();
  setNeedsDisplay();
  return true;
}

bool TextFieldView::resignFirstResponder() {
  if (!editing_) return true;
  // Stored before `editing_` is cleared, because stringValue() switches to `text_` at that point.
  // `onEndEditing` runs last and therefore sees the final text.
  text_ = editor_.string();
  editing_ = false;
  setNeedsDisplay();
  if (onEndEditing) onEndEditing();
  return true;
}

void TextFieldView::mouseDown(const MouseEvent& e) {
  // Skipped when the field already has focus, so a click during editing does not restart it and
  // select everything again.
  if (Window* w = window(); w && w->firstResponder() != this) w->makeFirstResponder(this);
  if (!editing_) return;
  // Becoming first responder selected the whole text; the click puts the insertion point where it landed,
  // on the line as it is drawn (scrolled so that the caret shows).
  TextEngine& engine = pangoTextEngine();
  const std::string& shown = stringValue();
  const TextRange sel = editor_.selectedRange();
  const double caret = engine.width(shown.substr(0, editor_.byteOffset(sel.location + sel.length)), font_);
  // Must stay the same as in draw(), or clicks land beside the glyphs. In a field 100 wide with
  // the caret 120 into the text, the scroll is 120 - 86 = 34: the text starts at 6 - 34 = -28 and
  // the caret shows at 92.
  const double scrollX = std::max(0.0, caret - (bounds().width() - 14));
  const double x = convertFromWindow(e.location).x;
  // Gives the drawn x of each insertion index. Indices go through byteOffset() because substr()
  // counts bytes, and a multibyte character must not be split.
  editor_.placeInsertionPointNearest(x, [&](std::size_t i) { return 6 - scrollX + engine.width(shown.substr(0, editor_.byteOffset(i)), font_); });
  setNeedsDisplay();
}

void TextFieldView::keyDown(const KeyEvent& e) {
  if (!editing_) return PlatformView::keyDown(e);
  // Kept for comparison, so that a key which leaves the text as it was does not report a change.
  const std::string before = editor_.string();
  const auto cmd = editor_.handleKey(e);
  auto command = [&](const char* selector) {
    if (doCommand && doCommand(selector)) return true;
    return false;
  };
  switch (cmd) {
    case FieldEditor::Command::edited:
      if (editor_.string() != before && onTextChange) onTextChange(editor_.string());
      break;
    case FieldEditor::Command::insertNewline:
      if (!command("insertNewline:")) {
        // Return ends editing as the field's action, keeping the text.
        if (Window* w = window()) w->makeFirstResponder(nullptr);
        else resignFirstResponder();
      }
      break;
    // Unlike Return, Escape and the two Tab commands have no default here: the result of
    // `doCommand` is ignored.
    case FieldEditor::Command::cancelOperation: command("cancelOperation:"); break;
    case FieldEditor::Command::insertTab: command("insertTab:"); break;
    case FieldEditor::Command::insertBacktab: command("insertBacktab:"); break;
    // A key the editor has no use for goes on to the base class, and nothing needs redrawing.
    case FieldEditor::Command::none: PlatformView::keyDown(e); return;
    case FieldEditor::Command::moved: break;
  }
  setNeedsDisplay();
}

void TextFieldView::draw(GraphicsContext& ctx, const Rect&) {
  const Appearance ap = ctx.appearance();
  const Rect r = bounds();
  if (bezeled_) {
    ctx.fill(Path::roundedRect(r, 5), Color::system(SystemColor::textBackground).resolve(ap));
    ctx.stroke(Path::roundedRect(r.insetBy(0.25, 0.25), 5), RGBA{0, 0, 0, 0.2}, StrokeStyle(0.5));
    // The focus ring lies 1.5 points outside the bezel, so its radius grows by the same amount, 5
    // + 1.5, to stay concentric.
    if (editing_) ctx.stroke(Path::roundedRect(r.insetBy(-1.5, -1.5), 6.5), Color::system(SystemColor::keyboardFocusIndicator).resolve(ap), StrokeStyle(3));
  }
  TextEngine& engine = pangoTextEngine();
  const std::string& shown = stringValue();
  const bool placeholder = shown.empty();
  const std::string& t = placeholder ? placeholder_ : shown;
  TextAttributes a = attrs(font_);
  a.truncation = truncation_;
  // While editing, the line has no width limit, since truncated text could not be scrolled to the
  // caret. Otherwise it is cut to the width less 6 points on each side.
  const TextLayout l = engine.layout(t, a, editing_ ? std::nullopt : std::optional<double>(std::max(0.0, r.width() - 12)), std::nullopt);
  const double y = (r.height() - l.size.height) / 2;
  ctx.saveGState();
  ctx.clipToRect(r.insetBy(2, 1));
  // While editing, long text scrolls so that the caret shows.
  double scrollX = 0;
  if (editing_ && !placeholder) {
    const double caret = engine.width(shown.substr(0, editor_.byteOffset(editor_.selectedRange().location + editor_.selectedRange().length)), font_);
    scrollX = std::max(0.0, caret - (r.width() - 14));
  }
  // Filled before the text is drawn, so the glyphs stay on top of the highlight.
  if (editing_ && editor_.selectedRange().length > 0 && !placeholder) {
    const double x0 = engine.width(shown.substr(0, editor_.byteOffset(editor_.selectedRange().location)), font_);
    const double x1 = engine.width(shown.substr(0, editor_.byteOffset(editor_.selectedRange().location + editor_.selectedRange().length)), font_);
    ctx.fill(Rect{6 + x0 - scrollX, y, x1 - x0, l.size.height}, Color::system(SystemColor::selectedTextBackground).resolve(ap));
  }
  engine.draw(ctx, l, t, a, {6 - scrollX, y},
              placeholder ? Color::system(SystemColor::placeholderText).resolve(ap) : Color::system(SystemColor::text).resolve(ap));
  // The caret shows only when nothing is selected. In an empty field it stands at the start of the
  // placeholder.
  if (editing_ && editor_.selectedRange().length == 0) {
    const double x = placeholder ? 0 : engine.width(shown.substr(0, editor_.byteOffset(editor_.selectedRange().location)), font_);
    ctx.fill(Rect{6 + x - scrollX, y, 1, l.size.height}, Color::system(SystemColor::text).resolve(ap));
  }
  ctx.restoreGState();
}

// ---- Segmented control -------------------------------------------------------------------------------

SegmentedControl::SegmentedControl(std::vector<Segment> segments, Rect frame)
    : PlatformView(frame), segments_(std::move(segments)) {}

// -1 clears the selection; other values out of range are ignored. `action` is not called, as it is
// for a click.
void SegmentedControl::setSelectedSegment(int index) {
  if (index < -1 || index >= segmentCount()) return;
  selected_ = index;
  setNeedsDisplay();
}

void SegmentedControl::setSegmentCount(int count) {
  segments_.resize(static_cast<std::size_t>(std::max(0, count)));
  // Shrinking to 2 segments while segment 3 is selected clears the selection, so `selected_`
  // remains a valid index or -1.
  if (selected_ >= segmentCount()) selected_ = -1;
  setNeedsDisplay();
}

void SegmentedControl::setLabel(std::string label, int i) {
  if (i < 0 || i >= segmentCount()) return;
  segments_[static_cast<std::size_t>(i)].label = std::move(label);
  setNeedsDisplay();
}

void SegmentedControl::setEnabled(int segment, bool enabled) {
  if (segment < 0 || segment >= segmentCount()) return;
  segments_[static_cast<std::size_t>(segment)].enabled = enabled;
  setNeedsDisplay();
}

Size SegmentedControl::intrinsicContentSize() const {
  double w = 2;
  for (const auto& s : segments_)
    w += std::ceil(std::max(pangoTextEngine().width(s.label, Font::body()), s.symbol.empty() ? 0.0 : 16.0) + 20) + 1;
  return {w, 22};
}

Size SegmentedControl::sizeThatFits(const ProposedSize& proposal) const {
  Size size = intrinsicContentSize();
  // Without a finite proposal the natural width stands. Otherwise low hugging lets the control
  // stretch to the proposal and low compression resistance lets it shrink; the height is
  // unaffected.
  if (proposal.width && std::isfinite(*proposal.width)) {
    if (hugging_ < 251 && *proposal.width > size.width) size.width = *proposal.width;
    if (compressionResistance_ < 750 && *proposal.width < size.width) size.width = std::max(0.0, *proposal.width);
  }
  return size;
}

Rect SegmentedControl::segmentRect(int i) const {
  const int n = segmentCount();
  if (n == 0) return {};
  // All segments are equally wide, whatever their labels. A width of 302 with three segments gives
  // 100 each, starting at 1, 101 and 201. The check above avoids dividing by zero.
  const double w = (frame().width() - 2) / n;
  return Rect{1 + w * i, 1, w, frame().height() - 2};
}

// Returns -1 for a point on the outer one-point margin.
int SegmentedControl::segmentAt(Point local) const {
  for (int i = 0; i < segmentCount(); ++i)
    if (segmentRect(i).contains(local)) return i;
  return -1;
}

void SegmentedControl::mouseDown(const MouseEvent& e) {
  const int i = segmentAt(convertFromWindow(e.location));
  if (i < 0 || !segments_[static_cast<std::size_t>(i)].enabled) return;
  // Set before `action` runs, so the handler reads the new selection. Clicking the segment that is
  // already selected calls `action` again.
  selected_ = i;
  setNeedsDisplay();
  if (action) action(i);
}

std::string SegmentedControl::accessibilityValue() const {
  return selected_ >= 0 ? segments_[static_cast<std::size_t>(selected_)].label : std::string();
}

void SegmentedControl::draw(GraphicsContext& ctx, const Rect&) {
  const Appearance ap = ctx.appearance();
  const Rect r = bounds();
  ctx.fill(Path::roundedRect(r, 6), Color::dynamic(Color::gray(0, 0.06), Color::gray(1, 0.1)).resolve(ap));
  TextEngine& engine = pangoTextEngine();
  for (int i = 0; i < segmentCount(); ++i) {
    const Segment& s = segments_[static_cast<std::size_t>(i)];
    const Rect sr = segmentRect(i);
    if (i == selected_) {
      // Saving and restoring the state confines the shadow to the selected segment's plate.
      ctx.saveGState();
      ctx.setShadow({0, 0.5}, 1, RGBA{0, 0, 0, 0.2});
      ctx.fill(Path::roundedRect(sr, 5), (bezel_ ? *bezel_ : Color::system(SystemColor::control)).resolve(ap));
      ctx.restoreGState();
    } else if (i > 0 && i - 1 != selected_) {
      // A divider stands only between two unselected segments. With segment 1 of four selected,
      // just the one between 2 and 3 is drawn.
      ctx.fill(Rect{sr.minX() - 0.5, sr.minY() + 4, 1, sr.height() - 8}, Color::separator().resolve(ap));
    }
    RGBA color = Color::primary().resolve(ap);
    if (!s.enabled) color.alpha *= 0.4;
    if (!s.symbol.empty()) {
      const double size = 14;
      ImageSource src;
      src.kind = ImageSource::Kind::symbol;
      src.name = s.symbol;
      Image::drawSource(ctx, src, Rect{sr.midX() - size / 2, sr.midY() - size / 2, size, size}, color);
      // A symbol takes the place of the label, which still serves as the accessibility value.
      continue;
    }
    const TextAttributes a = attrs(Font::body());
    const TextLayout l = engine.layout(s.label, a, sr.width() - 8, std::nullopt);
    engine.draw(ctx, l, s.label, a, {sr.midX() - l.size.width / 2, sr.midY() - l.size.height / 2}, color);
  }
}

// ---- Progress indicator ------------------------------------------------------------------------------

ProgressIndicator::ProgressIndicator(Style style, Rect frame) : PlatformView(frame), style_(style) {}

Size ProgressIndicator::intrinsicContentSize() const {
  // The bar leaves its width to the layout; the spinner has a fixed square size.
  return style_ == Style::bar ? Size{-1, 6} : Size{16, 16};
}

std::string ProgressIndicator::accessibilityValue() const {
  if (indeterminate_) return {};
  char buf[16];
  const double span = max_ - min_;
  // A value of 3 in 0...8 reads "38%", from 37.5 rounded. An empty or reversed range reads "0%"
  // instead of dividing by zero.
  std::snprintf(buf, sizeof buf, "%d%%", span > 0 ? static_cast<int>(std::round((value_ - min_) / span * 100)) : 0);
  return buf;
}

void ProgressIndicator::draw(GraphicsContext& ctx, const Rect&) {
  const Appearance ap = ctx.appearance();
  const Rect r = bounds();
  if (style_ == Style::bar) {
    ctx.fill(Path::roundedRect(r, r.height() / 2), Color::dynamic(Color::gray(0, 0.1), Color::gray(1, 0.15)).resolve(ap));
    const double span = max_ - min_;
    const double f = indeterminate_ ? 0.3 : (span > 0 ? std::clamp((value_ - min_) / span, 0.0, 1.0) : 0);
    // The indeterminate piece covers 30 % of the width and travels the other 70 %: in a bar 200
    // wide, 60 points move from x 0 to 140 as `phase_` goes from 0 to 1.
    const double x = indeterminate_ ? (r.width() * 0.7) * phase_ : 0;
    if (f > 0) ctx.fill(Path::roundedRect(Rect{x, 0, r.width() * f, r.height()}, r.height() / 2), Color::accent().resolve(ap));
    return;
  }
  const Point c = r.center();
  const double rad = std::min(r.width(), r.height()) / 2;
  for (int i = 0; i < 12; ++i) {
    // Spokes stand 30 degrees apart, and a `phase_` of 1 is one full turn.
    const double a = i * std::numbers::pi / 6 + phase_ * 2 * std::numbers::pi;
    Path spoke;
    spoke.move({c.x + std::cos(a) * rad * 0.45, c.y + std::sin(a) * rad * 0.45});
    spoke.addLine({c.x + std::cos(a) * rad * 0.9, c.y + std::sin(a) * rad * 0.9});
    // Opacity rises from 0.15 at the first spoke to about 0.79 at the last, so the fading tail
    // turns with the phase.
    ctx.stroke(spoke, Color::secondary().resolve(ap).withAlpha(0.15 + 0.7 * i / 12.0), StrokeStyle(rad * 0.16, LineCap::round));
  }
}

}  // namespace quillmere::platform::ui
