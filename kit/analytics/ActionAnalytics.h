// The analytics view of an executable Action: its id and, for a custom or inline placement, its grid
// rectangle, from which the feature key and the grid details of action events follow.
//
//   auto context = analytics.executionContext(analyticsAction(action), TriggerSource::palette);
#pragma once

#include "kit/execution/Action.h"
#include "kit/vocabulary/AnalyticsActionNames.h"

namespace quillmere {

AnalyticsAction analyticsAction(const Action& action);

}  // namespace quillmere
