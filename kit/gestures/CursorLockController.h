// CursorLockController: where the pointer is, in the global top-left coordinates that event taps and
// window frames use. The gesture state machine reads the pointer through it, also while it holds the
// pointer in place during a gesture. Main thread.
#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/Geometry.h"

namespace quillmere {

class CursorLockController {
 public:
  using LocationProvider = std::function<platform::Point()>;

  explicit CursorLockController(LocationProvider mouseLocationProvider = defaultMouseLocation)
      : mouseLocationProvider(std::move(mouseLocationProvider)) {}

  platform::Point mouseLocation() const { return mouseLocationProvider ? mouseLocationProvider() : platform::Point{}; }

  // A fresh event's location when an event can be made; else the AppKit location flipped against the
  // first screen, or without screens against the main display's height.
  static platform::Point defaultMouseLocation();
  // The rule behind it, over its inputs (tests).
  static platform::Point resolveMouseLocation(std::optional<platform::Point> eventLocation, platform::Point appKitLocation,
                                              std::optional<double> firstScreenMaxY, double mainDisplayHeight);

  LocationProvider mouseLocationProvider;
};

}  // namespace quillmere
