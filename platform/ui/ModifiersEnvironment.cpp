// The environment modifiers: a transform of the environment a subtree sees, and the modifiers made of
// one (styles, fonts, text settings, menu and control settings, the colour scheme, enabled).
#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace internal {

// Hands the child its environment and remembers the last result. If the params object is at the
// same address and the incoming environment is identical to the last one, the transform is skipped
// and lastOut_ is returned. A std::function cannot be compared, so the address of the params
// stands in for it.
EnvironmentValues EnvironmentNode::childEnvironment() {
  const void* p = &params();
  if (p == lastParams_ && environment().identical(lastIn_)) return lastOut_;
  EnvironmentValues out = environment();
  params().transform(out);
  // Equal values keep the old table, so that the subtree sees no change.
  if (out.equalTo(lastOut_)) out = lastOut_;
  // Stored even when the output came out equal, so that the next call with the same input can
  // return early.
  lastIn_ = environment();
  lastOut_ = out;
  lastParams_ = p;
  return out;
}

}  // namespace internal

// The modifiers below all pass their change through here. If this view is already an environment
// modifier, the new node wraps that modifier's content directly, so a run of them makes one node.
View View::transformEnvironmentAny(std::function<void(EnvironmentValues&)> transform) const {
  // Consecutive environment modifiers (a text's font, colour and line limit) are one node that applies
  // them from the outside in, as the chain of nodes did: only the inner of two saw what the outer set.
  if (const auto* inner = dynamic_cast<const Mod<EnvironmentNode>*>(&impl()))
    return modify<EnvironmentNode>(inner->content, {[outer = std::move(transform), then = inner->params.transform](EnvironmentValues& e) {
                                     // Order matters: in v.fontWeight(w).font(f) the outer font
                                     // sets f first, then the weight is put on f. In
                                     // v.font(f).fontWeight(w) the weight goes on the inherited
                                     // font, and f then replaces it.
                                     outer(e);
                                     then(e);
                                   }});
  return modify<EnvironmentNode>(*this, {std::move(transform)});
}
View View::foregroundStyle(ShapeStyle style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e.set(env::foregroundStyle, std::optional<ShapeStyle>(style)); });
}
View View::tint(Color color) const {
  return transformEnvironmentAny([color](EnvironmentValues& e) { e.set(env::tint, std::optional<Color>(color)); });
}
View View::font(Font font) const {
  return transformEnvironmentAny([font](EnvironmentValues& e) { e.set(env::font, std::optional<Font>(font)); });
}
// Reads the font left by the transforms further out, or the body font if none is set, and changes
// its weight, where font() replaces the whole value.
View View::fontWeight(FontWeight weight) const {
  return transformEnvironmentAny([weight](EnvironmentValues& e) {
    Font f = e.get(env::font).value_or(Font::body());
    e.set(env::font, std::optional<Font>(f.weight(weight)));
  });
}
View View::monospacedDigit() const {
  return transformEnvironmentAny([](EnvironmentValues& e) {
    Font f = e.get(env::font).value_or(Font::body());
    e.set(env::font, std::optional<Font>(f.monospacedDigit()));
  });
}
// An empty limit is stored like a number, so lineLimit(std::nullopt) further in replaces a limit
// set further out.
View View::lineLimit(std::optional<int> lines) const {
  return transformEnvironmentAny([lines](EnvironmentValues& e) { e.set(env::lineLimit, lines); });
}
View View::truncationMode(TruncationMode mode) const {
  return transformEnvironmentAny([mode](EnvironmentValues& e) { e.set(env::truncationMode, mode); });
}
View View::minimumScaleFactor(double factor) const {
  return transformEnvironmentAny([factor](EnvironmentValues& e) { e.set(env::minimumScaleFactor, factor); });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
  return transformEnvironmentAny(
      [alignment](EnvironmentValues& e) { e.set(env::multilineTextAlignment, alignment); });
}
namespace env {
const EnvironmentKey<double> tracking{"tracking", 0.0};
const EnvironmentKey<double> lineSpacing{"lineSpacing", 0.0};
}
View View::tracking(double points) const {
  // The env:: prefix is needed, since a bare tracking here would name this member function.
  return transformEnvironmentAny([points](EnvironmentValues& e) { e.set(env::tracking, points); });
}

View View::lineSpacing(double points) const {
  return transformEnvironmentAny([points](EnvironmentValues& e) { e.set(env::lineSpacing, points); });
}
View View::textSelection(bool enabled) const {
  return transformEnvironmentAny([enabled](EnvironmentValues& e) { e.set(env::textSelectionEnabled, enabled); });
}
View View::menuStyle(MenuStyle style, MenuOpening opening) const {
  return transformEnvironmentAny([style, opening](EnvironmentValues& e) {
    // Both keys are written on each use, so an inner menuStyle also replaces the opening chosen
    // further out.
    e.set(env::menuStyle, style).set(env::menuOpening, opening);
  });
}

View View::menuIndicatorHidden(bool hidden) const {
  return transformEnvironmentAny([hidden](EnvironmentValues& e) { e.set(env::menuIndicatorHidden, hidden); });
}

View View::labelsHidden() const {
  return transformEnvironmentAny([](EnvironmentValues& e) { e.set(env::labelsHidden, true); });
}
View View::controlSize(ControlSize size) const {
  return transformEnvironmentAny([size](EnvironmentValues& e) { e.set(env::controlSize, size); });
}
View View::preferredColorScheme(ColorScheme scheme) const {
  return transformEnvironmentAny([scheme](EnvironmentValues& e) { e.set(env::colorScheme, scheme); });
}
// The lambda holds its own shared_ptr, so the style lives at least as long as the transform. The
// other style modifiers below do the same.
View View::buttonStyle(std::shared_ptr<const ButtonStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e.set(env::buttonStyle, style); });
}
View View::toggleStyle(std::shared_ptr<const ToggleStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e.set(env::toggleStyle, style); });
}
View View::labeledContentStyle(std::shared_ptr<const LabeledContentStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e.set(env::labeledContentStyle, style); });
}
View View::formStyle(std::shared_ptr<const FormStyle> style) const {
  return transformEnvironmentAny([style](EnvironmentValues& e) { e.set(env::formStyle, style); });
}
// Can switch a subtree off but not on again: disabled(false) returns the view unchanged, so inside
// a disabled(true) it leaves isEnabled false.
View View::disabled(bool disabled) const {
  if (!disabled) return *this;
  return transformEnvironmentAny([](EnvironmentValues& e) { e.set(env::isEnabled, false); });
}

}  // namespace quillmere::platform::ui
