// An analytics recorder for app-shell tests: no configurations, no clock, events handed to `sink`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kit/analytics/ProductAnalytics.h"

namespace quillmere::testing {

// Fills the recorder's dependencies with fixed answers: an empty configuration list, no runtime
// state and zero elapsed seconds, while events go to `sink`. The caller owns the result, and what
// `sink` captures by reference must outlive it.
inline std::unique_ptr<ProductAnalytics> makeTestAnalytics(std::function<void(const ProductAnalytics::Event&)> sink,
                                                           bool enabled) {
  ProductAnalytics::Dependencies d;
  d.sendEvent = std::move(sink);
  d.configurations = [] { return std::vector<ProductAnalytics::Configuration>{}; };
  d.isEnabled = [enabled] { return enabled; };
  d.stateProvider = [] { return std::optional<ProductAnalytics::RuntimeState>{}; };
  d.elapsedSeconds = [] { return std::int64_t{0}; };
  auto analytics = std::make_unique<ProductAnalytics>(std::move(d));
  // Set to the same value that isEnabled answers, so the two agree from the start.
  analytics->isConfigured = enabled;
  return analytics;
}

}  // namespace quillmere::testing
