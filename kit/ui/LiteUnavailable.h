// The look of a feature that this flavour of the program does not include (only the System Events
// flavour lacks some: real-time dragging, pinch to close, Dock gestures and previews, the switcher):
// liteUnavailable() greys the control out at 0.45 opacity and disables everything inside it (an
// available control is left as it is), and LiteUnavailableBadge explains why. Callers give the control
// a tooltip with the badge's text. Main thread.
//
//   liteUnavailable(toggle, !FeatureGate::isAvailable(Feature::pinchToClose))
#pragma once

#include "core/services/FeatureGate.h"
#include "kit/ui/HelpBadge.h"
#include "platform/ui/View.h"

namespace quillmere {

inline constexpr double liteUnavailableOpacity = 0.45;

platform::ui::View liteUnavailable(platform::ui::View control, bool isUnavailable);

struct LiteUnavailableBadge {
  FeatureUnavailableReason reason{FeatureUnavailableReason::notIncluded};
  BadgeSize size{BadgeSize::rowLabel};

  // "Not included in Quillix Lite".
  static std::string text(FeatureUnavailableReason reason);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LiteUnavailableBadge&, const LiteUnavailableBadge&) = default;
};

}  // namespace quillmere
