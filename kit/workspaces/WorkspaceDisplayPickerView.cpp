/*
 * Builds the picker's content afresh from the entries and the panel state. The static helpers
 * derive the texts, the icon list, the column width and the phase key; body lays out the offer
 * from them, puts at most one status layer after it in the stack, and hands that stack with the
 * phase key to CapsuleStateStack. The order of the status branches in body has to match phaseKey,
 * or the key would name a layer that is not in the stack. Presses and width changes leave through
 * callbacks copied into the closures. The state pointer is dereferenced unchecked, so it must be
 * set before body runs.
 */
#include "kit/workspaces/WorkspaceDisplayPickerView.h"

#include <algorithm>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/overlays/RuntimeToastView.h"
#include "kit/ui/CapsuleStateStack.h"
#include "kit/ui/IconButtonStyle.h"
#include "kit/workspaces/WorkspaceApplyProgressViews.h"
#include "kit/workspaces/WorkspaceRestoreCapsule.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::LocalizedArgument;

// Walks the entries in order and skips identifiers already taken, so entries with {a, b} and {b,
// c, d} give a, b, c. The linear search is cheap because the list never grows past three.
std::vector<std::string> WorkspaceDisplayPickerView::leadingBundleIDs(const std::vector<WorkspaceDisplayPickerEntry>& entries) {
  std::vector<std::string> ids;
  for (const WorkspaceDisplayPickerEntry& entry : entries)
    for (const std::string& id : entry.bundleIDs) {
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      // Returning from the inner loop ends both loops at once; a break would go on with the next
      // entry.
      if (ids.size() == 3) return ids;
    }
  return ids;
}

// An icon adds 16 because it covers 8 points of the 24-point one before it: three icons take 24 +
// 16 * 2 = 56. The zero case comes first because the unsigned iconCount - 1 would wrap around to a
// huge number.
double WorkspaceDisplayPickerView::iconColumnWidth(std::size_t iconCount) {
  return iconCount == 0 ? 0 : 24 + 16 * static_cast<double>(iconCount - 1);
}

// Several values may be set at once, for example a progress that is still held when its result
// arrives; the first match wins, so a result hides a summary and a summary hides a progress.
std::string WorkspaceDisplayPickerView::phaseKey(const WorkspaceDisplayPickerPanelState& state) {
  if (state.result.get()) return "result";
  if (state.restored.get()) return "restored";
  if (state.progress()) return "progress";
  return "offer";
}

// One has a text of its own; every other count, zero included, goes through the plural format, as
// in "0 windows".
std::string WorkspaceDisplayPickerView::windowCountText(std::int64_t count) {
  if (count == 1) return appshell::localized("settings.workspaces.count.oneWindow", "1 window", "");
  return appshell::localizedFormat("settings.workspaces.count.windows", "%d windows", "", {LocalizedArgument(count)});
}

// Names the workspace when there is exactly one; an empty list falls through to the general title.
std::string WorkspaceDisplayPickerView::title(const std::vector<WorkspaceDisplayPickerEntry>& entries) {
  if (entries.size() == 1)
    return appshell::localizedFormat("workspace.picker.display.titleOne", "Restore \u201C%@\u201D", "Display restore title for one workspace",
                           {LocalizedArgument(entries.front().name)});
  return appshell::localized("workspace.picker.display.title", "Restore a workspace for these displays", "Display restore picker title");
}

// A single entry shows its window count, since the title already carries its name, as in "3
// windows · These displays". Several entries show their names instead, as in "Desk, Studio".
std::string WorkspaceDisplayPickerView::subtitle(const std::vector<WorkspaceDisplayPickerEntry>& entries) {
  if (entries.empty()) return {};
  if (entries.size() == 1)
    return appshell::localizedFormat("workspace.picker.display.subtitle", "%@ \u00B7 These displays",
                           "Display restore subtitle; %@ = localized window count",
                           {LocalizedArgument(windowCountText(entries.front().windowCount))});
  const std::string separator = appshell::localized("settings.workspaces.list.separator", ", ", "Separator between names");
  std::string joined;
  // The separator goes before each name but the first, so none is left at the end.
  for (std::size_t i = 0; i < entries.size(); ++i) joined += (i ? separator : "") + entries[i].name;
  return joined;
}

