// WorkspaceWindowSections: the list of one workspace's windows in the workspace window's detail pane. The
// slots are grouped by display (one form section per display, in display order; one untitled section
// when they use fewer than two), each section shows its slots as rows of two cards side by side, and
// every card is a WorkspaceSlotRow whose model is built here: texts, highlight, moved, open and result
// marks, and the actions. Removing a card removes the slot at once and offers one undo (the toast or the
// window's Undo, whichever comes first). The list keeps no state: everything is derived from its fields
// on every render, and every change leaves through its callbacks or the command runner. Main thread.
//
//   form content: WorkspaceWindowSections{workspace, content, report, ...}.sections()
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/InlineToastMessage.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces-ui/WorkspaceSlotRow.h"
#include "platform/ui/Views.h"

namespace quillmere {

struct WorkspaceWindowGrouping {
  struct Group {
    std::optional<std::string> title;  // the display's label; none for an untitled group
    std::vector<UUID> slotIDs;         // in the content's slot order
    friend bool operator==(const Group&, const Group&) = default;
  };
  // One group per distinct display index in display order (labels from the stored topology); a single
  // untitled group of every slot when fewer than two indices are used.
  static std::vector<Group> groups(const WorkspaceContent& content);
};

// Two equal columns 12 points apart; a row is as tall as its tallest card and both cards get that height.
class WorkspaceWindowColumns final : public platform::ui::Layout {
 public:
  static constexpr double spacing = 12;
  // [0, 1], [2, 3], ...; the last pair of an odd count holds one id.
  static std::vector<std::vector<UUID>> pairs(const std::vector<UUID>& ids);
  // max(0, (width − 12) / 2) for a finite positive width, else 0.
  static double columnWidth(std::optional<double> offeredWidth);

  platform::Size sizeThatFits(const platform::ui::ProposedSize& proposal, const platform::ui::LayoutSubviews& subviews) const override;
  void placeSubviews(const platform::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;
};

struct WorkspaceWindowSections {
  CatalogAction workspace;
  WorkspaceContent content;
  std::optional<WorkspaceApplyReport> report;
  std::optional<UUID> highlightedSlotID;
  std::optional<UUID> selectedSlotID;
  std::set<UUID> addedSlotIDs;
  std::set<UUID> movedSlotIDs;
  std::optional<std::set<UUID>> openSlotIDs;  // none: not determined yet
  std::function<void(const UUID&)> onDetails;
  std::function<void(const UUID&)> onUpdatePosition;
  std::function<void(const UUID&, bool)> onRowHover;
  std::function<void(const UUID&)> onRowAppear;
  std::function<void(const InlineToastMessage&)> onToast;

  // The form sections themselves (a Group of them), for the pane's form to hold directly.
  platform::ui::View sections() const;
  // The model of one slot's card.
  WorkspaceSlotRow row(const WorkspaceSlot& slot) const;
  // The app name of a slot: the installed app's display name, else the recorded name, else the bundle id.
  static std::string appName(const WorkspaceSlot& slot);
  // Removes the slot at once and offers its undo; a removal that was not written shows the warning
  // through onToast and changes nothing.
  void remove(const WorkspaceSlot& slot) const;
  static void removeSlot(const std::string& workspaceID, const WorkspaceSlot& slot,
                         const std::function<void(const InlineToastMessage&)>& onToast);
};

}  // namespace quillmere
