// LibraryRepository: the repository operations that first-run seeding reaches through an interface.
// Each opens one write transaction of its own on the library database: committed whole, or rolled back
// at its first error, which it throws.
#pragma once

#include <string>
#include <vector>

#include "kit/library/LibraryDeletion.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

// The defaults of a new library.
struct FirstRunDefaults {
  LibraryRuntimeSnapshot::TriggerSettings triggerSettings;
  LibraryRuntimeSnapshot::Behavior behavior;
  GestureLevels gestureLevels;
  std::vector<ActionID> paletteActionIDs;
  double paletteX{0.5};
  double paletteY{0.0};
  bool paletteFollowsMouse{false};
};

class LibraryRepository {
 public:
  virtual ~LibraryRepository() = default;

  virtual void applyDefaultShortcuts() = 0;
  virtual void saveGestureLevels(const GestureLevels& levels) = 0;
  virtual void saveCycle(const ActionID& actionID, const std::string& name, bool isBuiltin, std::int64_t sortOrder) = 0;
  virtual void setCycleSteps(const std::vector<ActionID>& memberIDs, const ActionID& cycleActionID) = 0;
  virtual LibraryDeletion deleteAction(const ActionID& actionID) = 0;
  virtual void setPaletteItems(const std::vector<ActionID>& actionIDs) = 0;
  virtual void setPalettePosition(double x, double y) = 0;
  virtual void setPaletteFollowsMouse(bool followsMouse) = 0;
  virtual void saveTriggerSettings(const LibraryRuntimeSnapshot::TriggerSettings& settings) = 0;
  virtual void saveBehavior(const LibraryRuntimeSnapshot::Behavior& behavior) = 0;
  // In one write: when the library is empty (no shortcut bindings and no trigger settings), writes the
  // trigger settings, behaviour, gesture levels, palette items, default shortcuts, palette position and
  // follows-mouse switch of `defaults`. Answers whether it wrote them.
  virtual bool applyFirstRunDefaultsIfEmpty(const FirstRunDefaults& defaults) = 0;
};

}  // namespace quillmere
