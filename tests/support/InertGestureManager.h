// A gesture manager for tests that drive the delegate without gesture recognition: monitoring does
// nothing but keep its flag.
#pragma once

#include "kit/gestures/GestureManaging.h"

namespace quillmere {

class InertGestureManager final : public GestureManaging {
 public:
  void startMonitoring() override { monitoring_ = true; }
  void stopMonitoring() override { monitoring_ = false; }
  bool isMonitoring() const override { return monitoring_; }

 private:
  bool monitoring_{false};
};

}  // namespace quillmere
