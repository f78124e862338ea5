#include "kit/workspaces/WorkspaceDisplayPickerView.h"

#include <algorithm>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/overlays/RuntimeToastView.h"
#include "kit/ui/CapsuleStateStack.h"
#include "kit/ui/ToastCapsule.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::LocalizedArgument;

std::vector<std::string> WorkspaceDisplayPickerView::leadingBundleIDs(const std::vector<WorkspaceDisplayPickerEntry>& entries) {
  std::vector<std::string> ids;
  for (const WorkspaceDisplayPickerEntry& entry : entries)
    for (const std::string& id : entry.bundleIDs) {
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      if (ids.size() == 3) return ids;
    }
  return ids;
}

double WorkspaceDisplayPickerView::iconColumnWidth(std::size_t iconCount) {
  return iconCount == 0 ? 0 : 24 + 16 * static_cast<double>(iconCount - 1);
}

std::string WorkspaceDisplayPickerView::phaseKey(const WorkspaceDisplayPickerPanelState& state) {
  if (state.result.get()) return "result";
  if (state.restored.get()) return "restored";
  if (state.progress()) return "progress";
  return "offer";
}

std::string WorkspaceDisplayPickerView::windowCountText(std::int64_t count) {
  if (count == 1) return appshell::localized("settings.workspaces.count.oneWindow", "1 window", "");
  return appshell::localizedFormat("settings.workspaces.count.windows", "%d windows", "", {LocalizedArgument(count)});
}

std::string WorkspaceDisplayPickerView::title(const std::vector<WorkspaceDisplayPickerEntry>& entries) {
  if (entries.size() == 1)
    return appshell::localizedFormat("workspace.picker.display.titleOne", "Restore \u201C%@\u201D", "Display restore title for one workspace",
                           {LocalizedArgument(entries.front().name)});
  return appshell::localized("workspace.picker.display.title", "Restore a workspace for these displays", "Display restore picker title");
}

