#include "kit/analytics/ProductAnalytics.h"

namespace quillmere {

ProductAnalytics& ProductAnalytics::shared() {
  static ProductAnalytics* sink = new ProductAnalytics();  // process lifetime, never destroyed
  return *sink;
}

void ProductAnalytics::recordCustomizationChanges(const std::vector<Configuration>&, const std::vector<Configuration>&,
                                                  const std::optional<std::string>&, const std::string&) {}

void ProductAnalytics::adoptExistingConfigurations(const std::vector<Configuration>&) {}

void ProductAnalytics::record(const std::string& event, const Properties& properties) {
  if (!isEnabled || !isEnabled()) return;
  Properties merged = commonProperties();
  for (const auto& [k, v] : properties) merged[k] = v;
  if (sendEvent) sendEvent(event, merged);
}

}  // namespace quillmere
