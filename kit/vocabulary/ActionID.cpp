/*
 * Decides which feature an action id needs and whether that feature is available now. Family
 * prefixes are tested first, then the set of basic ids, and whatever remains counts as extended.
 * Availability is asked of the gate on each call, while the basic set is built once.
 */
#include "kit/vocabulary/ActionID.h"

#include <string>

#include <nlohmann/json.hpp>

#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {

const std::unordered_set<ActionID>& ActionID::basicActionIDs() {
  // Built on the first call, which the language makes thread-safe, and kept until exit, so the
  // returned reference stays valid.
  static const std::unordered_set<ActionID> ids = [] {
    std::unordered_set<ActionID> set;
    for (const char* preset : {"fill", "center", "centerSixtyPercent", "centerSeventyPercent", "centerEightyPercent",
                               "leftHalf", "rightHalf", "topHalf", "bottomHalf", "horizontalCenterHalf",
                               "topLeftQuarter", "topRightQuarter", "bottomLeftQuarter", "bottomRightQuarter"})
      set.insert(ActionID(std::string(presetPrefix) + preset));
    for (const auto& position : movePositionNames()) set.insert(ActionID("layout.move.position." + position));
    for (const char* id : {"layout.move.macOSCenter", "core.fullscreen.entireScreen", "core.window.minimize",
                           "core.window.closeWindow", "core.quick.hide", "core.restore.undo", "core.restore.initialFrame"})
      set.insert(ActionID(id));
    for (const auto& direction : screenDirectionNames()) set.insert(ActionID("core.screen." + direction));
    return set;
  }();
  return ids;
}

// "core.quick.hide" is in the basic set and needs nothing; "core.quick.minimizeAll" is not and
// needs extendedActions. An empty or unknown id also ends there, so a new free action must be
// added to the basic set.
std::optional<Feature> ActionID::requiredFeature() const {
  if (hasPrefix(cyclePrefix)) return Feature::cycle;
  if (hasPrefix("core.focus.")) return Feature::directionalFocus;
  if (hasPrefix(workspacePrefix)) return Feature::workspaces;
  if (hasPrefix(customLayoutPrefix)) return Feature::customLayouts;
  if (rawValue_ == "core.quick.quitApp") return Feature::quitApp;
  if (basicActionIDs().count(*this)) return std::nullopt;
  return Feature::extendedActions;
}

bool ActionID::isAvailable() const {
  auto feature = requiredFeature();
  return !feature || FeatureGate::isAvailable(*feature);
}

void to_json(nlohmann::json& json, const ActionID& id) { json = id.rawValue(); }

// A value that is not a string throws before the assignment, so the id keeps its old text.
void from_json(const nlohmann::json& json, ActionID& id) { id = ActionID(json.get<std::string>()); }

}  // namespace quillmere
