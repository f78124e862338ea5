// The workspace records: one saved workspace, and one window slot of a workspace at its place. The JSON
// columns hold the texts of other subsystems' values (display topology, behaviour, application, window
// selector) and of the slot's placement (WorkspaceSlotPlacementPayload.h); the records never look
// inside them, and equality compares the texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "kit/library/LibraryRecord.h"

namespace quillmere {

struct WorkspaceRecordFields {
  std::string actionID{};  // "workspace.place." + an upper-case UUID
  std::string name{};
  bool autoApplyOnTopologyMatch{false};
  bool launchMissingApps{false};
  std::optional<std::string> displayTopologyJSON{};  // none: no display set
  std::optional<std::string> behaviorJSON{};         // none: no triggers, policy or automatic-name mark
  double createdAt{0};                             // seconds since 1970-01-01 00:00:00 UTC
  double updatedAt{0};
  std::int64_t schemaVersion{1};
  friend bool operator==(const WorkspaceRecordFields&, const WorkspaceRecordFields&) = default;
};

class WorkspaceRecord : public LibraryRecordBase<WorkspaceRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<WorkspaceRecord>;
  using TableColumns = LibraryTableColumns<WorkspaceRecord>;
  static constexpr std::string_view tableName = "workspaceRecord";

  static constexpr auto columns() {
    return std::tuple{column("actionID", &Fields::actionID),
                      column("name", &Fields::name),
                      column("autoApplyOnTopologyMatch", &Fields::autoApplyOnTopologyMatch),
                      column("launchMissingApps", &Fields::launchMissingApps),
                      column("displayTopologyJSON", &Fields::displayTopologyJSON),
                      column("behaviorJSON", &Fields::behaviorJSON),
                      column("createdAt", &Fields::createdAt),
                      column("updatedAt", &Fields::updatedAt),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const WorkspaceRecord& a, const WorkspaceRecord& b) { return recordsEqual(a, b); }
};

struct WorkspaceSlotRecordFields {
  // The owning workspace row's id. Left out, it is a fresh random UUID that names no workspace (so an
  // insert fails the table's reference); writers always give it.
  UUID workspaceID{UUID::random()};
  std::int64_t positionIndex{0};
  std::string appJSON{"{}"};
  std::string placementJSON{"{}"};
  std::int64_t displayIndex{0};
  std::string windowSelectorJSON{"{}"};
  std::int64_t schemaVersion{1};
  friend bool operator==(const WorkspaceSlotRecordFields&, const WorkspaceSlotRecordFields&) = default;
};

// Slot ids are free (not canonical): the id of the workspace model's slot.
class WorkspaceSlotRecord : public LibraryRecordBase<WorkspaceSlotRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<WorkspaceSlotRecord>;
  using TableColumns = LibraryTableColumns<WorkspaceSlotRecord>;
  static constexpr std::string_view tableName = "workspaceSlotRecord";

  static constexpr auto columns() {
    return std::tuple{column("workspaceID", &Fields::workspaceID),
                      column("positionIndex", &Fields::positionIndex),
                      column("appJSON", &Fields::appJSON),
                      column("placementJSON", &Fields::placementJSON),
                      column("displayIndex", &Fields::displayIndex),
                      column("windowSelectorJSON", &Fields::windowSelectorJSON),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const WorkspaceSlotRecord& a, const WorkspaceSlotRecord& b) { return recordsEqual(a, b); }
};

}  // namespace quillmere
