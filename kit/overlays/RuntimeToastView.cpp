/*
 * Builds the view trees for toasts from plain value structs. RuntimeToastView wraps either an
 * ordinary capsule or an undo capsule in the shared chrome and shadow, and uses the presentation
 * id as the identity that drives transitions. WorkspaceApplyResultContent reuses the ordinary
 * capsule outside the toast window and leaves the click to its owner's callback. Appearance and
 * reduced motion are read from the environment while a body is built.
 */
#include "kit/overlays/RuntimeToastView.h"

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/overlays/RuntimeUndoToastCapsule.h"
#include "kit/ui/CapsuleStateStack.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/ToastCapsule.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

InlineToastMessage::Kind RuntimeToastCapsuleContent::iconKind(RuntimeToastContent::Kind kind) {
  switch (kind) {
    case RuntimeToastContent::Kind::info: return InlineToastMessage::Kind::info;
    case RuntimeToastContent::Kind::partial: return InlineToastMessage::Kind::warning;
    case RuntimeToastContent::Kind::failed: return InlineToastMessage::Kind::failure;
    case RuntimeToastContent::Kind::done: return InlineToastMessage::Kind::success;
  }
  // Reached only by a value outside the enumerators; such a toast looks like an info toast, here
  // and in tint().
  return InlineToastMessage::Kind::info;
}

// Info follows the accent colour, while the other three kinds take their tints from the appearance
// settings.
ui::Color RuntimeToastCapsuleContent::tint(RuntimeToastContent::Kind kind, const AppearanceSettings& appearance) {
  switch (kind) {
    case RuntimeToastContent::Kind::info: return ui::Color::accent();
    case RuntimeToastContent::Kind::partial: return appearance.toast.partialTint.color();
    case RuntimeToastContent::Kind::failed: return appearance.toast.failedTint.color();
    case RuntimeToastContent::Kind::done: return appearance.toast.doneTint.color();
  }
  return ui::Color::accent();
}

ui::View RuntimeToastCapsuleContent::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
  // The icon's frame fixes the width alone; the empty second argument leaves the height to the
  // content.
  std::vector<ui::View> children{
      ui::View(StatusIcon(iconKind(content.kind), DesignTokens::ControlHeight::compact, tint(content.kind, appearance)))
          .frame(DesignTokens::ControlHeight::compact, std::nullopt),
      ui::View(ToastTextBlock{content.primaryMessage, content.secondaryMessage, 0, true, false}),
  };
  // The chevron is drawn whenever there is a hint, whether or not the content has an open target.
  // The hint text itself is not drawn in the capsule: it serves as the help text and the
  // accessibility hint.
  if (content.actionHint) {
    children.push_back(ui::Image::system("chevron.right", ui::ImageOptions(false, DesignTokens::Control::symbolSize))
                           .font(ui::Font::system(DesignTokens::Control::symbolSize, ui::FontWeight::semibold))
                           .foregroundStyle(ui::Color::secondary())
                           .frame(DesignTokens::Control::symbolSize, std::nullopt)
                           .help(*content.actionHint)
                           .accessibilityHint(*content.actionHint));
  }
  return ToastCapsuleLayout::make(sessionWidth, ToastCapsuleLayout::Trailing::glyph, std::move(children));
}

ui::View RuntimeToastView::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // Each presentation has a new id, so two toasts with identical text still get different keys,
  // and the second cross-fades in instead of silently taking over the first.
  const std::string key = presentationID.lowercaseText();
  // The undo capsule receives the primary message alone; a secondary message or hint in the
  // content would not appear there.
  ui::View child = undo ? ui::View(RuntimeUndoToastCapsuleContent{content.primaryMessage, undo->countdown, sessionWidth,
                                                                  undo->perform})
                        : ui::View(RuntimeToastCapsuleContent{content, sessionWidth});
  // Appearing and disappearing use separate fade timings, hence the asymmetric transition.
  child = capsuleState(child, key,
                       ui::Transition::asymmetric(ui::Transition::opacity().animation(DesignTokens::Animation::panelIn()),
                                                  ui::Transition::opacity().animation(DesignTokens::Animation::panelOut())));
  // The same key goes to the state, the stack and the animation below. They must agree, since a
  // change of key is what marks the old capsule as leaving and the new one as arriving.
  ui::View stack = toastChrome(CapsuleStateStack::make(key, {child}));
  // Centred in the room it is offered inside the spring, so that its place moves with its size: a toast
  // that widens grows about the middle of the window instead of from where the narrower one started.
  return runtimeSurfaceShadow(stack, appearance)
      .fixedSize()
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity))
      .animation(DesignTokens::Animation::smoothSpring(reduceMotion), key);
}

ui::View WorkspaceApplyResultContent::body(ui::BodyContext&) const {
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  // There is no earlier capsule to match here, so the minimum toast width takes the place of a
  // session width.
  ui::View capsuleView = RuntimeToastCapsuleContent{content, DesignTokens::Toast::minimumWidth};
  ui::View inner;
  if (content.openTarget) {
    // The callback is copied into the button's closure, which therefore does not point back into
    // this view value. The open target only decides that there is a button; performing it is up to
    // onActivate, and an empty callback makes the press do nothing.
    const auto activate = onActivate;
    inner = ui::Button(capsuleView.contentShape(capsule), [activate] {
              if (activate) activate();
            })
                .buttonStyle(ui::plainButtonStyle())
                .accessibilityLabel(content.accessibilityLabel())
                .accessibilityHint(content.actionHint.value_or(""))
                .accessibilityIdentifier("runtime-toast.action");
  } else {
    // Without a target, icon and text are merged so that VoiceOver reads them as one element.
    inner = capsuleView.accessibilityElement(ui::AccessibilityChildBehavior::combine);
  }
  // The outer container carries its own identifier and keeps the inner element separate, so the
  // button's identifier stays reachable.
  return ui::ZStack({inner})
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("workspace.progress.result");
}

}  // namespace quillmere
