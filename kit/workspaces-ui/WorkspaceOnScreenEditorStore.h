// WorkspaceOnScreenEditorStore: the on-screen editor model's port to the workspace library, bound to one
// workspace: read it, insert a new slot at the front, write a list of slot edits, and place or remove a
// slot through the workspace command runner. LiveWorkspaceOnScreenEditorStore is the library's; every
// write is logged when the library refuses it and answered as nothing written. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"
#include "kit/workspaces/StoredWorkspace.h"
#include "kit/workspaces/WorkspaceSlotEdits.h"

namespace quillmere {

class WorkspaceCommandRunner;

// What a new slot is made from: an application by bundle id and name, or a live window.
struct WorkspaceSlotSource {
  std::variant<WorkspaceOnScreenEditorGeometry::PickerApp, WorkspaceWindowSnapshot> value;

  static WorkspaceSlotSource app(WorkspaceOnScreenEditorGeometry::PickerApp app) { return {std::move(app)}; }
  static WorkspaceSlotSource window(WorkspaceWindowSnapshot window) { return {std::move(window)}; }
  friend bool operator==(const WorkspaceSlotSource&, const WorkspaceSlotSource&) = default;
};

class WorkspaceOnScreenEditorStore {
 public:
  virtual ~WorkspaceOnScreenEditorStore() = default;

  virtual const std::string& workspaceID() const = 0;
  // None once the workspace is gone.
  virtual std::optional<StoredWorkspace> workspace() const = 0;
  // A new slot at index 0 with `frameFraction` clipped to the unit square; none when the workspace is
  // gone, the display is not one of its saved displays, the frame keeps no area, or the write failed.
  virtual std::optional<WorkspaceSlotEditRecord> insertSlot(const WorkspaceSlotSource& source, std::int64_t display,
                                                            std::optional<WorkspaceDesktop> desktop, const platform::Rect& frameFraction) = 0;
  // True only when the edits changed the stored content and it was written.
  virtual bool apply(const std::vector<WorkspaceSlotEdit>& edits) = 0;
  // The runner's placement of an existing slot (no display: it keeps display and desktop).
  virtual std::optional<WorkspaceSlotEditRecord> placeSlot(const UUID& slotID, const NormalizedRect& frame,
                                                           std::optional<std::int64_t> display, std::optional<WorkspaceDesktop> desktop) = 0;
  virtual std::optional<WorkspaceSlotEditRecord> removeSlot(const UUID& slotID) = 0;
};

class LiveWorkspaceOnScreenEditorStore final : public WorkspaceOnScreenEditorStore {
 public:
  // `runner` (not owned) outlives the store; by default the shared runner.
  explicit LiveWorkspaceOnScreenEditorStore(std::string workspaceID, WorkspaceCommandRunner* runner = nullptr);

  const std::string& workspaceID() const override { return workspaceID_; }
  std::optional<StoredWorkspace> workspace() const override;
  std::optional<WorkspaceSlotEditRecord> insertSlot(const WorkspaceSlotSource& source, std::int64_t display,
                                                    std::optional<WorkspaceDesktop> desktop, const platform::Rect& frameFraction) override;
  bool apply(const std::vector<WorkspaceSlotEdit>& edits) override;
  std::optional<WorkspaceSlotEditRecord> placeSlot(const UUID& slotID, const NormalizedRect& frame, std::optional<std::int64_t> display,
                                                   std::optional<WorkspaceDesktop> desktop) override;
  std::optional<WorkspaceSlotEditRecord> removeSlot(const UUID& slotID) override;

 private:
  WorkspaceCommandRunner& runner() const;

  const std::string workspaceID_;
  WorkspaceCommandRunner* runner_{nullptr};
};

}  // namespace quillmere
