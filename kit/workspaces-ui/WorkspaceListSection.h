// WorkspaceListSection: the Workspaces pane's list of cards, the workspace in use first. A card shows the
// name, the window count, the in-use mark, the restore button and the more menu, the miniature of one
// desktop and the icons of that desktop's apps; a click selects the workspace, a secondary click opens
// the card menu. Each card keeps its own hover, hovered app and chosen desktop. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceListSection {
  WorkspaceCatalogStore* store{nullptr};
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceSession* session{nullptr};

  static constexpr double cardCornerRadius = 14;
  // The sides of the app icons under a card, in use or not, and of those on its miniature's windows: the
  // program loads their initials' fonts at its start.
  static constexpr double inUseIconSide = 44, iconSide = 40;
  static const std::vector<double>& iconSides();

  // The current workspace (none while dormant) moved to the front; the rest keep the store's order.
  static std::vector<CatalogAction> orderedWorkspaces(std::vector<CatalogAction> workspaces, const std::optional<std::string>& currentWorkspaceID);
  // "1 window", else "%d windows".
  static std::string windowCountText(std::size_t count);

  // The form section itself, for the pane's form to hold directly (a grouped form styles the sections it
  // sees; a section inside another view would be taken for a row).
  platform::ui::View section() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
