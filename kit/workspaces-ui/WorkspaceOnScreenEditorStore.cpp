/*
 * Edits one stored workspace for the on-screen editor. Inserting a slot and applying edits take a
 * snapshot from the library, change a copy of its content and write the whole content back, while
 * placing and removing a slot are passed to the command runner with the workspace's id. The store
 * keeps no snapshot between calls, only the id and an optional runner.
 */
#include "kit/workspaces-ui/WorkspaceOnScreenEditorStore.h"

#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceLibrary.h"

namespace quillmere {

LiveWorkspaceOnScreenEditorStore::LiveWorkspaceOnScreenEditorStore(std::string workspaceID, WorkspaceCommandRunner* runner)
    : workspaceID_(std::move(workspaceID)), runner_(runner) {}

WorkspaceCommandRunner& LiveWorkspaceOnScreenEditorStore::runner() const {
  // A null runner_ stands for the shared runner, which is looked up on each call rather than
  // stored.
  return runner_ ? *runner_ : WorkspaceCommandRunner::shared();
}

std::optional<StoredWorkspace> LiveWorkspaceOnScreenEditorStore::workspace() const {
  return WorkspaceLibrary::storedWorkspaceSnapshot(workspaceID_);
}

std::optional<WorkspaceSlotEditRecord> LiveWorkspaceOnScreenEditorStore::insertSlot(const WorkspaceSlotSource& source, std::int64_t display,
                                                                                    std::optional<WorkspaceDesktop> desktop,
                                                                                    const platform::Rect& frameFraction) {
  const auto stored = workspace();
  if (!stored) return std::nullopt;
  WorkspaceSlot slot;
  slot.id = UUID::random();
  // A desktop named by the caller is kept; the runner is asked for the display's current one only
  // when none was given.
  if (!desktop) desktop = runner().currentDesktop(display, stored->content);
  if (!isValidDisplayIndex(stored->content, display)) return std::nullopt;
  // A frame hanging over an edge keeps only its inner part: x 0.8 with width 0.4 is stored as x
  // 0.8 with width 0.2.
  const platform::Rect clipped = frameFraction.intersection(platform::Rect{0, 0, 1, 1});
  if (clipped.isEmpty()) return std::nullopt;
  slot.frameFraction = NormalizedRect{clipped.x(), clipped.y(), clipped.width(), clipped.height()};
  slot.displayIndex = display;
  slot.windowSelector.titleMatch = WindowSelector::TitleMatch::similar;
  if (const auto* window = std::get_if<WorkspaceWindowSnapshot>(&source.value)) {
    slot.app = AppIdentifier{window->bundleID, window->appName};
    slot.windowSelector.titleSnapshot = window->title;
  } else {
    const auto& app = std::get<WorkspaceOnScreenEditorGeometry::PickerApp>(source.value);
    slot.app = AppIdentifier{app.bundleID, app.name};
  }
  slot.desktop = desktop;
  WorkspaceContent content = stored->content;
  content.slots.insert(content.slots.begin(), slot);
  // The library's write logs its own refusal.
  if (!WorkspaceLibrary::write(content, workspaceID_)) return std::nullopt;
  // The index in the record has to match the insertion position above.
  return insertRecord(slot, 0);
}

bool LiveWorkspaceOnScreenEditorStore::apply(const std::vector<WorkspaceSlotEdit>& edits) {
  const auto stored = workspace();
  if (!stored) return false;
  const WorkspaceContent content = applying(stored->content, edits);
  // Edits that cancel out or change nothing end here, without a write.
  if (content == stored->content) return false;
  return WorkspaceLibrary::write(content, workspaceID_);
}

std::optional<WorkspaceSlotEditRecord> LiveWorkspaceOnScreenEditorStore::placeSlot(const UUID& slotID, const NormalizedRect& frame,
                                                                                   std::optional<std::int64_t> display,
                                                                                   std::optional<WorkspaceDesktop> desktop) {
  return runner().placeSlot(workspaceID_, slotID, display, std::move(desktop), frame);
}

std::optional<WorkspaceSlotEditRecord> LiveWorkspaceOnScreenEditorStore::removeSlot(const UUID& slotID) {
  return runner().removeSlot(workspaceID_, slotID);
}

}  // namespace quillmere
