// The haptic and force-touch hooks: HapticFeedback.performer plays the trackpad's tick for window
// gestures, the palette, Dock gestures and Dock previews (silent everywhere until the application installs
// a performer that follows the library's haptic settings, and always silent in a test host);
// ForceTouchCapability tells whether a force-sensing trackpad is present. Main thread, except
// ForceTouchCapability::detected(), which any thread may read.
#pragma once

#include <functional>
#include <memory>

namespace quillmere {

enum class HapticPlace { windowGesture, palette, dockGesture, dockPreview };

class HapticFeedbackPerforming {
 public:
  virtual ~HapticFeedbackPerforming() = default;
  virtual void perform(HapticPlace place) = 0;
};

class SystemHapticFeedbackPerformer final : public HapticFeedbackPerforming {
 public:
  explicit SystemHapticFeedbackPerformer(std::function<bool(HapticPlace)> isEnabled);
  // `isTestHost` replaces the test-host check (tests of the performer itself).
  SystemHapticFeedbackPerformer(std::function<bool(HapticPlace)> isEnabled, std::function<bool()> isTestHost);

  // Nothing in a test host or for a disabled place; otherwise the system's alignment pattern at the
  // default performance time.
  void perform(HapticPlace place) override;

  std::function<bool(HapticPlace)> isEnabled;

 private:
  std::function<bool()> isTestHost_;
};

struct HapticFeedback {
  // Initially a SystemHapticFeedbackPerformer that is off for every place.
  static HapticFeedbackPerforming& performer();
  static void setPerformer(std::shared_ptr<HapticFeedbackPerforming> performer);
};

struct ForceTouchCapability {
  // The registry's answer: true when some "AppleMultitouchDevice" has "ForceSupported" true, and when the
  // lookup cannot be made; false when the registry shows none that supports force (or none at all).
  static bool probe();
  // probe() once, on first use, for the life of the process.
  static bool detected();
  // The answer now: the provider's (initially detected()).
  static bool isSupported();
  static void setProvider(std::function<bool()> provider);
};

}  // namespace quillmere
