// LayoutsSettingsView: the Palette pane: whether dragging a window shows the palette, how actions run
// from it are presented, where the panel shows (near the cursor, at an anchor, or at a custom position
// set in the position editor), its haptics, and the palette editor grid. Following the mouse is switched
// off when the position editor announces a stored position. The title bar's restore command reaches it
// through PalettePaneCommands; a request made while the pane was hidden is asked when it appears.
// Main thread.
//
//   SettingsPaneViews::setPane(SettingsPrimaryTab::palette, [] { return View(LayoutsSettingsView{&store}); });
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/ui/SettingsFormPopup.h"
#include "platform/runloop/Promise.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct PalettePositionChoice {
  enum class Kind { nearCursor, anchor, custom };
  Kind kind{Kind::nearCursor};
  std::string anchorID;  // for `anchor`

  static PalettePositionChoice nearCursor() { return {Kind::nearCursor, {}}; }
  static PalettePositionChoice anchor(std::string id) { return {Kind::anchor, std::move(id)}; }
  static PalettePositionChoice custom() { return {Kind::custom, {}}; }

  struct PlacementUpdate {
    bool followsMouse{false};
    std::optional<std::pair<double, double>> position;
    friend bool operator==(const PlacementUpdate&, const PlacementUpdate&) = default;
  };
  // The library change the choice stands for; none for `custom` and for an unknown anchor.
  std::optional<PlacementUpdate> placementUpdate() const;
  // "nearCursor", "anchor ID" or "custom".
  std::string description() const;
  friend bool operator==(const PalettePositionChoice&, const PalettePositionChoice&) = default;
};

struct LayoutsSettingsView {
  const LibrarySnapshotStore* snapshotStore{nullptr};

  static constexpr const char* positionWriteFailedMessage = "LayoutsSettingsView palette position update failed";

  // The choice matching a palette configuration: near the cursor while following the mouse, else the
  // first anchor within 0.001 on both axes, else custom.
  static PalettePositionChoice positionChoice(const LibraryRuntimeSnapshot::PaletteConfig& config);
  // The pop-up's entries: near the cursor; the nine anchors, and a disabled custom entry while custom.
  static std::vector<std::vector<SettingsFormPopupOption<PalettePositionChoice>>> positionChoiceSections(
      const PalettePositionChoice& current);
  // Stores what a chosen entry stands for; nothing for a choice that stands for no change.
  static void selectPositionChoice(const PalettePositionChoice& choice, const LibrarySnapshotStore& store);
  // One write: the position when given (a failure skips the rest), then following the mouse unless it
  // already has that value.
  static void writePalettePosition(bool followsMouse, std::optional<std::pair<double, double>> position,
                                   const LibrarySnapshotStore& store);

  static constexpr const char* restoreFailedMessage = "Restore default palette layouts failed";
  // Asks through a modal alert (Cancel first and default, so Return cancels); answers the chosen button,
  // 1 for Restore.
  static platform::Future<std::size_t> confirmRestoreDefaults();
  // The palette's default layouts back, through the shared write feedback.
  static void restoreDefaultLayouts();

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const LayoutsSettingsView&, const LayoutsSettingsView&) = default;
};

}  // namespace quillmere
