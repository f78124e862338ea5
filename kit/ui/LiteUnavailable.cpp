/*
 * Dims and disables a control through view modifiers, and builds the badge whose text is looked up
 * by reason.
 */
#include "kit/ui/LiteUnavailable.h"

#include "kit/ui/WarningBadge.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View liteUnavailable(ui::View control, bool isUnavailable) {
  if (!isUnavailable) return control;
  return control.disabled(true).opacity(liteUnavailableOpacity);
}

std::string LiteUnavailableBadge::text(FeatureUnavailableReason reason) {
  // Without a default case the compiler can warn when a new reason has no case here.
  switch (reason) {
    case FeatureUnavailableReason::notIncluded:
      break;
  }
  return appshell::localized("lite.unavailable.notIncluded", "Not included in Quillix Lite",
                             "Lite \u00b7 ! badge: Lite does not include this feature");
}

ui::View LiteUnavailableBadge::body(ui::BodyContext&) const {
  // The text is already localized, hence verbatim.
  return WarningBadge{WarningBadge::Content::verbatim(text(reason)), size};
}

}  // namespace quillmere
