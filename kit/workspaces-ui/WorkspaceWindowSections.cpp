/*
 * Turns a workspace's content into the grouped, two-column card list of its window. sections()
 * takes groups of slot ids from WorkspaceWindowGrouping, cuts them into rows with
 * WorkspaceWindowColumns::pairs, finds each slot again by id and has row() build its card. row()
 * merges the slot with the last restore report and the highlight, moved and open marks, and hands
 * the card its callbacks. WorkspaceWindowColumns is also the layout that sizes and places each
 * row. Removal from a card and through remove() meets in the static removeSlot, which deletes
 * first and then offers the undo.
 */
#include "kit/workspaces-ui/WorkspaceWindowSections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/execution/Action.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceSlotReveal.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// None means there is no report or it does not mention the slot; the card then shows no status.
std::optional<WorkspaceApplyReport::SlotResult> resultOf(const std::optional<WorkspaceApplyReport>& report, const UUID& slotID) {
  if (!report) return std::nullopt;
  for (const auto& r : report->slots)
    if (r.slotID == slotID) return r;
  return std::nullopt;
}

// The pointer leads into content.slots, so it must not be kept past a change to that list.
const WorkspaceSlot* slotWithID(const WorkspaceContent& content, const UUID& id) {
  for (const auto& s : content.slots)
    if (s.id == id) return &s;
  return nullptr;
}

// A failure leaves the switch for the shared return, which also catches a value outside the
// enumerators.
InlineToastMessage::Kind statusKind(WorkspaceApplyReport::Status status) {
  switch (status) {
    case WorkspaceApplyReport::Status::placed: return InlineToastMessage::Kind::success;
    case WorkspaceApplyReport::Status::placedWithNote: return InlineToastMessage::Kind::warning;
    case WorkspaceApplyReport::Status::failed: break;
  }
  return InlineToastMessage::Kind::failure;
}

}  // namespace

// Slots on displays 0, 1 and 0 give two groups, {first, third} and {second}, in the sequence
// orderedDisplayIndices returns. Inside a group the slots keep their order in the content.
std::vector<WorkspaceWindowGrouping::Group> WorkspaceWindowGrouping::groups(const WorkspaceContent& content) {
  std::set<std::int64_t> used;
  for (const auto& s : content.slots) used.insert(s.displayIndex);
  std::optional<std::vector<DisplayTopology::DisplayInfo>> displays;
  if (content.displayTopology) displays = content.displayTopology->displays;
  const std::vector<std::int64_t> order = orderedDisplayIndices(used, displays);
  // With fewer than two displays there is nothing to tell apart: one untitled group takes every
  // slot, and it exists even when there are no slots.
  if (order.size() < 2) {
    Group one;
    for (const auto& s : content.slots) one.slotIDs.push_back(s.id);
    return {one};
  }
  const std::vector<std::string> labels = workspaceDisplayLabels(content.displayTopology);
  std::vector<Group> out;
  for (std::int64_t index : order) {
    Group g;
    // The sign is checked before the cast to an unsigned index. An index without a label leaves
    // the title unset, and sections() decides what such a group shows.
    if (index >= 0 && index < static_cast<std::int64_t>(labels.size())) g.title = labels[static_cast<std::size_t>(index)];
    for (const auto& s : content.slots)
      if (s.displayIndex == index) g.slotIDs.push_back(s.id);
    out.push_back(std::move(g));
  }
  return out;
}

// Five ids a to e become {a, b}, {c, d}, {e}: an odd count leaves one id in the last row, which
// then fills only the left column.
std::vector<std::vector<UUID>> WorkspaceWindowColumns::pairs(const std::vector<UUID>& ids) {
  std::vector<std::vector<UUID>> out;
  for (std::size_t i = 0; i < ids.size(); i += 2) {
    std::vector<UUID> pair{ids[i]};
    if (i + 1 < ids.size()) pair.push_back(ids[i + 1]);
    out.push_back(std::move(pair));
  }
  return out;
}

// Half of what remains after the gap: were the spacing 12, an offer of 500 would give 244. A
// missing, infinite or non-positive offer gives 0, and so does one narrower than the gap.
double WorkspaceWindowColumns::columnWidth(std::optional<double> offeredWidth) {
  if (!offeredWidth || !std::isfinite(*offeredWidth) || *offeredWidth <= 0) return 0;
  return std::max(0.0, (*offeredWidth - spacing) / 2);
}

