/*
 * Converts the trigger settings between their typed form and the named form that is stored. Both
 * directions copy field by field, so a new field has to be added to both functions; left out of
 * one, it silently keeps its default there.
 */
#include "kit/library/LibrarySettings.h"

namespace quillmere {

TriggerSettingsText TriggerSettingsText::of(const TriggerSettings& settings) {
  TriggerSettingsText f;
  f.triggerKeyboardEnabled = settings.triggerKeyboardEnabled;
  f.triggerHotkeyEnabled = settings.triggerHotkeyEnabled;
  f.gestureTriggerModifier = std::string(settings.gestureTriggerModifier.rawValue());
  f.triggerTrackpadGestureEnabled = settings.triggerTrackpadGestureEnabled;
  f.triggerMouseGestureEnabled = settings.triggerMouseGestureEnabled;
  f.triggerPaletteEnabled = settings.triggerPaletteEnabled;
  f.gesturePresentation = std::string(settings.gesturePresentation.rawValue());
  f.keyboardPresentation = std::string(settings.keyboardPresentation.rawValue());
  f.palettePresentation = std::string(settings.palettePresentation.rawValue());
  return f;
}

TriggerSettings TriggerSettingsText::settings() const {
  // Fallbacks come from a default-made TriggerSettings, so they follow that struct's initialisers.
  const TriggerSettings defaults;
  TriggerSettings s;
  s.gestureTriggerModifier = GestureTriggerModifier::fromRawValue(gestureTriggerModifier).value_or(defaults.gestureTriggerModifier);
  s.triggerKeyboardEnabled = triggerKeyboardEnabled;
  s.triggerHotkeyEnabled = triggerHotkeyEnabled;
  s.triggerTrackpadGestureEnabled = triggerTrackpadGestureEnabled;
  s.triggerMouseGestureEnabled = triggerMouseGestureEnabled;
  s.triggerPaletteEnabled = triggerPaletteEnabled;
  // Each name falls back alone and to its own default: an unknown "fade" becomes animated here but
  // previewFirst for the palette. The unknown name is not kept, so converting back with of()
  // writes the default's name.
  s.gesturePresentation = TriggerPresentation::fromRawValue(gesturePresentation).value_or(defaults.gesturePresentation);
  s.keyboardPresentation = TriggerPresentation::fromRawValue(keyboardPresentation).value_or(defaults.keyboardPresentation);
  s.palettePresentation = TriggerPresentation::fromRawValue(palettePresentation).value_or(defaults.palettePresentation);
  return s;
}

}  // namespace quillmere
