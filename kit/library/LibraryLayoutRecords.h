// The layout and cycle records: custom grid layouts, cycles (built-in or made by the user) and the
// members of each cycle at their positions. A step names its cycle, and a member its layout, by action
// id text; no SQL reference ties these tables together.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "kit/library/LibraryRecord.h"

namespace quillmere {

struct LayoutRecordFields {
  std::string actionID{};             // "layout.place.custom." + the layout's identifier
  std::string name{};
  std::string gridRectJSON{"{}"};   // {"x":..,"y":..,"width":..,"height":..} in cells of the 12 x 12 grid
  double createdAt{0};              // seconds since 1970-01-01 00:00:00 UTC
  double updatedAt{0};
  std::int64_t schemaVersion{1};
  friend bool operator==(const LayoutRecordFields&, const LayoutRecordFields&) = default;
};

class LayoutRecord : public LibraryRecordBase<LayoutRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<LayoutRecord>;
  using TableColumns = LibraryTableColumns<LayoutRecord>;
  static constexpr std::string_view tableName = "layoutRecord";

  static constexpr auto columns() {
    return std::tuple{column("actionID", &Fields::actionID), column("name", &Fields::name),
                      column("gridRectJSON", &Fields::gridRectJSON), column("createdAt", &Fields::createdAt),
                      column("updatedAt", &Fields::updatedAt), column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const LayoutRecord& a, const LayoutRecord& b) { return recordsEqual(a, b); }
};

struct CycleRecordFields {
  std::string actionID{};  // "layout.cycle." + a built-in slug, or "layout.cycle.user-" + a lower-case UUID
  std::string name{};
  std::int64_t isBuiltin{0};  // a flag: any value but 0 reads as built-in
  std::int64_t sortOrder{0};
  double createdAt{0};  // always 0
  double updatedAt{0};  // always 0
  std::int64_t schemaVersion{1};
  friend bool operator==(const CycleRecordFields&, const CycleRecordFields&) = default;
};

class CycleRecord : public LibraryRecordBase<CycleRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<CycleRecord>;
  using TableColumns = LibraryTableColumns<CycleRecord>;
  static constexpr std::string_view tableName = "cycleRecord";

  static constexpr auto columns() {
    return std::tuple{column("actionID", &Fields::actionID),   column("name", &Fields::name),
                      column("isBuiltin", &Fields::isBuiltin), column("sortOrder", &Fields::sortOrder),
                      column("createdAt", &Fields::createdAt), column("updatedAt", &Fields::updatedAt),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const CycleRecord& a, const CycleRecord& b) { return recordsEqual(a, b); }
};

struct CycleStepRecordFields {
  std::string cycleActionID{};  // the cycle's actionID, not its row id
  std::int64_t positionIndex{0};
  std::string memberActionID{};  // a layout action id
  std::int64_t schemaVersion{1};
  friend bool operator==(const CycleStepRecordFields&, const CycleStepRecordFields&) = default;
};

class CycleStepRecord : public LibraryRecordBase<CycleStepRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<CycleStepRecord>;
  using TableColumns = LibraryTableColumns<CycleStepRecord>;
  static constexpr std::string_view tableName = "cycleStepRecord";

  static constexpr auto columns() {
    return std::tuple{column("cycleActionID", &Fields::cycleActionID), column("positionIndex", &Fields::positionIndex),
                      column("memberActionID", &Fields::memberActionID),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const CycleStepRecord& a, const CycleStepRecord& b) { return recordsEqual(a, b); }
};

}  // namespace quillmere
