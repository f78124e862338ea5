// Haptics: the trackpad's haptic feedback performer (the system's default performer). SimHaptics records
// every pattern performed so that tests and the simulated desktop can read what the user would feel.
// Main thread.
#pragma once

#include <chrono>
#include <vector>

namespace quillmere::platform {

enum class HapticPattern { generic, alignment, levelChange };
enum class HapticPerformanceTime { defaultTime, now, drawCompleted };

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void perform(HapticPattern pattern, HapticPerformanceTime time) = 0;
};

class SimHaptics final : public Haptics {
 public:
  struct Performed {
    HapticPattern pattern;
    HapticPerformanceTime time;
    friend bool operator==(const Performed&, const Performed&) = default;
  };

  void perform(HapticPattern pattern, HapticPerformanceTime time) override { performed_.push_back({pattern, time}); }

  const std::vector<Performed>& performed() const { return performed_; }
  void clear() { performed_.clear(); }

 private:
  std::vector<Performed> performed_;
};

}  // namespace quillmere::platform
