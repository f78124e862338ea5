// The three settings records: each maps a table that holds one row (the singleton) under a fixed id
// that is the same in every library, so that synchronised libraries meet on one row. Trigger settings,
// feature behaviour and the palette's position. They define no equality of their own.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "kit/library/LibraryRecord.h"
#include "kit/library/LibrarySettings.h"

namespace quillmere {

// The nine settings fields come from the base, so settings() can be called on a record directly;
// it ignores the five fields added here.
struct TriggerSettingsRecordFields : TriggerSettingsText {
  // Retired switches: folded into the presentations and kept at these resting values.
  std::string gestureTiming{"immediate"};  // "immediate" or "release"
  // At rest this switch is true while the two below are false. As field defaults, these values are
  // also what a NULL column decodes to.
  bool gestureShowsOutline{true};
  bool keyboardShowsOutline{false};
  bool paletteShowsOutline{false};
  std::int64_t schemaVersion{1};

  // The row of the settings, the retired switches at rest.
  static TriggerSettingsRecordFields of(const TriggerSettings& settings) {
    TriggerSettingsRecordFields f;
    // Assigning through the base reference replaces only the inherited fields and leaves the five
    // others at their initialisers. Passing the result to upsertRecord therefore also resets the
    // retired switches and schemaVersion in the stored row; upsertRecordColumns leaves columns it
    // is not given as stored.
    static_cast<TriggerSettingsText&>(f) = TriggerSettingsText::of(settings);
    return f;
  }
};

// The inherited constructor accepts any id, so the caller has to pass singletonID() to reach the
// shared row.
class TriggerSettingsRecord : public LibraryRecordBase<TriggerSettingsRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<TriggerSettingsRecord>;
  using TableColumns = LibraryTableColumns<TriggerSettingsRecord>;
  // This name and the strings in columns() go into the SQL as they stand. A member can be renamed
  // freely if its pointer follows, but a changed string makes the statements look for another
  // table or column.
  static constexpr std::string_view tableName = "triggerSettingsRecord";
  // A1B2C3D4-E5F6-7890-ABCD-EF1234567890
  static const UUID& singletonID();

  static constexpr auto columns() {
    // The order here differs from the struct's, where the modifier comes first. Nothing relies on
    // the struct's order: select list, arguments and decoding all walk this tuple. With `id` at
    // index 0, the modifier is read from index 3 and schemaVersion from 14. Pointers to inherited
    // fields have the type of the base's members, so the elements do not share one Fields type;
    // forEachColumn copes because it takes a generic callable.
    return std::tuple{column("triggerKeyboardEnabled", &Fields::triggerKeyboardEnabled),
                      column("triggerHotkeyEnabled", &Fields::triggerHotkeyEnabled),
                      column("gestureTriggerModifier", &Fields::gestureTriggerModifier),
                      column("triggerTrackpadGestureEnabled", &Fields::triggerTrackpadGestureEnabled),
                      column("triggerMouseGestureEnabled", &Fields::triggerMouseGestureEnabled),
                      column("triggerPaletteEnabled", &Fields::triggerPaletteEnabled),
                      column("gesturePresentation", &Fields::gesturePresentation),
                      column("keyboardPresentation", &Fields::keyboardPresentation),
                      column("palettePresentation", &Fields::palettePresentation),
                      column("gestureTiming", &Fields::gestureTiming),
                      column("gestureShowsOutline", &Fields::gestureShowsOutline),
                      column("keyboardShowsOutline", &Fields::keyboardShowsOutline),
                      column("paletteShowsOutline", &Fields::paletteShowsOutline),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
};

// The behaviour settings as they are stored, one column each.
struct BehaviorRecordFields : BehaviorSettings {
  std::int64_t schemaVersion{1};
};

// BehaviorSettings holds only booleans and a double, which bind directly, so this record needs no
// text form and can be used wherever a BehaviorSettings reference is expected.
class BehaviorRecord : public LibraryRecordBase<BehaviorRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<BehaviorRecord>;
  using TableColumns = LibraryTableColumns<BehaviorRecord>;
  static constexpr std::string_view tableName = "behaviorRecord";
  // E5F6A7B8-C9D0-1234-EF01-345678901234
  static const UUID& singletonID();

  static constexpr auto columns() {
    // Swapping the members of two boolean columns would still compile and would exchange their
    // stored values, so check each name against its pointer.
    return std::tuple{column("linkedResizeEnabled", &Fields::linkedResizeEnabled),
                      column("pinchToCloseEnabled", &Fields::pinchToCloseEnabled),
                      column("dockGesturesEnabled", &Fields::dockGesturesEnabled),
                      column("dockPreviewsEnabled", &Fields::dockPreviewsEnabled),
                      column("gestureHapticsEnabled", &Fields::gestureHapticsEnabled),
                      column("paletteHapticsEnabled", &Fields::paletteHapticsEnabled),
                      column("dockGestureHapticsEnabled", &Fields::dockGestureHapticsEnabled),
                      column("dockPreviewHapticsEnabled", &Fields::dockPreviewHapticsEnabled),
                      column("dockPreviewShowDelay", &Fields::dockPreviewShowDelay),
                      column("switcherEnabled", &Fields::switcherEnabled),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
};

// Unlike the other two records' fields, these have no settings struct as a base. Decoding does not
// clamp the positions: a stored 1.7 reads as 1.7, while NULL gives 0.5 for X and 0.0 for Y.
struct PaletteLayoutPrefRecordFields {
  double customRelativeX{0.5};
  double customRelativeY{0.0};
  bool followsMouse{false};
  std::int64_t schemaVersion{1};
};

class PaletteLayoutPrefRecord : public LibraryRecordBase<PaletteLayoutPrefRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<PaletteLayoutPrefRecord>;
  using TableColumns = LibraryTableColumns<PaletteLayoutPrefRecord>;
  static constexpr std::string_view tableName = "paletteLayoutPrefRecord";
  // B2C3D4E5-F6A7-8901-BCDE-F12345678901
  static const UUID& singletonID();

  static constexpr auto columns() {
    // Four columns after `id` make five placeholders in an insert and indexes 0 to 4 in a decode.
    // A column added here must already exist in the table, because each select and insert names
    // it.
    return std::tuple{column("customRelativeX", &Fields::customRelativeX),
                      column("customRelativeY", &Fields::customRelativeY),
                      column("followsMouse", &Fields::followsMouse), column("schemaVersion", &Fields::schemaVersion)};
  }
};

}  // namespace quillmere
