/*
 * Builds the settings window's columns from two view controllers, whose ownership it takes, one
 * split item each. The split view supplies the divider's style and colour.
 */
#include "kit/app/SettingsSplitView.h"

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/app/SettingsWindowController.h"

namespace quillmere {

SettingsSplitView::SettingsSplitView() {
  setVertical(true);
  setDividerStyle(DividerStyle::thin);
}

platform::ui::Color SettingsSplitView::dividerColor() const { return DesignTokens::Color::splitDivider(); }

SettingsSplitViewController::SettingsSplitViewController(std::unique_ptr<platform::ui::ViewController> sidebar,
                                                         std::unique_ptr<platform::ui::ViewController> detail) {
  auto sidebarItem = std::make_unique<platform::ui::SplitViewItem>(std::move(sidebar));
  // Equal minimum and maximum leave the divider no room to move.
  sidebarItem->minimumThickness = DesignTokens::SidebarMetrics::width;
  sidebarItem->maximumThickness = DesignTokens::SidebarMetrics::width;
  sidebarItem->canCollapse = false;
  auto detailItem = std::make_unique<platform::ui::SplitViewItem>(std::move(detail));
  // Only a lower bound is set here; with the sidebar fixed, width the window gains goes to the
  // detail.
  detailItem->minimumThickness = SettingsWindowController::detailMinimumWidth;
  addSplitViewItem(std::move(sidebarItem));
  addSplitViewItem(std::move(detailItem));
}

}  // namespace quillmere