// The row is as tall as its tallest card at column width, with the height left open. It takes the
// whole offered width, or 0 when the offer is missing or infinite.
platform::Size WorkspaceWindowColumns::sizeThatFits(const ui::ProposedSize& proposal, const ui::LayoutSubviews& subviews) const {
  const double column = columnWidth(proposal.width);
  double height = 0;
  for (const auto& subview : subviews) height = std::max(height, subview.sizeThatFits(ui::ProposedSize(column, std::nullopt)).height);
  const double width = proposal.width && std::isfinite(*proposal.width) ? *proposal.width : 0;
  return {width, height};
}

void WorkspaceWindowColumns::placeSubviews(const platform::Rect& bounds, const ui::ProposedSize& proposal,
                                           const ui::LayoutSubviews& subviews) const {
  const double column = columnWidth(proposal.width);
  // A row has two columns, so a third subview would not be placed; pairs() never puts more than
  // two ids in a row.
  for (std::size_t i = 0; i < subviews.size() && i < 2; ++i) {
    // A card already as tall as the row keeps the proposal it was measured with: a new height would
    // measure its whole subtree again for the same answer.
    const ui::ProposedSize measured(column, std::nullopt);
    // Exact equality works because the row height is the maximum of these same measurements. With
    // cards 80 and 64 tall the row is 80: the first matches and keeps its proposal, the second is
    // offered 80 so that it can fill the row.
    const bool fits = subviews[i].sizeThatFits(measured).height == bounds.height();
    subviews[i].place(platform::Point{bounds.minX() + static_cast<double>(i) * (column + spacing), bounds.minY()},
                      ui::UnitPoint::topLeading(), fits ? measured : ui::ProposedSize(column, bounds.height()));
  }
}

// The cached name of the app wins, then the name saved with the slot, then the bare bundle id, so
// a card can be labelled without the cache knowing the app.
std::string WorkspaceWindowSections::appName(const WorkspaceSlot& slot) {
  if (auto name = AppMetadataCache::shared().displayName(slot.app.bundleID)) return *name;
  if (slot.app.fallbackName) return *slot.app.fallbackName;
  return slot.app.bundleID;
}

WorkspaceSlotRow WorkspaceWindowSections::row(const WorkspaceSlot& slot) const {
  const auto result = resultOf(report, slot.id);
  WorkspaceSlotRowText text;
  text.app = appName(slot);
  const bool isNew = addedSlotIDs.count(slot.id) > 0;
  // A saved title of nothing but whitespace counts as no title.
  if (slot.windowSelector.titleSnapshot) {
    std::string title = trimmed(*slot.windowSelector.titleSnapshot);
    if (!title.empty()) text.title = std::move(title);
  }
  if (!text.title && isNew) text.title = standardLocalize("settings.workspaces.slot.anyWindow", "any window");
  if (result) text.status = WorkspaceSlotRowText::Status{statusKind(result->status), slotResultSummary(*result)};
  // Full screen takes precedence over a desktop number. The number appears only when the content
  // spans several desktops, and it is raised to at least 1, so an ordinal of 0 reads "Desktop 1".
  if (slot.isFullScreen.value_or(false)) {
    text.desktop = standardLocalize("settings.workspaces.placement.fullScreen", "Full Screen");
  } else if (slot.desktop && WorkspaceDesktopPresentation::hasMultipleDesktops(content.slots)) {
    text.desktop = appshell::localizedFormat("settings.workspaces.desktop.label", "Desktop %d", {},
                                             {std::max<std::int64_t>(slot.desktop->ordinal, 1)});
  }
  WorkspaceSlotRow row;
  row.slot = slot;
  row.text = std::move(text);
  row.isHighlighted = highlightedSlotID == slot.id || selectedSlotID == slot.id;
  // A failed result suppresses the moved mark, even for a slot listed in movedSlotIDs.
  row.isMoved = movedSlotIDs.count(slot.id) > 0 && !(result && result->status == WorkspaceApplyReport::Status::failed);
  // Without a set the row keeps its default for isOpen, which differs from an empty set, where the
  // row is marked as not open.
  if (openSlotIDs) row.isOpen = openSlotIDs->count(slot.id) > 0;
  const UUID id = slot.id;
  // The callbacks are copied into the closures, so a card does not depend on this view value
  // staying alive. An empty callback makes the action do nothing.
  const auto update = onUpdatePosition;
  const auto details = onDetails;
  row.onUpdatePosition = [update, id] {
    if (update) update(id);
  };
  row.onDetails = [details, id] {
    if (details) details(id);
  };
  const std::string workspaceID = workspace.id.rawValue();
  const auto toast = onToast;
  // Holds the slot as it was drawn; the removal uses just its id and its app name.
  row.onRemove = [workspaceID, slot, toast] { removeSlot(workspaceID, slot, toast); };
  return row;
}

void WorkspaceWindowSections::remove(const WorkspaceSlot& slot) const { removeSlot(workspace.id.rawValue(), slot, onToast); }

