// Feature and FeatureGate: the named capabilities that actions, engines and settings panes check before
// they offer or run something, and the gate that answers whether one is available. The answer depends on
// the window-control backend only: with System Events the five features that need private services are
// off; with Accessibility everything is available. Any thread; nothing is cached.
#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

class WindowControlBackend;

class Feature {
 public:
  // Declaration order is the ordinal.
  enum Value : std::uint8_t {
    keyboardSnap,
    gestures,
    basicLayouts,
    windowControl,
    restore,
    realtimeDrag,
    dragToPalette,
    workspaces,
    directionalFocus,
    cycle,
    linkedResize,
    pinchToClose,
    dockLock,
    dockGestures,
    dockPreviews,
    switcher,
    quitApp,
    customLayouts,
    extendedActions,
  };
  static constexpr Value allCases[] = {keyboardSnap,  gestures,     basicLayouts, windowControl, restore,
                                       realtimeDrag,  dragToPalette, workspaces,  directionalFocus, cycle,
                                       linkedResize,  pinchToClose, dockLock,     dockGestures,  dockPreviews,
                                       switcher,      quitApp,      customLayouts, extendedActions};

  constexpr Feature(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }  // NOLINT
  constexpr int ordinal() const { return value_; }
  // The case name ("dockPreviews"), for logs.
  const char* name() const;

 private:
  Value value_;
};

enum class FeatureUnavailableReason { notIncluded };

struct FeatureGate {
  // realtimeDrag, pinchToClose, dockGestures, dockPreviews and switcher, as bits over the ordinal.
  static constexpr std::uint32_t systemEventsDisabledMask =
      (1u << Feature::realtimeDrag) | (1u << Feature::pinchToClose) | (1u << Feature::dockGestures) |
      (1u << Feature::dockPreviews) | (1u << Feature::switcher);

  // Reads WindowControlBackend::current() afresh on every call.
  static bool isAvailable(Feature feature);
  // None when available, else notIncluded (exactly where isAvailable is false).
  static std::optional<FeatureUnavailableReason> availability(Feature feature);
  // The rule for a given backend.
  static bool isAvailable(Feature feature, WindowControlBackend backend);
};

}  // namespace quillmere
