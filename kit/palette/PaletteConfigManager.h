// PaletteConfigManager: the layout palette's active configuration, the ordered action ids its cards show,
// taken from each library snapshot the library graph applies, and the runnable actions of those ids.
// Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/execution/ActionID.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

class ActionRegistry;

struct PaletteConfig {
  std::string name;
  std::vector<ActionID> actionIDs;
  double createdAt{0};  // seconds since 1970
  double updatedAt{0};
  friend bool operator==(const PaletteConfig&, const PaletteConfig&) = default;
};

class PaletteConfigManager {
 public:
  static constexpr const char* didChangeNotification = "paletteConfigDidChange";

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
