// PaletteConfigManager: the layout palette's active configuration, the ordered action ids its cards show,
// taken from each library snapshot the library graph applies, and the runnable actions of those ids; and
// the names of the two notifications by which the palette learns that its cards or its position changed.
// Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/execution/Action.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/ActionID.h"

namespace quillmere {

class ActionRegistry;

struct PaletteConfig {
  std::string name;
  std::vector<ActionID> actionIDs;
  double createdAt{0};  // seconds since 1970
  double updatedAt{0};
  friend bool operator==(const PaletteConfig&, const PaletteConfig&) = default;
};

// {"name", "actionIDs", "createdAt", "updatedAt"} in that order, times as seconds since 1970; decoding
// requires all four and throws nlohmann::json::exception otherwise.
void to_json(nlohmann::ordered_json& json, const PaletteConfig& config);
void from_json(const nlohmann::ordered_json& json, PaletteConfig& config);

class PaletteConfigManager {
 public:
  // Posted by the library graph when the catalogue or the palette's ids changed.
  static constexpr const char* didChangeNotification = "paletteConfigDidChange";
  // Posted by the palette position editor when the user moves the palette (any object).
  static constexpr const char* positionDidChangeNotification = "palettePositionDidChange";

  // `now` reads the wall clock (none: the system clock).
  explicit PaletteConfigManager(const ActionRegistry& registry, std::function<double()> now = {});

  // Adopts the snapshot's palette ids; true when they changed (same ids in the same order: no change,
  // dates kept).
  bool update(const LibraryRuntimeSnapshot& snapshot);
  // The registered, available actions of the active ids, in order; unknown ids are skipped.
  std::vector<Action> resolvedActions() const;

  const PaletteConfig& activeConfig() const { return activeConfig_; }

 private:
  const ActionRegistry& registry_;
  std::function<double()> now_;
  PaletteConfig activeConfig_;
};

}  // namespace quillmere
