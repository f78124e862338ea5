// Text fields: a single-line field over a text binding, edited through the field editor, with its
// placeholder, focus ring, submit and accessibility.
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ui/Accessibility.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

class TextFieldImpl final : public ViewImpl {
 public:
  std::string title;
  Binding<std::string> text;
  TextFieldOptions options;
  const void* kind() const override { return &typeid(TextFieldImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "TextField"; }
  std::string plainText() const override { return title; }
};

class TextFieldNode final : public Node, public KeyTarget, public PressTarget {
 public:
  std::string debugName() const override { return "TextField(\"" + viewAs<TextFieldImpl>().title + "\")"; }
  bool acceptsFocus() const override { return isEnabled() && !isHidden(); }
  bool acceptsPress() const override { return isEnabled(); }
  void performPress(Point) override {
    if (host() && host()->focusedNode() != this) host()->focus(this);
  }
  // Taking the focus (Tab, a focus binding) selects the whole text; a click then puts the insertion
  // point where it landed.
  void focusChanged(bool focused) override {
    editing_ = focused;
    if (focused) {
      editor_.setString(withoutTracking([&] { return viewAs<TextFieldImpl>().text.get(); }));
      editor_.selectAll();
    }
    if (host()) host()->requestDisplay();
  }
  void clicked(Point local) override {
    if (!editing_) return;
    TextEngine& engine = textEngineOf(environment());
    const std::string shown = shownText();
    const Font font = attributes().font;
    const double x0 = inset() - scroll_;
    editor_.placeInsertionPointNearest(local.x, [&](std::size_t i) { return x0 + engine.offset(shown, font, shownByte(i)); });
    if (host()) host()->requestDisplay();
  }
  bool handleKey(const KeyEvent& e) override {
    if (!editing_) return false;
    const auto cmd = editor_.handleKey(e);
    switch (cmd) {
      case FieldEditor::Command::edited:
        viewAs<TextFieldImpl>().text.set(editor_.string());
        if (host()) host()->requestDisplay();
        return true;
      case FieldEditor::Command::moved:
        if (host()) host()->requestDisplay();
        return true;
      case FieldEditor::Command::insertNewline:
        for (Node* n = parent(); n; n = n->parent())
          if (auto* s = dynamic_cast<SubmitNode*>(n)) {
            if (s->params().action) s->params().action();
            return true;
          }
        return false;
      default: return false;
    }
  }
  void describeAccessibility(AXNodeInfo& info) override {
    info.role = "AXTextField";
    info.label = viewAs<TextFieldImpl>().title;
    info.value = withoutTracking([&] { return viewAs<TextFieldImpl>().text.get(); });
    info.enabled = isEnabled();
  }
  const FieldEditor& editor() const { return editor_; }
  bool isEditing() const { return editing_; }

