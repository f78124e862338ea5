#include "kit/analytics/AnalyticsCustomizationSnapshot.h"

namespace quillmere {

std::vector<ProductAnalytics::Configuration> AnalyticsCustomizationSnapshot::configurations(const LibraryRuntimeSnapshot&) {
  return {};
}

}  // namespace quillmere
