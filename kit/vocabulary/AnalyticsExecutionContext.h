// The analytics description of one action run, built by the trigger path when it starts the action and
// carried with the request and the result until the run has ended and "action_executed" is recorded:
// what the action is, what triggered it, and which customisations (the action's own, the binding that
// triggered it, the cycle it came from) it ran from. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/AnalyticsConfiguration.h"
#include "kit/vocabulary/AnalyticsVocabulary.h"

namespace quillmere {

struct AnalyticsExecutionContext {
  std::string featureKey{"unknown"};
  std::optional<std::string> resolvedFeatureKey;  // a cycle's member, once resolved
  TriggerSource triggerSource{TriggerSource::unknown};
  std::optional<AnalyticsConfigurationReference> actionConfiguration;
  std::optional<AnalyticsConfigurationReference> bindingConfiguration;
  std::optional<AnalyticsConfigurationReference> cycleConfiguration;
  AnalyticsProperties details;
  std::optional<std::string> gesture;         // the gesture's analytics name
  std::optional<std::int64_t> gestureLevel;   // 0 for the first level

  friend bool operator==(const AnalyticsExecutionContext& a, const AnalyticsExecutionContext& b) {
    return a.featureKey == b.featureKey && a.resolvedFeatureKey == b.resolvedFeatureKey &&
           a.triggerSource == b.triggerSource && a.actionConfiguration == b.actionConfiguration &&
           a.bindingConfiguration == b.bindingConfiguration && a.cycleConfiguration == b.cycleConfiguration &&
           a.details == b.details && a.gesture == b.gesture && a.gestureLevel == b.gestureLevel;
  }
};

}  // namespace quillmere
