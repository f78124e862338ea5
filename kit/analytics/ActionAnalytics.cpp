/*
 * Copies an action's id and, when its placement has one, its grid rectangle into the value
 * analytics reports.
 */
#include "kit/analytics/ActionAnalytics.h"

namespace quillmere {

AnalyticsAction analyticsAction(const Action& action) {
  std::optional<GridRect> rect;
  if (const PlacementSpec* placement = action.placement()) {
    if (const GridRect* grid = placement->gridRect()) rect = *grid;
  }
  return AnalyticsAction(action.actionID(), rect);
}

}  // namespace quillmere
