// The configurations of a library snapshot as analytics compares them before and after a change. Until
// the analytics service is built, a snapshot yields no configurations.
#pragma once

#include <vector>

#include "kit/analytics/ProductAnalytics.h"

namespace quillmere {

struct LibraryRuntimeSnapshot;

struct AnalyticsCustomizationSnapshot {
  AnalyticsCustomizationSnapshot() = delete;
  // Pure; never fails.
  static std::vector<ProductAnalytics::Configuration> configurations(const LibraryRuntimeSnapshot& snapshot);
};

}  // namespace quillmere
