// The binding and palette records: keyboard shortcuts and gestures bound to actions, the gesture
// levels with their extra modifiers, the palette (one, under a fixed id) and its action cards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "kit/library/LibraryRecord.h"

namespace quillmere {

// The plain values of one shortcut row. The defaulted comparison covers every field, schemaVersion
// included, so two bindings that differ only in version are unequal.
struct ShortcutBindingRecordFields {
  std::string actionID{};
  std::int64_t keyCode{0};        // a virtual key code (unsigned 16 bits, unchecked here)
  std::int64_t modifierFlags{0};  // the event modifier-flag bits; Command alone is 0x100000
  std::int64_t schemaVersion{1};
  friend bool operator==(const ShortcutBindingRecordFields&, const ShortcutBindingRecordFields&) = default;
};

// The record adds no data of its own: the values live in the fields struct given to the base,
// whose constructors it inherits. The two aliases may name the class while it is still incomplete,
// since an alias alone does not instantiate the template.
class ShortcutBindingRecord : public LibraryRecordBase<ShortcutBindingRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<ShortcutBindingRecord>;
  using TableColumns = LibraryTableColumns<ShortcutBindingRecord>;
  static constexpr std::string_view tableName = "shortcutBindingRecord";

  // Pairs each column name with a pointer to the member that holds its value. The pointers belong
  // to no particular record, so one static description fits them all. A field added to the struct
  // does not appear here by itself; it needs its own entry.
  static constexpr auto columns() {
    return std::tuple{column("actionID", &Fields::actionID), column("keyCode", &Fields::keyCode),
                      column("modifierFlags", &Fields::modifierFlags), column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const ShortcutBindingRecord& a, const ShortcutBindingRecord& b) { return recordsEqual(a, b); }
};

// A gesture is stored under its own name, except the two second-stage pinches.
inline constexpr const char* kStoredGestureMagnifyOutSecondStage = "pendingMinimize";
// These texts are what rows contain, so a changed constant would no longer match rows already
// written. Code that goes between a gesture and its row has to translate both second-stage
// pinches.
inline constexpr const char* kStoredGestureMagnifyInSecondStage = "pendingFullscreen";

// Marks a gesture switched off at its level.
inline constexpr const char* kGestureDisabledActionID = "__gesture_disabled__";

// One gesture at one level and the action it runs. There is no on/off field: the reserved id in
// actionID says that the gesture is off, so a reader must test for it before treating the text as
// an action.
struct GestureBindingRecordFields {
  std::string gesture{};  // the gesture's stored text ("swipeLeft", ..., "pendingMinimize", ...)
  std::int64_t levelIndex{0};
  std::string actionID{};  // or "__gesture_disabled__"
  std::int64_t schemaVersion{1};
  friend bool operator==(const GestureBindingRecordFields&, const GestureBindingRecordFields&) = default;
};

class GestureBindingRecord : public LibraryRecordBase<GestureBindingRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<GestureBindingRecord>;
  using TableColumns = LibraryTableColumns<GestureBindingRecord>;
  static constexpr std::string_view tableName = "gestureBindingRecord";

  // The gesture is stored as text and the level as a number, so a row holds no reference to a
  // level record's id.
  static constexpr auto columns() {
    return std::tuple{column("gesture", &Fields::gesture), column("levelIndex", &Fields::levelIndex),
                      column("actionID", &Fields::actionID), column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const GestureBindingRecord& a, const GestureBindingRecord& b) { return recordsEqual(a, b); }
};

// The level is identified by its number, as in GestureBindingRecordFields, so renumbering levels
// concerns both kinds of row. An absent aux equals only another absent one; an empty text is a
// different value.
struct GestureLevelRecordFields {
  std::int64_t levelIndex{0};
  std::optional<std::string> aux{};  // the level's extra modifier ("option", ...); none for a level without one
  std::int64_t schemaVersion{1};
  friend bool operator==(const GestureLevelRecordFields&, const GestureLevelRecordFields&) = default;
};

class GestureLevelRecord : public LibraryRecordBase<GestureLevelRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<GestureLevelRecord>;
  using TableColumns = LibraryTableColumns<GestureLevelRecord>;
  static constexpr std::string_view tableName = "gestureLevelRecord";

  // The members differ in type, here an integer and an optional text, which is why the description
  // is a tuple and not an array.
  static constexpr auto columns() {
    return std::tuple{column("levelIndex", &Fields::levelIndex), column("aux", &Fields::aux),
                      column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const GestureLevelRecord& a, const GestureLevelRecord& b) { return recordsEqual(a, b); }
};

// Holds no list of cards. Each card points to its palette through paletteID instead, so adding or
// moving a card leaves this row unchanged.
struct PaletteRecordFields {
  std::string name{};
  std::int64_t schemaVersion{1};
  friend bool operator==(const PaletteRecordFields&, const PaletteRecordFields&) = default;
};

class PaletteRecord : public LibraryRecordBase<PaletteRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<PaletteRecord>;
  using TableColumns = LibraryTableColumns<PaletteRecord>;
  static constexpr std::string_view tableName = "paletteRecord";
  // The library's one palette: C3D4E5F6-A7B8-9012-CDEF-123456789012.
  static const UUID& defaultID();

  static constexpr auto columns() {
    return std::tuple{column("name", &Fields::name), column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const PaletteRecord& a, const PaletteRecord& b) { return recordsEqual(a, b); }
};

// One card of a palette. A new value already points to the library's one palette, because the
// initialiser calls PaletteRecord::defaultID(); that class must therefore stay defined above this
// struct.
struct PaletteItemRecordFields {
  UUID paletteID{PaletteRecord::defaultID()};
  std::string actionID{};
  // Starts at 0 in every new value. The struct does no numbering, so code that adds several cards
  // must give them their positions.
  std::int64_t positionIndex{0};
  std::int64_t schemaVersion{1};
  friend bool operator==(const PaletteItemRecordFields&, const PaletteItemRecordFields&) = default;
};

class PaletteItemRecord : public LibraryRecordBase<PaletteItemRecordFields> {
 public:
  using LibraryRecordBase::LibraryRecordBase;
  using Draft = RecordDraft<PaletteItemRecord>;
  using TableColumns = LibraryTableColumns<PaletteItemRecord>;
  static constexpr std::string_view tableName = "paletteItemRecord";

  static constexpr auto columns() {
    // paletteID is an ordinary column here; this description does not itself state that the
    // palette's row must exist.
    return std::tuple{column("paletteID", &Fields::paletteID), column("actionID", &Fields::actionID),
                      column("positionIndex", &Fields::positionIndex), column("schemaVersion", &Fields::schemaVersion)};
  }
  friend bool operator==(const PaletteItemRecord& a, const PaletteItemRecord& b) { return recordsEqual(a, b); }
};

}  // namespace quillmere
