// WorkspaceWindowDetailsSheet: the sheet that edits one window slot of a saved workspace: how a restore
// recognises the window and where it puts it, through a draft that nothing writes until Done (one
// workspace update, merged over edits made elsewhere meanwhile; nothing when nothing changed), Cancel
// dropping it, and Remove, which deletes the slot at once and offers one undo through a toast and the
// window's undo stack. A failed save or removal keeps the sheet open with a warning badge. The workspace
// window builds the sheet for the router's details entry on every draw (forSlot) and presents it; the draft
// is made when it is first presented and kept while the host redraws. Main thread.
//
//   view.sheet(request, [=](const Request& r) { return ui::View(*WorkspaceWindowDetailsSheet::forSlot(entry, r.slotID, onToast)); })
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspaceSlotDraft.h"
#include "kit/workspaces/WorkspacePlacementLayouts.h"
#include "platform/ui/Environment.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

// The rule across the sheet between its header, form and action bar.
struct WorkspaceSheetSeparator {
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceSheetSeparator&, const WorkspaceSheetSeparator&) = default;
};

struct WorkspaceWindowDetailsSheet {
  static constexpr double width = 600;

  CatalogAction workspace;
  WorkspaceSlot slot;
  std::string appName;
  // The slot's display among the saved displays; none when its index lies outside them.
  std::optional<std::string> displayLabel;
  // The subtitle names the display (more than one screen is connected).
  bool namesDisplay{false};
  std::optional<DisplayTopology::DisplayInfo> display;
  bool hasSameTitleSibling{false};
  // The host window's inline toast; no operation of the sheet calls it.
  std::function<void(const InlineToastMessage&)> onToast;
  // Closes the sheet; empty: the presentation's own dismiss action.
  platform::ui::DismissAction dismiss;

  // What lives while the sheet is presented: the draft, made from the slot at first presentation, and
  // whether the last save or removal failed.
  struct Presented {
    platform::ui::State<WorkspaceSlotDraft> draft;
    platform::ui::State<bool> writeFailed;
    platform::ui::DismissAction dismiss;
  };

  // The sheet for `slotID` of the workspace entry as it is now (the sheet builder of the window content):
  // none when the entry is not a workspace or has no such slot. The name, the display's label and the
  // same-title mark come from the slot's application, saved displays and siblings; `namesDisplay` from the
  // screens connected now.
  static std::optional<WorkspaceWindowDetailsSheet> forSlot(const CatalogAction& entry, const UUID& slotID,
                                                            std::function<void(const InlineToastMessage&)> onToast);

  // "TITLE" or "TITLE · DISPLAY"; the title is "No title" for a window saved without one.
  static std::string windowTitle(const WorkspaceSlot& slot);
  static std::string subtitleText(const std::string& title, const std::optional<std::string>& displayLabel, bool namesDisplay);
  // The placement layouts of the current registry.
  static WorkspacePlacementLayouts currentPlacementLayouts();

  // The actions. Done commits a field being edited, then saves on the next turn of the main loop with the
  // sheet as it was when pressed and the draft as it is then.
  void removeSlot(const Presented& presented) const;
  void cancel(const Presented& presented) const;
  void done(const Presented& presented) const;
  void save(const Presented& presented) const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