std::string WorkspaceDisplayPickerView::subtitle(const std::vector<WorkspaceDisplayPickerEntry>& entries) {
  if (entries.empty()) return {};
  if (entries.size() == 1)
    return appshell::localizedFormat("workspace.picker.display.subtitle", "%@ \u00B7 These displays",
                           "Display restore subtitle; %@ = localized window count",
                           {LocalizedArgument(windowCountText(entries.front().windowCount))});
  const std::string separator = appshell::localized("settings.workspaces.list.separator", ", ", "Separator between names");
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) joined += (i ? separator : "") + entries[i].name;
  return joined;
}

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
  const bool busy = s.restoringID.get().has_value() || showsStatus;
  const double sessionWidth = std::min(std::max(available, 0.0), DesignTokens::Toast::maximumWidth);

  // The offer: title and subtitle, then one Restore button or a Restore menu of the entries.
  const std::string restoreLabel = appshell::localized("settings.workspaces.detail.apply", "Restore", "");
  ui::View restore;
  if (entries.size() == 1) {
    const WorkspaceDisplayPickerEntry entry = entries.front();
    const auto choose = onChoose;
    restore = ui::Button(restoreLabel, [choose, entry] {
                if (choose) choose(entry);
              }).accessibilityIdentifier("workspace.picker.display.row." + entry.id);
  } else {
    std::vector<ui::View> items;
    for (const WorkspaceDisplayPickerEntry& entry : entries) {
      const auto choose = onChoose;
      items.push_back(ui::Button(menuItemTitle(entry), [choose, entry] {
                        if (choose) choose(entry);
                      }).accessibilityIdentifier("workspace.picker.display.row." + entry.id));
    }
    restore = ui::Menu(restoreLabel, std::move(items)).accessibilityIdentifier("workspace.picker.display.menu");
  }
  restore = restore.frame(76, 28);
  std::vector<ui::View> offerChildren{
      ui::EmptyView().frame(iconColumnWidth(leadingBundleIDs(entries).size()), 24),
      ui::VStack({ui::Text(title(entries)).lineLimit(1).accessibilityIdentifier("workspace.picker.display.title"),
                  ui::Text(subtitle(entries)).lineLimit(1).foregroundStyle(ui::Color::secondary())},
                 2),
      restore,
  };
  ui::View offer = ToastCapsuleLayout::make(sessionWidth, ToastCapsuleLayout::Trailing::action, std::move(offerChildren))
                       .disabled(busy)
                       .opacity(showsStatus ? 0 : 1)
                       .allowsHitTesting(!showsStatus)
                       .accessibilityHidden(showsStatus)
                       .animation(showsStatus ? DesignTokens::Animation::panelOut() : DesignTokens::Animation::panelIn(),
                                  showsStatus)
                       .layoutValue(kCapsuleStateKey, std::optional<std::string>("offer"));

  std::vector<ui::View> stack{offer};
  std::string detail;
  const auto fade = ui::Transition::asymmetric(ui::Transition::opacity().animation(DesignTokens::Animation::panelIn()),
                                               ui::Transition::opacity().animation(DesignTokens::Animation::panelOut()));
  if (const auto& result = s.result.get()) {
    detail = result->accessibilityLabel();
    const auto activate = s.onActivateResult();
    stack.push_back(ui::View(WorkspaceApplyResultContent{*result, activate})
                        .transition(fade)
                        .layoutValue(kCapsuleStateKey, std::optional<std::string>("result")));
  } else if (const auto& restored = s.restored.get()) {
    detail = restored->subtitle;
    stack.push_back(ui::View(ToastTextBlock{restored->title, restored->subtitle, 0, true, false})
                        .frame(sessionWidth, 52)
                        .accessibilityIdentifier("workspace.progress.restored")
                        .transition(fade)
                        .layoutValue(kCapsuleStateKey, std::optional<std::string>("restored")));
  } else if (const auto& progress = s.progress()) {
    detail = progress->stepText();
    const std::weak_ptr<WorkspaceApplyProgress> weak = progress;
    std::vector<ui::View> progressChildren{
        ui::EmptyView().frame(iconColumnWidth(leadingBundleIDs(entries).size()), 24),
        ui::View(ToastTextBlock{progress->title(), progress->stepText(), 0, true, true}),
        ui::Button(appshell::localized("workspace.progress.cancel", "Cancel", "Cancel a running workspace restore"),
                   [weak] {
                     if (auto p = weak.lock()) p->cancel();
                   })
            .frame(76, 28)
            .accessibilityIdentifier("workspace.progress.cancel"),
    };
    stack.push_back(ToastCapsuleLayout::make(sessionWidth, ToastCapsuleLayout::Trailing::action, std::move(progressChildren))
                        .transition(fade)
                        .layoutValue(kCapsuleStateKey, std::optional<std::string>("progress")));
  }

  const auto ignore = onIgnore;
  ui::View close = ui::Button(ui::Image::system("xmark", ui::ImageOptions(false, 10)).font(ui::Font::system(10, ui::FontWeight::semibold)),
                              [ignore] {
                                if (ignore) ignore();
                              })
                       .buttonStyle(ui::plainButtonStyle())
                       .help(appshell::localized("Close", "Close", "Close the display restore prompt without restoring"))
                       .accessibilityLabel(appshell::localized("Close", "Close", "Close the display restore prompt without restoring"))
                       .padding(runtimeSurfaceShadowExtent(appearance))
                       .offset(0, -5);
  const bool closeShown = !s.restoringID.get() && !showsStatus;
  close = close.opacity(closeShown ? 1 : 0)
              .allowsHitTesting(closeShown)
              .accessibilityHidden(!closeShown)
              .accessibilityIdentifier("workspace.picker.display.dismiss");

  const std::vector<std::string> animationKey{phase, s.progress() ? s.progress()->stepText() : "", detail};
  return runtimeSurfaceShadow(toastChrome(CapsuleStateStack::make(phase, std::move(stack))), appearance)
      .fixedSize()
      .animation(DesignTokens::Animation::smoothSpring(reduceMotion), animationKey)
      .overlay(close, ui::Alignment::topLeading())
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier("workspace.picker.display.panel");
}

}  // namespace quillmere