// Uses the same localized separator as the subtitle, so "Desk" with one window reads "Desk, 1
// window".
std::string WorkspaceDisplayPickerView::menuItemTitle(const WorkspaceDisplayPickerEntry& entry) {
  return entry.name + appshell::localized("settings.workspaces.list.separator", ", ", "Separator between names") +
         windowCountText(entry.windowCount);
}

ui::View WorkspaceDisplayPickerView::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const WorkspaceDisplayPickerPanelState& s = *state;
  const std::string phase = phaseKey(s);
  const bool showsStatus = s.showsStatus();
  // Busy begins as soon as a restoring id is set, before any status exists: the offer is then
  // disabled but still visible. It fades out once showsStatus turns true.
  const bool busy = s.restoringID.get().has_value() || showsStatus;
  const std::vector<std::string> icons = leadingBundleIDs(entries);
  const double iconColumn = iconColumnWidth(icons.size());

  // Leading: the first applications' icons, each overlapping the previous one by 8 points.
  std::vector<ui::View> iconViews;
  // The bundle identifier serves as the view's identity, which relies on leadingBundleIDs having
  // removed duplicates.
  for (const std::string& id : icons)
    iconViews.push_back(ui::View(WorkspaceRestoreApplicationIcon{id}).id(ui::makeIdentity(id)));
  // The spacing of -8 makes the overlap that iconColumnWidth counts on; change the two together,
  // or the fixed frame no longer fits the icons.
  ui::View leading = ui::HStack(std::move(iconViews), ui::VerticalAlignment::center(), -8)
                         .frame(iconColumn, std::nullopt, ui::Alignment::leading());

  // Text: the title over the subtitle.
  ui::View text = ui::VStack({typeStyle(ui::Text(title(entries)), DesignTokens::Typography::toastTitle, false, true)
                                  .lineLimit(1)
                                  .truncationMode(ui::TruncationMode::tail)
                                  .accessibilityIdentifier("workspace.picker.display.title"),
                              typeStyle(ui::Text(subtitle(entries)), DesignTokens::Typography::callout, true, true)
                                  .foregroundStyle(ui::Color::secondary())
                                  .lineLimit(1)
                                  .truncationMode(ui::TruncationMode::tail)},
                             ui::HorizontalAlignment::center(), 2)
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .contentShape(ui::Shape::rectangle());

  // Trailing: one Restore button, or a Restore menu of the offered workspaces.
  const std::string restoreLabel = appshell::localized("settings.workspaces.detail.apply", "Restore", "");
  // Shared by the single button and the menu's pill, so both forms of the trailing control look
  // alike.
  const auto style = WorkspaceRestoreActionButtonStyle::make(WorkspaceRestoreActionButtonStyle::Role::affirmative);
  ui::View restore;
  // Exactly one entry gets a direct button. Any other number gets the menu, and an empty list
  // would give a menu without items.
  if (entries.size() == 1) {
    // The entry and the callback are copied because the button's closure can run after this body
    // call has returned; capturing members would tie it to this view value.
    const WorkspaceDisplayPickerEntry entry = entries.front();
    const auto choose = onChoose;
    restore = ui::Button(restoreLabel, [choose, entry] {
                if (choose) choose(entry);
              })
                  .buttonStyle(style)
                  .fixedSize()
                  .accessibilityIdentifier("workspace.picker.display.row." + entry.id);
  } else {
    std::vector<ui::View> items;
    for (const WorkspaceDisplayPickerEntry& entry : entries) {
      const auto choose = onChoose;
      // The loop's entry is a reference, but the closure captures it by value, so each item keeps
      // its own workspace.
      items.push_back(ui::Button(menuItemTitle(entry), [choose, entry] {
                        if (choose) choose(entry);
                      }).accessibilityIdentifier("workspace.picker.display.row." + entry.id));
    }
    // The pill is all the menu draws (no bezel or chevron of its own), so it stands where the single
    // Restore button does; the menu takes the press and opens below it.
    ui::View pill = ui::Button(restoreLabel, [] {}).buttonStyle(style).allowsHitTesting(false).accessibilityHidden(true);
    restore = ui::Menu(pill, std::move(items))
                  .menuStyle(ui::MenuStyle::labelOnly, {DesignTokens::SettingsControl::menuOffset})
                  .fixedSize()
                  .accessibilityIdentifier("workspace.picker.display.menu");
  }

  // The offer stays in the stack while a status is shown; it is faded out and taken out of hit
  // testing and accessibility instead of being removed. The animation is chosen by the new value:
  // panelOut when a status appears, panelIn when the offer returns.
  ui::View offer = workspaceRestoreCapsule({iconColumn, WorkspaceRestoreActionButtonStyle::width}, available, leading, text, restore)
                       .disabled(busy)
                       .opacity(showsStatus ? 0 : 1)
                       .allowsHitTesting(!showsStatus)
                       .accessibilityHidden(showsStatus)
                       .animation(showsStatus ? DesignTokens::Animation::panelOut() : DesignTokens::Animation::panelIn(),
                                  showsStatus)
                       .layoutValue(kCapsuleStateKey, std::optional<std::string>("offer"));

  std::vector<ui::View> stack{offer};
  // Text of the shown result or summary. It stays empty for the offer and for a progress, and
  // feeds the animation key below.
  std::string detail;
  const auto fade = ui::Transition::asymmetric(ui::Transition::opacity().animation(DesignTokens::Animation::panelIn()),
                                               ui::Transition::opacity().animation(DesignTokens::Animation::panelOut()));
  // Same precedence as phaseKey, and each layer is tagged with the string phaseKey returns for it.
  // A new kind of status has to be added in both places and in showsStatus, or the offer would
  // stay visible under it.
  if (const auto& result = s.result.get()) {
    detail = result->accessibilityLabel();
    const auto activate = s.onActivateResult();
    stack.push_back(capsuleState(ui::View(WorkspaceApplyResultContent{*result, activate}), "result", fade));
  } else if (const auto& restored = s.restored.get()) {
    detail = restored->subtitle;
    stack.push_back(capsuleState(ui::View(WorkspaceRestoredContent{*restored, available}), "restored", fade));
  } else if (const auto& progress = s.progress()) {
    // The cancel closure holds the run weakly, so it does not prolong the run's life, and a press
    // after the run is gone does nothing.
    const std::weak_ptr<WorkspaceApplyProgress> weak = progress;
    stack.push_back(capsuleState(ui::View(WorkspaceApplyProgressContent{progress, iconColumn, available,
                                                                        [weak] {
                                                                          if (auto p = weak.lock()) p->cancel();
                                                                        }}),
                                 "progress", fade));
  }

  const std::string closeLabel = appshell::localized("Close", "Close", "Close the display restore prompt without restoring");
  // The opposite of busy: once a restore has begun, the close button is faded out and takes no
  // presses, so the offer can't be ignored halfway through a restore.
  const bool closeShown = !s.restoringID.get() && !showsStatus;
  // The button is laid over the surface's top leading corner. The padding moves it inwards by the
  // shadow extent for the current appearance, and the offset then lifts it by 5 points.
  ui::View close = ui::View(DismissButton{closeLabel, onIgnore})
                       .background(ui::ShapeStyle(ui::Material::regular), ui::Shape::circle())
                       .overlay(ui::StrokeBorder(ui::Shape::circle(), ui::Color::secondary().opacity(0.2), ui::StrokeStyle(0.5))
                                    .allowsHitTesting(false))
                       .padding(runtimeSurfaceShadowExtent(appearance))
                       .offset(0, -5)
                       .opacity(closeShown ? 1 : 0)
                       .allowsHitTesting(closeShown)
                       .accessibilityHidden(!closeShown)
                       .accessibilityIdentifier("workspace.picker.display.dismiss");

  const auto widthChanged = onCapsuleWidth;
  // A change in any of the three parts starts the spring. The phase alone would miss a next step
  // within one progress, or one result replaced by another with a different label.
  const std::vector<std::string> animationKey{phase, s.progress() ? s.progress()->capsuleStepText() : "", detail};
  // The width preference is reported from here to the owner through onCapsuleWidth, and an empty
  // callback is skipped.
  return workspaceRestoreSurface(CapsuleStateStack::make(phase, std::move(stack)))
      .animation(DesignTokens::Animation::smoothSpring(reduceMotion), animationKey)
      .onPreferenceChange(kWorkspaceRestoreCapsuleWidthKey,
                          std::function<void(const double&)>([widthChanged](const double& width) {
                            if (widthChanged) widthChanged(width);
                          }))
      .overlay(close, ui::Alignment::topLeading())
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("workspace.picker.display.panel");
}

}  // namespace quillmere
