// LibraryBackup: the whole layout library as one JSON document of format version 1: custom layouts,
// workspaces, the palette, shortcut and gesture bindings, gesture levels, trigger settings, behaviour
// switches and the user's cycles. No built-in presets or cycles, no row ids, no times, no per-machine
// preferences. The same bytes are the exported ".quillmere-library.json" file, the iCloud backup payload
// and the safety copy an import writes first.
//
// Writing: LibraryBackup(snapshot) then encoded(): pretty-printed, keys sorted at every level, arrays in
// a fixed order, so an unchanged library always gives the same bytes. Reading is the importer's
// (LibraryBackupImporter), by the rules of each object below: members with other names are ignored,
// optional members may be missing or null, a value of the wrong type fails the whole document.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/appearance/GridRect.h"
#include "kit/library/LibrarySettings.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

struct LibraryRuntimeSnapshot;

// Why a backup could not be read. The kind and its values are what callers classify and compare; the
// description (what()) is the sentence a log line carries: the reason the importer found ("workspace X
// has 1,001 windows (at most 1,000)", "the file is not JSON: ...").
class LibraryBackupError : public std::runtime_error {
 public:
  enum class Kind {
    unsupportedVersion,
    danglingReference,
    duplicate,
    malformed,
    emptyIdentifier,
    layoutOutsideGrid,
    workspaceTooLarge,
    textTooLong
  };

  static LibraryBackupError unsupportedVersion(std::int64_t found, std::int64_t expected) {
    return LibraryBackupError(Kind::unsupportedVersion, {}, found, expected);
  }
  static LibraryBackupError danglingReference(std::string reference) {
    return LibraryBackupError(Kind::danglingReference, std::move(reference), 0, 0);
  }
  static LibraryBackupError duplicate(std::string identifier) {
    return LibraryBackupError(Kind::duplicate, std::move(identifier), 0, 0);
  }
  // `reason` says what did not fit; it is the description only and takes no part in equality.
  static LibraryBackupError malformed(std::string reason = {}) { return LibraryBackupError(Kind::malformed, {}, 0, 0, std::move(reason)); }
  // An action id that is its prefix alone ("layout.place.custom.", ...): the id itself.
  static LibraryBackupError emptyIdentifier(std::string actionID) {
    return LibraryBackupError(Kind::emptyIdentifier, std::move(actionID), 0, 0);
  }
  // A custom layout whose rectangle is not whole cells of the grid: the layout's action id.
  static LibraryBackupError layoutOutsideGrid(std::string actionID) {
    return LibraryBackupError(Kind::layoutOutsideGrid, std::move(actionID), 0, 0);
  }

  // A workspace beyond WorkspaceContent's bounds: its action id, and "slots" or "displays" with the
  // count found and the bound.
  static LibraryBackupError workspaceTooLarge(std::string actionID, const char* what, std::int64_t found, std::int64_t bound) {
    return LibraryBackupError(Kind::workspaceTooLarge, std::move(actionID) + " " + what, found, bound);
  }
  // A name or a slot's text beyond LibraryNames' bounds: the action id; the description is `subject`
  // ("the name of layout.place.custom.A") and the reason ("has 300 characters (at most 256)").
  static LibraryBackupError textTooLong(std::string actionID, const std::string& subject, const std::string& reason) {
    return LibraryBackupError(Kind::textTooLong, std::move(actionID), 0, 0, subject + " " + reason);
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }  // the reference, the repeated or refused identifier
  std::int64_t found() const { return found_; }
  std::int64_t expected() const { return expected_; }

  friend bool operator==(const LibraryBackupError& a, const LibraryBackupError& b) {
    return a.kind_ == b.kind_ && a.text_ == b.text_ && a.found_ == b.found_ && a.expected_ == b.expected_;
  }

 private:
  LibraryBackupError(Kind kind, std::string text, std::int64_t found, std::int64_t expected, std::string reason = {});
  Kind kind_;
  std::string text_;
  std::int64_t found_;
  std::int64_t expected_;
};

