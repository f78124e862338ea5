/*
 * Turns a trigger source and the presentation choice that governs its family into flags; the flags
 * start out false and each case sets only those that apply to it.
 */
#include "kit/windows/TriggerExecutionSettings.h"

namespace quillmere {

TriggerPresentationPolicy TriggerExecutionSettings::presentationPolicy(TriggerSource source) const {
  TriggerPresentationPolicy policy;
  switch (source) {
    case TriggerSource::trackpadGesture:
    case TriggerSource::hotkeyMouseDrag:
    case TriggerSource::hotkeyMouseScroll:
    case TriggerSource::hotkeyMouseButton:
    case TriggerSource::hotkeyTrackpadGesture:
      policy.isGestureSource = true;
      policy.hidesCursor = true;
      // With `animated`, both animates and appliesLive are true; with `previewFirst`, only
      // previewsFirst is true of these three; with `instant`, only appliesLive.
      policy.animates = gesturePresentation == TriggerPresentation::animated;
      policy.previewsFirst = gesturePresentation == TriggerPresentation::previewFirst;
      policy.appliesLive = gesturePresentation != TriggerPresentation::previewFirst;
      policy.usesPresentation = true;
      break;
    case TriggerSource::keyboard:
    case TriggerSource::menuBar:
    case TriggerSource::workspaceSwitcher:
    case TriggerSource::settingsPane:
    case TriggerSource::externalURL:
      // These sources share the keyboard choice and leave the gesture flags false, so the pointer
      // stays visible and nothing is applied live.
      policy.animates = keyboardPresentation == TriggerPresentation::animated;
      policy.previewsFirst = keyboardPresentation == TriggerPresentation::previewFirst;
      policy.usesPresentation = true;
      break;
    case TriggerSource::palette:
      // The palette is never animated by this policy: "animated" behaves like "instant" there.
      policy.previewsFirst = palettePresentation == TriggerPresentation::previewFirst;
      policy.usesPresentation = true;
      break;
    case TriggerSource::dockGesture:
    case TriggerSource::displayTopologyChange:
    case TriggerSource::workspaceAutomation:
      // Automatic changes and dock gestures keep the all-false policy, whatever the user chose.
      break;
    case TriggerSource::unknown:
      // Only an unknown source follows the global animation switch.
      policy.animates = isGlobalResizeAnimationEnabled;
      break;
  }
  return policy;
}

}  // namespace quillmere
