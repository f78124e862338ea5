// GestureMappingOption: which actions a gesture may be bound to, and what the Gestures pane shows for a
// bound id (title and card picture). The suggestions of each gesture are a fixed list; bindable actions
// are those whose feature is available, that accept the trackpad-gesture trigger and that fall in the
// layouts, adjustments, window, display or restore group (focus and workspace actions never do). The
// registry read is the current library's, at each call. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/services/FeatureGate.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/ui/ActionPresentationGroup.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "kit/vocabulary/GestureVocabulary.h"

namespace quillmere {

struct GestureMappingOption {
  std::string id;
  std::string title;
  std::optional<ActionID> actionID;
  std::optional<ActionViewDescriptor> descriptor;
  std::string accessibilityLabel;

  static bool isGestureBindable(const RegisteredAction& action);
  static const std::vector<std::string>& suggestedActionIDs(GestureType gesture);
  // The registered suggestions of the gesture whose feature passes `isAvailable`, in table order.
  static std::vector<GestureMappingOption> options(GestureType gesture, const std::function<bool(Feature)>& isAvailable);
  // The bindable action's option, else the suggestion with that id; none otherwise.
  static std::optional<GestureMappingOption> option(GestureType gesture, const ActionID& actionID);
  // The option of a registered action.
  static GestureMappingOption make(const RegisteredAction& action);

  friend bool operator==(const GestureMappingOption&, const GestureMappingOption&) = default;
};

// The groups whose actions may be bound to a gesture.
const std::vector<ActionPresentationGroup>& gestureEligibleGroups();

}  // namespace quillmere
