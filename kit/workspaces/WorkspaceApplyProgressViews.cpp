/*
 * Builds the capsule's view tree from the panel's state and sends the user's input back through
 * callbacks. The root derives a phase key and a detail text, then hands a state stack the one
 * child that belongs to the key. A new key swaps the child with a fade, while a change of either
 * value drives the size spring. The running and restored contents each assemble a leading column
 * and a text block, and leave their arrangement to workspaceRestoreCapsule().
 */
#include "kit/workspaces/WorkspaceApplyProgressViews.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/overlays/RuntimeToastView.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/CapsuleStateStack.h"
#include "kit/ui/StatusIcon.h"
#include "kit/ui/ToastCapsule.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces/WorkspaceRestoreCapsule.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using appshell::localized;

namespace {

// The header's default for leadingColumnWidth is a separate literal 24. The root passes this
// constant, but a caller relying on the default would not follow a change made here.
constexpr double kIconSize = 24;
// The trailing column's width for the Cancel button; the restored capsule passes 0 in its place
// because it has no button.
constexpr double kCancelColumn = 76;
constexpr double kLineSpacing = 2;

// Fades in with the panel's in-curve and out with its out-curve.
ui::Transition phaseTransition() {
  return ui::Transition::asymmetric(ui::Transition::opacity().animation(DesignTokens::Animation::panelIn()),
                                    ui::Transition::opacity().animation(DesignTokens::Animation::panelOut()));
}

// Wherever this is used, the enclosing stack is made with the same key as its child; keep the two
// equal when adding a state.
ui::View keyed(ui::View view, const std::string& key) { return capsuleState(std::move(view), key, phaseTransition()); }

}  // namespace

// ---- Root ------------------------------------------------------------------------------------------------

std::string WorkspaceApplyProgressView::phaseKey(const WorkspaceApplyProgressPanelState& state) {
  // The order of these tests has to match detailText() and the branches in body(). Otherwise the
  // stack could be given a key that belongs to none of its children. With all three fields empty
  // the key is progressKey and the stack has no child.
  if (state.result()) return resultKey;
  if (state.restored()) return restoredKey;
  return progressKey;
}

// This text makes the spring run within one phase: when the step goes from "A" to "B" the key
// stays "progress", but the pair of key and detail differs, so the capsule's new size is animated.
std::string WorkspaceApplyProgressView::detailText(const WorkspaceApplyProgressPanelState& state) {
  if (const auto& result = state.result()) return result->accessibilityLabel();
  if (const auto& restored = state.restored()) return restored->subtitle;
  if (const auto& progress = state.progress()) return progress->capsuleStepText();
  return {};
}

ui::View WorkspaceApplyProgressView::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // The helpers below dereference the state, so a view without one ends here.
  if (!state) return ui::EmptyView();
  const std::string key = phaseKey(*state);
  const std::string detail = detailText(*state);
  std::vector<ui::View> children;
  if (const auto& result = state->result()) {
    children.push_back(keyed(WorkspaceApplyResultContent{*result, onActivateResult}, resultKey));
  } else if (const auto& restored = state->restored()) {
    children.push_back(keyed(WorkspaceRestoredContent{*restored, std::nullopt}, restoredKey));
  } else if (const auto& progress = state->progress()) {
    children.push_back(keyed(WorkspaceApplyProgressContent{progress, kIconSize, std::nullopt, onCancel}, progressKey));
  }
  // The callbacks are copied into the closures, which then don't depend on this view value staying
  // alive.
  const auto hover = onResultHover;
  const auto width = onCapsuleWidth;
  // The capsule is centred in the room it is offered inside the spring, so that its place moves with its
  // size: its edges stay an equal way off the middle while it grows or shrinks.
  return workspaceRestoreSurface(CapsuleStateStack::make(key, std::move(children)))
      .onHover([hover](bool inside) {
        if (hover) hover(inside);
      })
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("workspace.progress.panel")
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity))
      .animation(DesignTokens::Animation::smoothSpring(reduceMotion), std::vector<std::string>{key, detail})
      .onPreferenceChange(kWorkspaceRestoreCapsuleWidthKey,
                          std::function<void(const double&)>([width](const double& w) {
                            // In the panel this arrives at capsuleWidthChanged(), which resizes
                            // the window's capsule to match what was laid out.
                            if (width) width(w);
                          }));
}

// ---- Running restore --------------------------------------------------------------------------------------