// encoded() refuses a value JSON cannot hold (a number that is not finite).
class LibraryBackupEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LibraryBackup {
  static constexpr std::int64_t currentVersion = 1;

  struct LayoutDTO {
    std::string actionID;
    std::string name;
    GridRect gridRect;
    friend bool operator==(const LayoutDTO&, const LayoutDTO&) = default;
  };
  struct WorkspaceDTO {
    std::string actionID;
    std::string name;
    WorkspaceContent content;
    friend bool operator==(const WorkspaceDTO&, const WorkspaceDTO&) = default;
  };
  struct CycleDTO {
    std::string actionID;
    std::string name;
    std::int64_t sortOrder{0};
    std::vector<std::string> members;
    friend bool operator==(const CycleDTO&, const CycleDTO&) = default;
  };
  struct ShortcutDTO {
    std::int64_t keyCode{0};
    std::int64_t modifierFlags{0};  // the unsigned flag word's bits as a signed integer
    friend bool operator==(const ShortcutDTO&, const ShortcutDTO&) = default;
  };
  struct PaletteDTO {
    std::vector<std::string> actions;
    double customRelativeX{0.5};
    double customRelativeY{0.0};
    bool followsMouse{false};
    friend bool operator==(const PaletteDTO&, const PaletteDTO&) = default;
  };
  struct GesturesDTO {
    // gesture name -> level text ("0", "1", ...) -> action id
    std::map<std::string, std::map<std::string, std::string>> bindings;
    // one entry per level from level 0: the extra modifier's name, or none
    std::vector<std::optional<std::string>> levels;
    friend bool operator==(const GesturesDTO&, const GesturesDTO&) = default;
  };
  // Names as the file holds them (the replace applies the fall-back to a name it does not know).
  struct TriggerSettingsDTO : TriggerSettingsText {
    // Older files only; never written.
    std::optional<std::string> gestureTiming;
    std::optional<bool> gestureShowsOutline;
    std::optional<bool> keyboardShowsOutline;
    std::optional<bool> paletteShowsOutline;

    static TriggerSettingsDTO of(const TriggerSettings& settings) {
      TriggerSettingsDTO dto;
      static_cast<TriggerSettingsText&>(dto) = TriggerSettingsText::of(settings);
      return dto;
    }
    friend bool operator==(const TriggerSettingsDTO&, const TriggerSettingsDTO&) = default;
  };
  // A member missing from the file reads as the default.
  struct BehaviorDTO : BehaviorSettings {
    // The file holds switcherEnabled: a file from before the switcher has neither it nor its shortcuts,
    // and is written again without it.
    bool hasSwitcherEnabled{false};
    friend bool operator==(const BehaviorDTO&, const BehaviorDTO&) = default;
  };
  // The legacy single haptics switch of older files: read as the four switches' default, never kept.
  static constexpr const char* kSingleHapticsSwitchKey = "enableHapticFeedback";

  std::int64_t version{currentVersion};
  std::vector<LayoutDTO> layouts;
  std::vector<WorkspaceDTO> workspaces;
  PaletteDTO palette;
  std::map<std::string, ShortcutDTO> shortcuts;
  GesturesDTO gestures;
  TriggerSettingsDTO triggerSettings;
  BehaviorDTO behavior;
  std::vector<CycleDTO> cycles;

  LibraryBackup() = default;
  // The backup of a snapshot (version 1); cannot fail.
  explicit LibraryBackup(const LibraryRuntimeSnapshot& snapshot);

  // The document's bytes (UTF-8). Throws LibraryBackupEncodingError for a number that is not finite.
  std::string encoded() const;
  nlohmann::json toJSON() const;  // throws LibraryBackupEncodingError likewise
  // Reads a whole document by the rules of each object; throws DecodingError (or the JSON library's
  // error) at the first member that does not fit. The importer turns every failure into `malformed`.
  static LibraryBackup fromJSON(const nlohmann::json& document);

  friend bool operator==(const LibraryBackup&, const LibraryBackup&) = default;
};

}  // namespace quillmere
