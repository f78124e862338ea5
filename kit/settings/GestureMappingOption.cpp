/*
 * Answers which actions a gesture can carry and turns a registered action into the entry a card or
 * selector shows. There are two ways to qualify: the general test on feature, trigger and group,
 * or a place in the gesture's own suggestion list. The registry is looked up anew at each call and
 * never kept, so with no current registry the lookups come back empty instead of failing.
 */
#include "kit/settings/GestureMappingOption.h"

#include <algorithm>

#include "kit/actions/SelectorGrid.h"

namespace quillmere {

namespace {

// Indexed by the numeric value of GestureType, so the rows must stay in the order of that
// enumeration and a new gesture needs its row at the matching place. The order inside a row is the
// order in which options() returns the entries.
const std::vector<std::string> kSuggestions[] = {
    /* swipeLeft */ {"layout.place.preset.leftHalf", "layout.place.preset.leftThird", "layout.move.position.left"},
    /* swipeRight */ {"layout.place.preset.rightHalf", "layout.place.preset.rightThird", "layout.move.position.right"},
    /* swipeUp */
    {"layout.place.preset.fill", "layout.place.preset.topHalf", "layout.place.preset.topThird", "layout.move.position.top"},
    /* swipeDown */
    {"layout.place.preset.centerSixtyPercent", "layout.place.preset.bottomHalf", "layout.place.preset.bottomThird",
     "layout.move.position.bottom", "layout.place.preset.center", "core.window.minimize"},
    /* swipeTopLeft */
    {"layout.place.preset.topLeftQuarter", "layout.place.preset.topLeftNinth", "layout.move.position.topLeft"},
    /* swipeTopRight */
    {"layout.place.preset.topRightQuarter", "layout.place.preset.topRightNinth", "layout.move.position.topRight"},
    /* swipeBottomLeft */
    {"layout.place.preset.bottomLeftQuarter", "layout.place.preset.bottomLeftNinth", "layout.move.position.bottomLeft"},
    /* swipeBottomRight */
    {"layout.place.preset.bottomRightQuarter", "layout.place.preset.bottomRightNinth", "layout.move.position.bottomRight"},
    /* magnifyOut */
    {"core.window.closeWindow", "layout.place.preset.centerSixtyPercent", "layout.place.preset.center",
     "core.window.minimize", "core.quick.quitApp"},
    /* magnifyIn */ {"core.fullscreen.entireScreen", "layout.place.preset.fill"},
    /* magnifyOutSecondStage */
    {"core.quick.quitApp", "core.window.closeWindow", "core.window.minimize", "layout.place.preset.center",
     "layout.place.preset.bottomHalf"},
    /* magnifyInSecondStage */ {"core.fullscreen.entireScreen", "layout.place.preset.fill", "layout.place.preset.topHalf"},
    /* rotateClockwise */ {"layout.place.preset.rightHalf", "layout.place.preset.topRightQuarter", "layout.move.position.right"},
    /* rotateCounterClockwise */
    {"layout.place.preset.leftHalf", "layout.place.preset.topLeftQuarter", "layout.move.position.left"},
    /* forceClick */ {"layout.place.preset.center", "core.window.minimize", "core.fullscreen.entireScreen"},
};

}  // namespace

// Built once at the first call; callers share the reference.
const std::vector<ActionPresentationGroup>& gestureEligibleGroups() {
  static const std::vector<ActionPresentationGroup> groups{ActionPresentationGroup::layouts, ActionPresentationGroup::adjustments,
                                                           ActionPresentationGroup::window, ActionPresentationGroup::display,
                                                           ActionPresentationGroup::restore};
  return groups;
}

// An action has to pass three tests: its feature, if it needs one, is available; its allowed
// sources include the trackpad gesture; its group is eligible. An action that needs no feature
// passes the first test as it is.
bool GestureMappingOption::isGestureBindable(const RegisteredAction& action) {
  if (auto feature = action.id.requiredFeature(); feature && !FeatureGate::isAvailable(*feature)) return false;
  const auto sources = allowedTriggerSources(action.action);
  if (std::none_of(sources.begin(), sources.end(),
                   [](TriggerSource s) { return static_cast<TriggerSource::Value>(s) == TriggerSource::trackpadGesture; }))
    return false;
  const auto& groups = gestureEligibleGroups();
  return std::find(groups.begin(), groups.end(), ActionPresentationGroups::of(action.action)) != groups.end();
}

const std::vector<std::string>& GestureMappingOption::suggestedActionIDs(GestureType gesture) {
  return kSuggestions[static_cast<std::size_t>(static_cast<GestureType::Value>(gesture))];
}

// The display name serves as both title and accessibility label, and the id is the raw action id,
// so an option can be matched with a stored binding.
GestureMappingOption GestureMappingOption::make(const RegisteredAction& action) {
  return {action.id.rawValue(), action.displayName, action.id, ActionViewDescriptor::make(action.action), action.displayName};
}

std::vector<GestureMappingOption> GestureMappingOption::options(GestureType gesture, const std::function<bool(Feature)>& isAvailable) {
  std::vector<GestureMappingOption> out;
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) return out;
  for (const std::string& raw : suggestedActionIDs(gesture)) {
    const ActionID id(raw);
    // An empty isAvailable function counts as unavailable, so it drops the suggestions that need a
    // feature and keeps the others.
    if (auto feature = id.requiredFeature(); feature && !(isAvailable && isAvailable(*feature))) continue;
    // A suggestion that the registry does not know is skipped, so the result can be shorter than
    // the row, or empty.
    if (const RegisteredAction* action = registry->find(id)) out.push_back(make(*action));
  }
  return out;
}

std::optional<GestureMappingOption> GestureMappingOption::option(GestureType gesture, const ActionID& actionID) {
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) return std::nullopt;
  if (const RegisteredAction* action = registry->find(actionID); action && isGestureBindable(*action)) return make(*action);
  // An action that fails the general test can still count for a gesture that suggests it. For
  // example, core.quick.quitApp can be found this way for magnifyOut, whose row lists it, but not
  // for swipeLeft.
  for (auto& candidate : options(gesture, [](Feature f) { return FeatureGate::isAvailable(f); }))
    if (candidate.actionID == actionID) return std::move(candidate);
  return std::nullopt;
}

}  // namespace quillmere