ui::View WorkspaceApplyProgressContent::body(ui::BodyContext&) const {
  if (!progress) return ui::EmptyView();
  const std::optional<WorkspaceApplyProgress::Application> current = progress->currentApplication();
  const std::string step = progress->capsuleStepText();
  // Between applications there is no bundle identifier: the icon view then draws a clear square,
  // and its identity becomes the empty string, so the fade also runs to and from that blank.
  const std::optional<std::string> bundleID = current ? std::optional<std::string>(current->bundleID) : std::nullopt;

  // A change of application cross-fades the icons: the identity is outermost, so both are laid out.
  ui::View icon = ui::View(WorkspaceRestoreApplicationIcon{bundleID})
                      .transition(phaseTransition())
                      .id(ui::makeIdentity(bundleID.value_or("")));
  // Equal minimum and maximum widths fix the column, so the text does not shift when the icon
  // changes or is blank.
  ui::View leading = ui::VStack({icon}, ui::HorizontalAlignment::center())
                         .frame(ui::FlexibleFrame().minWidth(leadingColumnWidth).maxWidth(leadingColumnWidth).alignment(ui::Alignment::leading()));

  // Title and step are each held to one line and cut at the end, so a long workspace name cannot
  // make the capsule taller.
  ui::View title = typeStyle(ui::Text(progress->title()), DesignTokens::Typography::toastTitle, false, true)
                       .lineLimit(1)
                       .truncationMode(ui::TruncationMode::tail)
                       .accessibilityIdentifier("workspace.progress.title");
  ui::View stepLine = typeStyle(ui::Text(step), DesignTokens::Typography::callout, false, true)
                          .lineLimit(1)
                          .truncationMode(ui::TruncationMode::tail)
                          .accessibilityIdentifier("workspace.progress.step");
  // The step text serves as its own key. Going from "A" to "B" replaces the line with a
  // cross-fade, while a rebuild with the same text keeps the line in place.
  ui::View text = ui::VStack({title, CapsuleStateStack::make(step, {keyed(stepLine, step)})},
                             ui::HorizontalAlignment::center(), kLineSpacing)
                      .multilineTextAlignment(ui::TextAlignment::center);

  const std::shared_ptr<WorkspaceApplyProgress> run = progress;
  const auto cancel = onCancel;
  // Disabled through the run's isCancelled, because the capsule can stay up after a cancellation
  // and should not take a second click meanwhile.
  ui::View button = ui::Button(ui::Text(localized("workspace.progress.cancel", "Cancel",
                                                  "Progress panel button: stop the running workspace restore")),
                               [cancel] {
                                 if (cancel) cancel();
                               })
                        .buttonStyle(WorkspaceRestoreActionButtonStyle::make(WorkspaceRestoreActionButtonStyle::Role::negative))
                        .fixedSize()
                        .help(localized("workspace.progress.cancel.help", "Stop restoring (Esc)\nWindows already moved stay",
                                        "Progress panel Cancel tooltip"))
                        .accessibilityIdentifier("workspace.progress.cancel")
                        .disabled(progress->isCancelled.get());
  return workspaceRestoreCapsule(WorkspaceRestoreCapsuleGeometry{leadingColumnWidth, kCancelColumn}, available,
                                 std::move(leading), std::move(text), std::move(button));
}

// ---- Restored --------------------------------------------------------------------------------------------------

ui::View WorkspaceRestoredContent::body(ui::BodyContext&) const {
  // Hidden from accessibility because the capsule is combined into one element below, where the
  // title and subtitle carry the message.
  ui::View check = ui::View(StatusIcon(InlineToastMessage::Kind::success, kIconSize, DesignTokens::Color::applySuccess()))
                       .frame(ui::FlexibleFrame().minWidth(kIconSize).maxWidth(kIconSize).alignment(ui::Alignment::leading()))
                       .accessibilityHidden();
  ui::View text = ui::View(ToastTextBlock{summary.title, summary.subtitle, kLineSpacing, false, true})
                      .multilineTextAlignment(ui::TextAlignment::center);
  // No trailing view is passed, which goes with the trailing column of 0.
  return workspaceRestoreCapsule(WorkspaceRestoreCapsuleGeometry{kIconSize, 0}, available, std::move(check), std::move(text))
      .accessibilityElement(ui::AccessibilityChildBehavior::combine)
      .accessibilityIdentifier("workspace.progress.restored");
}

// ---- Application icon ------------------------------------------------------------------------------------------

ui::View WorkspaceRestoreApplicationIcon::body(ui::BodyContext&) const {
  // The clear view stands in for a missing identifier or a cache miss. It gets the same 24 by 24
  // frame as a real icon, so the layout is equal in both cases.
  ui::View image = ui::ColorView(ui::Color::clear());
  // The cache answers after the first lookup, a miss included, until the settings window shows again.
  if (bundleID) {
    if (auto icon = AppMetadataCache::shared().icon(*bundleID)) image = *icon;
  }
  // The icon is decoration beside the step text, so assistive technology skips it.
  return image.frame(kIconSize, kIconSize).accessibilityHidden();
}

}  // namespace quillmere
