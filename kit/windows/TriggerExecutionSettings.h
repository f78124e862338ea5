// TriggerExecutionSettings: the user's three presentation choices (gestures, keyboard, palette) and the one
// place that turns a choice and the action's source into the yes-or-no decisions every engine acts on, so
// that all engines agree. Values; pure.
#pragma once

#include "core/services/TriggerVocabulary.h"

namespace quillmere {

struct TriggerPresentationPolicy {
  bool isGestureSource{false};   // the source belongs to the gesture family
  bool hidesCursor{false};       // the pointer is hidden while the gesture session lasts
  bool animates{false};          // the window change is animated
  bool previewsFirst{false};     // a preview of the target frame comes before the change
  bool appliesLive{false};       // the window follows the gesture while it is performed
  bool usesPresentation{false};  // one of the three presentation settings governs the source
  friend bool operator==(const TriggerPresentationPolicy&, const TriggerPresentationPolicy&) = default;
};

struct TriggerExecutionSettings {
  TriggerPresentation gesturePresentation{TriggerPresentation::instant};
  TriggerPresentation keyboardPresentation{TriggerPresentation::instant};
  TriggerPresentation palettePresentation{TriggerPresentation::instant};
  bool isGlobalResizeAnimationEnabled{false};

  TriggerPresentationPolicy presentationPolicy(TriggerSource source) const;
  friend bool operator==(const TriggerExecutionSettings&, const TriggerExecutionSettings&) = default;
};

}  // namespace quillmere