 protected:
  void update(UpdatePass&) override {
    text_ = tracker_.track([&] { return viewAs<TextFieldImpl>().text.get(); }, [this] { markDirty(); });
    // A write from outside while editing replaces the editor's text.
    if (editing_ && text_ != editor_.string()) editor_.setString(text_);
    if (host()) host()->requestDisplay();
  }
  // One line; a field not being edited cuts its text as the environment's truncation mode says.
  TextAttributes attributes() const {
    TextAttributes a;
    a.font = environment().get(env::font).value_or(Font::body());
    a.lineLimit = 1;
    a.truncation = environment().get(env::truncationMode);
    return a;
  }
  // The byte in the shown text where the character at `index` begins (a secure field shows one dot a
  // character).
  std::size_t shownByte(std::size_t index) const {
    if (viewAs<TextFieldImpl>().options.secure) return index * std::string("\u2022").size();
    return editor_.byteOffset(index);
  }
  Size measure(const ProposedSize& p) override {
    TextEngine& engine = textEngineOf(environment());
    const FontMetrics m = engine.metrics(attributes().font);
    const double h = std::ceil(m.lineHeight + 6);
    if (p.width && std::isfinite(*p.width)) return {*p.width, h};
    // Only a proposal without a width asks for the text's own width (a layout of all of it).
    return {std::max(100.0, engine.width(text_.empty() ? viewAs<TextFieldImpl>().title : text_, attributes().font) + 2 * inset()), h};
  }
  std::string shownText() const {
    const std::string& t = editing_ ? editor_.string() : text_;
    if (!viewAs<TextFieldImpl>().options.secure) return t;
    std::string dots;
    for (unsigned char c : t)
      if ((c & 0xC0) != 0x80) dots += "\u2022";
    return dots;
  }
  void draw(GraphicsContext& ctx, Size size) override {
    const Appearance ap = appearanceOf(environment());
    const auto& impl = viewAs<TextFieldImpl>();
    const Rect r{0, 0, size.width, size.height};
    if (impl.options.bordered) {
      ctx.fill(Path::roundedRect(r, 5), Color::system(SystemColor::textBackground).resolve(ap));
      ctx.stroke(Path::roundedRect(r.insetBy(0.25, 0.25), 5), RGBA{0, 0, 0, 0.2}, StrokeStyle(0.5));
      if (editing_) ctx.stroke(Path::roundedRect(r.insetBy(-1.5, -1.5), 6.5), Color::system(SystemColor::keyboardFocusIndicator).resolve(ap), StrokeStyle(3));
    }
    TextEngine& engine = textEngineOf(environment());
    const TextAttributes a = attributes();
    const std::string shown = shownText();
    const bool placeholder = shown.empty();
    const std::string& t = placeholder ? (impl.options.prompt.empty() ? impl.title : impl.options.prompt) : shown;
    const double inset = this->inset();
    const double visible = std::max(0.0, size.width - 2 * inset);
    // Being edited, the field shows its whole line, scrolled so that the insertion point stays in view;
    // otherwise the text is cut to the width as its truncation mode says.
    const bool scrolls = editing_ && !placeholder;
    TextAttributes drawn = a;
    if (scrolls) drawn.truncation = TruncationMode::tail;
    const TextLayout l = engine.layout(t, drawn, scrolls ? std::nullopt : std::optional<double>(visible), std::nullopt);
    const double y = (size.height - l.size.height) / 2;
    const TextRange sel = editor_.selectedRange();
    double start = 0, end = 0;
    if (scrolls) {
      start = engine.offset(shown, a.font, shownByte(sel.location));
      end = sel.length > 0 ? engine.offset(shown, a.font, shownByte(sel.location + sel.length)) : start;
      const double caret = end;
      if (caret - scroll_ > visible - 1) scroll_ = caret - visible + 1;
      if (caret < scroll_) scroll_ = caret;
      scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, l.size.width + 1 - visible));
    } else {
      scroll_ = 0;
    }
    const double x0 = inset - scroll_;
    ctx.saveGState();
    ctx.clipToRect(r.insetBy(2, 1));
    if (scrolls && sel.length > 0)
      ctx.fill(Rect{x0 + start, y, end - start, l.size.height}, Color::system(SystemColor::selectedTextBackground).resolve(ap));
    engine.draw(ctx, l, t, drawn, {x0, y},
                placeholder ? Color::system(SystemColor::placeholderText).resolve(ap) : Color::system(SystemColor::text).resolve(ap));
    if (editing_ && sel.length == 0) ctx.fill(Rect{x0 + end, y, 1, l.size.height}, Color::system(SystemColor::text).resolve(ap));
    ctx.restoreGState();
  }
  bool hitsSelf(Point, Size) const override { return true; }

 private:
  // The text's inset from the field's edges: a bordered field keeps it inside its bezel; a plain field's
  // text starts at its edge, so the views around it place it.
  double inset() const { return viewAs<TextFieldImpl>().options.bordered ? 6 : 0; }
  std::string text_;
  FieldEditor editor_;
  bool editing_{false};
  double scroll_{0};  // how far the edited line is scrolled to the left
};

std::unique_ptr<Node> TextFieldImpl::makeNode() const { return std::make_unique<TextFieldNode>(); }

}  // namespace

View TextField(std::string title, Binding<std::string> text, TextFieldOptions options) {
  auto impl = std::make_shared<TextFieldImpl>();
  impl->title = std::move(title);
  impl->text = std::move(text);
  impl->options = std::move(options);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
