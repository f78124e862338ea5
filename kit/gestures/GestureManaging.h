// GestureManaging: gesture monitoring as the application delegate starts and stops it; the gesture manager
// implements it, and the composition root hands it to the delegate.
#pragma once

namespace quillmere {

class GestureManaging {
 public:
  virtual ~GestureManaging() = default;
  virtual void startMonitoring() = 0;
  virtual void stopMonitoring() = 0;
  virtual bool isMonitoring() const = 0;
};

}  // namespace quillmere
