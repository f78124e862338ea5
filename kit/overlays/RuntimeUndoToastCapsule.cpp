/*
 * Draws the undo toast: a ring that empties with the countdown, the title, and an Undo button. A
 * timeline redraws the row while the countdown runs and reads the time left afresh on each pass,
 * so the view keeps no time of its own. In the other direction, hover and VoiceOver focus set
 * flags on the countdown and then ask it to pause or resume. Pressing Undo calls the handler the
 * view was given; the countdown is not touched here.
 */
#include "kit/overlays/RuntimeUndoToastCapsule.h"

#include <numbers>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/ui/ToastCapsule.h"
#include "platform/ui/Views.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

// Draws the fraction left as an arc over a faint full circle. The quarter turn back moves the
// start of the arc to the top, and the mirroring then makes it run anticlockwise, so 0.25 covers
// the top left quarter. Mirroring before turning would start the arc at the bottom.
ui::View UndoCountdownRing::body(ui::BodyContext&) const {
  constexpr double kLine = 2.75;
  const ui::Color accent = ui::Color::accent();
  const ui::Shape circle = ui::Shape::circle();
  const ui::View track = ui::Stroke(circle, accent.opacity(0.25), ui::StrokeStyle(kLine));
  const ui::View arc = ui::Stroke(circle.trim(0, fraction), accent, ui::StrokeStyle(kLine, ui::LineCap::round))
                           .rotationEffect(ui::Angle::fromRadians(-std::numbers::pi / 2))
                           .scaleEffect(-1, 1);
  // A stroke lies half outside its path, so the padding of half a line keeps it within the frame:
  // the circle is 21.25 wide, and 21.25 plus 2.75 makes 24.
  return ui::ZStack({track, arc}).padding(kLine / 2).frame(24.0, 24.0);
}

// Rounds up, so 0.2 seconds left still reads as 1 and zero is spoken only when the time is up.
std::string undoSecondsLeftText(double remaining) {
  return localizedFormat("toast.undo.remaining", "%lld seconds left",
                         "Undo toast accessibility value: whole seconds before the Undo button goes away",
                         {platform::LocalizedArgument(static_cast<std::int64_t>(RuntimeUndoCountdown::secondsLeft(remaining)))});
}

namespace {

// The label is wrapped in a view of its own because the hover flag needs view state to live in.
// Hovering darkens the capsule, while pressing fades the whole button.
struct UndoButtonBody {
  ui::ButtonStyleConfiguration configuration;
  ui::View body(ui::BodyContext& ctx) const {
    auto hovered = ctx.state(false);
    const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
    const auto& control = DesignTokens::Typography::control;
    return configuration.label.font(control.font())
        .fontWeight(ui::FontWeight::medium)
        .foregroundStyle(DesignTokens::Color::onAccent())
        .lineLimit(1)
        .fixedSize()
        .padding(ui::Edges::horizontal, 16)
        .frame(std::nullopt, 28.0)
        .background(ui::ShapeStyle(ui::Color::accent()), capsule)
        .overlay(ui::ShapeStyle(ui::Color::black().opacity(hovered.get() ? 0.1 : 0)), capsule)
        .contentShape(capsule)
        .opacity(configuration.isPressed ? 0.75 : 1)
        .onHover([hovered](bool h) { hovered.set(h); })
        .animation(ui::Animation::easeOut(0.15), configuration.isPressed)
        .animation(ui::Animation::easeOut(0.15), hovered.get());
  }
};

}  // namespace

std::shared_ptr<const ui::ButtonStyle> runtimeToastUndoButtonStyle() {
  // Built on the first call and shared by later ones, so redrawing the toast many times a second
  // does not make a new style each time.
  static const auto style =
      ui::makeButtonStyle([](const ui::ButtonStyleConfiguration& c) { return ui::View(UndoButtonBody{c}); });
  return style;
}

ui::View RuntimeUndoToastCapsuleContent::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const auto countdownRef = countdown;
  // False for a missing, paused or finished countdown, and the timeline then stands still.
  const bool running = countdown && countdown->phase().kind == RuntimeUndoCountdown::Phase::Kind::running;
  const double width = sessionWidth;
  const std::string text = title;
  const auto undoAction = onUndo;
  // Up to 60 redraws a second for a smooth ring; 10 are enough under reduce motion, where the ring
  // moves only in whole seconds.
  const auto schedule = ui::TimelineSchedule::animation(reduceMotion ? platform::seconds(0.1) : platform::seconds(1.0 / 60),
                                                        !running);
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  // VoiceOver's cursor on the title or the Undo button holds the countdown, as the pointer does.
  const auto focusChanged = [countdownRef](bool focused) {
    if (!countdownRef) return;
    countdownRef->accessibilityFocusInside = focused;
    countdownRef->updatePauseState();
  };
  return ui::TimelineView(schedule,
                          [countdownRef, reduceMotion, width, text, undoAction, focusChanged](const ui::TimelineContext&) {
                            // One reading serves both the ring and the spoken value, so they agree
                            // within a redraw. Without a countdown both show zero.
                            const double remaining = countdownRef ? countdownRef->remaining() : 0;
                            const double duration = countdownRef ? countdownRef->duration() : 0;
                            const double fraction = RuntimeUndoCountdown::ringFraction(remaining, duration, reduceMotion);
                            return ToastCapsuleLayout::make(
                                width, ToastCapsuleLayout::Trailing::action,
                                {ui::View(UndoCountdownRing{fraction}).accessibilityHidden(),
                                 ui::View(ToastTextBlock{text, std::nullopt, 0, true, false})
                                     .accessibilityElement(ui::AccessibilityChildBehavior::combine)
                                     .accessibilityValue(undoSecondsLeftText(remaining))
                                     .accessibilityIdentifier("runtimeToast.undo.title")
                                     .onAccessibilityFocusChange(focusChanged),
                                 ui::Button(ui::Text(localizedString("toast.undo", "Undo",
                                                                     "Undo toast button: restore what was just deleted")),
                                            [undoAction] {
                                              if (undoAction) undoAction();
                                            })
                                     .buttonStyle(runtimeToastUndoButtonStyle())
                                     .fixedSize()
                                     .accessibilityIdentifier("runtimeToast.undo.button")
                                     .onAccessibilityFocusChange(focusChanged)});
                          })
      .contentShape(capsule)
      .onHover([countdownRef](bool inside) {
        if (!countdownRef) return;
        // The flag has to be set before the call that reads it. It is separate from the focus
        // flag, so moving the pointer away does not resume the countdown while VoiceOver focus is
        // still inside.
        countdownRef->pointerInside = inside;
        countdownRef->updatePauseState();
      })
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("runtimeToast.undo");
}

}  // namespace quillmere
