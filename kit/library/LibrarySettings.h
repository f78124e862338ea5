// The library's settings groups as the program reads them, each with its defaults: the trigger settings and
// the feature behaviour. The snapshot publishes them; their singleton rows (LibrarySettingsRecords.h) and
// the backup's objects store them, each through one converter each way.
#pragma once

#include <string>

#include "core/services/HapticFeedback.h"
#include "core/services/TriggerVocabulary.h"

namespace quillmere {

struct TriggerSettings {
  GestureTriggerModifier gestureTriggerModifier{GestureTriggerModifier::option};
  bool triggerKeyboardEnabled{true};
  bool triggerHotkeyEnabled{true};
  bool triggerTrackpadGestureEnabled{true};
  bool triggerMouseGestureEnabled{true};
  bool triggerPaletteEnabled{true};
  TriggerPresentation gesturePresentation{TriggerPresentation::animated};
  TriggerPresentation keyboardPresentation{TriggerPresentation::animated};
  TriggerPresentation palettePresentation{TriggerPresentation::previewFirst};
  friend bool operator==(const TriggerSettings&, const TriggerSettings&) = default;
};

// The trigger settings as their row and the backup write them: the modifier and presentations by name.
struct TriggerSettingsText {
  std::string gestureTriggerModifier{"option"};  // "option", "control", "shift" or "command"
  bool triggerKeyboardEnabled{true};
  bool triggerHotkeyEnabled{true};
  bool triggerTrackpadGestureEnabled{true};
  bool triggerMouseGestureEnabled{true};
  bool triggerPaletteEnabled{true};
  std::string gesturePresentation{"animated"};  // "instant", "animated" or "previewFirst"
  std::string keyboardPresentation{"animated"};
  std::string palettePresentation{"previewFirst"};

  static TriggerSettingsText of(const TriggerSettings& settings);
  // The settings it names; a name that is no modifier or presentation reads as the default.
  TriggerSettings settings() const;
  friend bool operator==(const TriggerSettingsText&, const TriggerSettingsText&) = default;
};

struct BehaviorSettings {
  bool linkedResizeEnabled{false};
  bool pinchToCloseEnabled{false};
  bool dockGesturesEnabled{true};
  bool dockPreviewsEnabled{true};
  bool gestureHapticsEnabled{false};
  bool paletteHapticsEnabled{false};
  bool dockGestureHapticsEnabled{false};
  bool dockPreviewHapticsEnabled{false};
  double dockPreviewShowDelay{0.2};  // seconds
  bool switcherEnabled{false};

  bool isHapticsEnabled(HapticPlace place) const {
    switch (place) {
      case HapticPlace::windowGesture: return gestureHapticsEnabled;
      case HapticPlace::palette: return paletteHapticsEnabled;
      case HapticPlace::dockGesture: return dockGestureHapticsEnabled;
      case HapticPlace::dockPreview: return dockPreviewHapticsEnabled;
    }
    return false;
  }
  friend bool operator==(const BehaviorSettings&, const BehaviorSettings&) = default;
};

}  // namespace quillmere
