/*
 * Decides availability by testing one bit per feature in a fixed mask; the calls without a backend
 * look up the current one and end in the same two-argument rule.
 */
#include "core/services/FeatureGate.h"

#include "core/backends/WindowControlBackend.h"

namespace quillmere {

const char* Feature::name() const {
  // Indexed by the enumerator's value, so entries must keep the declaration order; a case added
  // without an entry would read past the end.
  static constexpr const char* names[] = {"keyboardSnap",  "gestures",     "basicLayouts", "windowControl",
                                          "restore",       "realtimeDrag", "dragToPalette", "workspaces",
                                          "directionalFocus", "cycle",     "linkedResize", "pinchToClose",
                                          "dockLock",      "dockGestures", "dockPreviews", "switcher",
                                          "quitApp",       "customLayouts", "extendedActions"};
  return names[value_];
}

bool FeatureGate::isAvailable(Feature feature, WindowControlBackend backend) {
  if (backend == WindowControlBackend::accessibility) return true;
  // Example: realtimeDrag has ordinal 5, bit value 32, which is in the mask, so the answer is
  // false.
  return (systemEventsDisabledMask & (1u << feature.ordinal())) == 0;
}

bool FeatureGate::isAvailable(Feature feature) { return isAvailable(feature, WindowControlBackend::current()); }

std::optional<FeatureUnavailableReason> FeatureGate::availability(Feature feature) {
  if (isAvailable(feature)) return std::nullopt;
  return FeatureUnavailableReason::notIncluded;
}

}  // namespace quillmere