// Static, so that a card's closure can call it without the view. The name and the screen of the
// key window, if there is one, are gathered before the removal.
void WorkspaceWindowSections::removeSlot(const std::string& workspaceID, const WorkspaceSlot& slot,
                                         const std::function<void(const InlineToastMessage&)>& onToast) {
  const std::string name = appName(slot);
  std::optional<platform::Screen> screen;
  if (ui::Window* key = ui::Window::keyWindow()) screen = key->screen();
  std::optional<WorkspaceSlotEditRecord> record = WorkspaceCommandRunner::shared().removeSlot(workspaceID, slot.id);
  // No record means the removal failed: there is nothing to undo, so a warning replaces the offer,
  // or silence when no toast callback is set.
  if (!record) {
    if (onToast)
      onToast(InlineToastMessage(InlineToastMessage::Kind::warning,
                                 standardLocalize("settings.workspaces.slot.writeFailed.title", "Couldn’t remove the window"),
                                 standardLocalize("settings.workspaces.slot.writeFailed.retry", "Please try again.")));
    return;
  }
  // The offer holds the workspace id and the edit record, never the view: it outlives the redrawn list.
  DeletionUndoOffer::shared().offer<WorkspaceSlotEditRecord>(
      std::move(*record), DeletionUndoOffer::removedTitle(name), name, screen, LibraryWriteFeedback::shared(),
      [workspaceID](const WorkspaceSlotEditRecord& edit) {
        // Undo applies the inverse edit stored in the record to the workspace with this id, and
        // its result goes back to the offer.
        return WorkspaceCommandRunner::shared().applySlotEdits(workspaceID, {edit.inverse});
      });
}

ui::View WorkspaceWindowSections::sections() const {
  const auto groups = WorkspaceWindowGrouping::groups(content);
  std::vector<ui::View> out;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& group = groups[g];
    std::optional<ui::View> header;
    if (group.title) {
      header = ui::Text(*group.title);
    } else if (g == 0) {
      // The general heading stands in only for an untitled first group; a later untitled group
      // gets no header.
      header = ui::HStack({ui::Text(standardLocalize("settings.workspaces.detail.windowsSection", "Windows")),
                           ui::View(HelpBadge{standardLocalize("settings.workspaces.detail.windows.help",
                                                               "The windows this workspace restores, grouped by display. "
                                                               "Click a window to choose how it is found and placed."),
                                              BadgeSize::sectionHeader})},
                          ui::VerticalAlignment::center(), 6);
    }
    std::vector<ui::View> rows;
    for (const auto& pair : WorkspaceWindowColumns::pairs(group.slotIDs)) {
      std::vector<ui::View> cards;
      // Joins the ids of the row into its identity. Removing a from {a, b}, {c, d} leaves {b, c},
      // {d}, so both rows count as new, while each card keeps its own id.
      std::string pairKey;
      for (const UUID& id : pair) {
        pairKey += id.uppercaseText();
        const WorkspaceSlot* slot = slotWithID(content, id);
        // An id without a slot still yields a clear view of full width, so its neighbour stays in
        // its own column.
        if (!slot) {
          cards.push_back(ui::ColorView(ui::Color::clear()).frame(ui::FlexibleFrame().maxWidth(kInfinity)).id(ui::Identity(id.uppercaseText())));
          continue;
        }
        const auto hover = onRowHover;
        const auto appear = onRowAppear;
        // Each card carries two identities: its slot id on the outside, and the scroll identity on
        // a clear background hidden from accessibility, which gives scrolling a target without
        // changing the card's own id.
        cards.push_back(ui::View(row(*slot))
                            .frame(ui::FlexibleFrame().maxWidth(kInfinity))
                            .background(ui::ColorView(ui::Color::clear()).id(slotScrollIdentity(id)).accessibilityHidden(true))
                            .onHover([hover, id](bool inside) {
                              if (hover) hover(id, inside);
                            })
                            .onAppear([appear, id] {
                              if (appear) appear(id);
                            })
                            .id(ui::Identity(id.uppercaseText())));
      }
      rows.push_back(ui::CustomLayout(std::make_shared<WorkspaceWindowColumns>(), std::move(cards)).id(ui::Identity(pairKey)));
    }
    ui::View body = ui::LazyVStack(std::move(rows), ui::HorizontalAlignment::leading(), 12).frame(ui::FlexibleFrame().maxWidth(kInfinity));
    // Sections are identified by position, so a changed display label does not make a section a
    // new one.
    out.push_back(ui::Section({body}, std::move(header)).containerValue(settingsFormSectionIsPlain, true).id(ui::Identity(static_cast<std::int64_t>(g))));
  }
  return ui::Group(std::move(out));
}

}  // namespace quillmere
