/*
 * Shows one window slot of a workspace in a sheet, where it can be edited or removed. forSlot()
 * gathers what is shown into a value; body() keeps the draft and a write-failed flag in the
 * context's state, gives the editors a binding to the draft, and hands both to the buttons in a
 * Presented. Cancel closes without writing, Done ends the current text edit and saves on the next
 * turn, and Remove deletes the slot and offers an undo. A failed write leaves the sheet open and
 * sets the flag, which brings up a badge.
 */
#include "kit/workspaces-ui/WorkspaceWindowDetailsSheet.h"

#include <algorithm>
#include <exception>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/WarningBadge.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceIdentificationEditor.h"
#include "kit/workspaces-ui/WorkspacePlacementEditor.h"
#include "kit/workspaces-ui/WorkspaceSlotRow.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;


// Equal minimum and maximum heights pin the line to a hairline, while its width stretches to the
// sheet's.
ui::View WorkspaceSheetSeparator::body(ui::BodyContext&) const {
  return ui::ColorView(DesignTokens::Color::divider())
      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).minHeight(DesignTokens::Toast::hairlineWidth).maxHeight(DesignTokens::Toast::hairlineWidth));
}

// Copies the entry and slot, so the sheet does not depend on the catalog's own objects afterwards.
// Empty when the entry has no workspace content or the slot is not in it.
std::optional<WorkspaceWindowDetailsSheet> WorkspaceWindowDetailsSheet::forSlot(const CatalogAction& entry, const UUID& slotID,
                                                                                std::function<void(const InlineToastMessage&)> onToast) {
  const WorkspaceContent* content = entry.content.workspace();
  if (!content) return std::nullopt;
  auto found = std::find_if(content->slots.begin(), content->slots.end(), [&](const WorkspaceSlot& s) { return s.id == slotID; });
  if (found == content->slots.end()) return std::nullopt;
  const WorkspaceSlot& slot = *found;

  WorkspaceWindowDetailsSheet sheet;
  sheet.workspace = entry;
  sheet.slot = slot;
  // The name known for the app now comes first, then the one stored with the slot, and last the
  // bundle identifier, so the title always has a source.
  if (auto name = AppMetadataCache::shared().displayName(slot.app.bundleID)) {
    sheet.appName = *name;
  } else {
    sheet.appName = slot.app.fallbackName.value_or(slot.app.bundleID);
  }
  const auto labels = workspaceDisplayLabels(content->displayTopology);
  // The index is signed and stored apart from the topology, so both ends are checked. With two
  // labels, 0 and 1 pass, while -1 and 2 leave the label unset.
  const bool inLabels = slot.displayIndex >= 0 && static_cast<std::size_t>(slot.displayIndex) < labels.size();
  if (inLabels) sheet.displayLabel = labels[static_cast<std::size_t>(slot.displayIndex)];
  // Counts the screens connected now, not the displays saved with the workspace: a workspace saved
  // on two displays but opened with one connected does not name its display in the subtitle.
  sheet.namesDisplay = WorkspaceCurrentScreens::shared().screens().size() > 1;
  if (const auto& topology = content->displayTopology;
      topology && slot.displayIndex >= 0 && static_cast<std::size_t>(slot.displayIndex) < topology->displays.size())
    sheet.display = topology->displays[static_cast<std::size_t>(slot.displayIndex)];
  // Titles of all slots of the same app, this slot's own included, so the list is never empty. A
  // slot without a title adds an empty entry.
  std::vector<std::optional<std::string>> siblingTitles;
  for (const auto& s : content->slots)
    if (s.app.bundleID == slot.app.bundleID) siblingTitles.push_back(s.windowSelector.titleSnapshot);
  sheet.hasSameTitleSibling = isAmbiguousDisplayName(slot.windowSelector.titleSnapshot, siblingTitles);
  sheet.onToast = std::move(onToast);
  return sheet;
}

// A missing title and an empty one are treated alike, so the subtitle never starts blank.
std::string WorkspaceWindowDetailsSheet::windowTitle(const WorkspaceSlot& slot) {
  const auto& title = slot.windowSelector.titleSnapshot;
  if (title && !title->empty()) return *title;
  return appshell::localized("settings.workspaces.slot.untitled", "No title");
}

// With several screens, "Inbox" on "Studio" becomes "Inbox · Studio"; with one screen, or without
// a label, it stays "Inbox".
std::string WorkspaceWindowDetailsSheet::subtitleText(const std::string& title, const std::optional<std::string>& displayLabel,
                                                      bool namesDisplay) {
  if (namesDisplay && displayLabel && !displayLabel->empty()) return title + " \u00B7 " + *displayLabel;
  return title;
}

// Without a current registry the placement editor gets an empty set of layouts instead of a
// failure.
WorkspacePlacementLayouts WorkspaceWindowDetailsSheet::currentPlacementLayouts() {
  const ActionRegistry* registry = ActionRegistry::current();
  return registry ? WorkspacePlacementLayouts::from(*registry) : WorkspacePlacementLayouts{};
}

// The removal is written at once and does not pass through the draft, so unsaved edits in the
// sheet are dropped with it.
void WorkspaceWindowDetailsSheet::removeSlot(const Presented& presented) const {
  // The screen is read before the sheet closes, because closing it can change which window is key.
  const ui::Window* key = ui::Window::keyWindow();
  const std::optional<platform::Screen> screen = key ? key->screen() : std::nullopt;
  const std::string workspaceID = workspace.id.rawValue();
  auto record = WorkspaceCommandRunner::shared().removeSlot(workspaceID, slot.id);
  if (!record) {
    // Nothing was removed, so the sheet stays open and no undo is offered.
    presented.writeFailed.set(true);
    return;
  }
  presented.dismiss();
  // Through the offer, the toast (at the floating level) and the key window's undo stack run one restore.
  DeletionUndoOffer::shared().offer(*record, DeletionUndoOffer::removedTitle(appName), appName, screen, LibraryWriteFeedback::shared(),
                                    std::function<bool(const WorkspaceSlotEditRecord&)>([workspaceID](const WorkspaceSlotEditRecord& r) {
                                      // The undo may run long after the sheet is gone, so it uses
                                      // only the captured workspace id and the record, applying
                                      // the record's inverse edit.
                                      return WorkspaceCommandRunner::shared().applySlotEdits(workspaceID, {r.inverse});
                                    }));
}

// The draft lives in the sheet's state and is dropped with it, so nothing has to be restored.
void WorkspaceWindowDetailsSheet::cancel(const Presented& presented) const { presented.dismiss(); }

void WorkspaceWindowDetailsSheet::done(const Presented& presented) const {
  // A field being edited hands its text to the draft when it stops being first responder.
  if (ui::Window* key = ui::Window::keyWindow()) key->makeFirstResponder(nullptr);
  // Both are copied into the posted closure, as this sheet value may be gone by the next turn.
  const WorkspaceWindowDetailsSheet pressed = *this;
  // Saving is put off one turn so that the text handed over by the field above is in the draft
  // first; saving right here could miss the last edit.
  platform::Platform::current().mainLoop->post([pressed, presented] { pressed.save(presented); });
}

void WorkspaceWindowDetailsSheet::save(const Presented& presented) const {
  const WorkspaceContent* content = workspace.content.workspace();
  // An entry without workspace content has nothing to update, so the sheet just closes.
  if (!content) {
    presented.dismiss();
    return;
  }
  const auto updated = presented.draft.peek().updatedContent(*content);
  // No updated content means there is nothing to write, so the sheet closes without a library
  // call. The flag is cleared in case an earlier try failed.
  if (!updated) {
    presented.writeFailed.set(false);
    presented.dismiss();
    return;
  }
  try {
    LibraryServices::updateWorkspace(workspace.id, std::nullopt, *updated);
  } catch (...) {
    // The exception is read with current_exception(), which works only inside this handler.
    Logger::error("updateWorkspace failed for " + workspace.id.rawValue() + ": " + describeError(std::current_exception()),
                  "QuillmereKit/WorkspaceWindowDetailsSheet", "save()");
    // Returning without a dismiss keeps the draft on screen, so Done can be pressed again.
    presented.writeFailed.set(true);
    return;
  }
  presented.writeFailed.set(false);
  presented.dismiss();
}

ui::View WorkspaceWindowDetailsSheet::body(ui::BodyContext& ctx) const {
  // The slot only seeds the draft: later builds get the edited draft back from the state. A
  // dismiss action set on the sheet wins over the one from the environment.
  const Presented presented{ctx.state(WorkspaceSlotDraft(slot)), ctx.state(false),
                            dismiss ? dismiss : ctx.environment(ui::env::dismiss)};
  const std::string prefix = "workspace.slot." + slot.id.uppercaseText();
  const bool failed = presented.writeFailed.get();

  // Header.
  const std::string subtitle = subtitleText(windowTitle(slot), displayLabel, namesDisplay);
  // A long title is cut in the middle, which keeps the display name at the end readable; the
  // tooltip has the full text.
  std::vector<ui::View> subtitleRow{ui::Text(subtitle).lineLimit(1).truncationMode(ui::TruncationMode::middle).help(subtitle)};
  // When the subtitle leaves the display out, a small icon carries its name as tooltip and
  // accessibility label, so the name is shown in one place or the other.
  if (displayLabel && !namesDisplay)
    subtitleRow.push_back(ui::Image::system("display", ui::ImageOptions(false, 11)).help(*displayLabel).accessibilityLabel(*displayLabel));
  ui::View header =
      ui::HStack({ui::View(WorkspaceSlotIcon{slot})
                      .frame(DesignTokens::ControlHeight::sheetRow, DesignTokens::ControlHeight::sheetRow)
                      .clipShape(ui::Shape::roundedRectangle(6, ui::RoundedCornerStyle::continuous)),
                  ui::VStack({typeStyle(ui::Text(appName).lineLimit(1), DesignTokens::Typography::sheetTitle, false, true)
                                  .help(appName)
                                  .accessibilityAddTraits(ui::kTraitHeader),
                              typeStyleUnpadded(ui::HStack(std::move(subtitleRow), ui::VerticalAlignment::center(), 4),
                                                DesignTokens::Typography::callout)
                                  .foregroundColor(ui::Color::secondary())},
                             ui::HorizontalAlignment::leading(), 2),
                  ui::Spacer(0)},
                 ui::VerticalAlignment::center(), 10)
          .padding(ui::EdgeInsets{20, 24, 16, 24});

  // The editors.
  const ui::Binding<WorkspaceSlotDraft> draft = presented.draft.binding();
  // The form does not scroll; it takes its full ideal height and lets the width follow, so the
  // sheet grows with its editors.
  ui::View editors = settingsFormStyleUnscrolled(
                         ui::Form({WorkspacePlacementEditor{draft, display, currentPlacementLayouts()}.section(),
                                   WorkspaceIdentificationEditor{draft, slot.id, appName, hasSameTitleSibling}.section()}),
                         ui::EdgeInsets{24, 24, 24, 24})
                         .fixedSize(false, true);

  // The action bar.
  const WorkspaceWindowDetailsSheet sheet = *this;
  auto style = [](ControlButtonStyle::Role role) { return ControlButtonStyle::make(ControlButtonStyle::Size::large, role, false, 80, false); };
  // The spacer after Remove pushes the badge, Cancel and Done to the far side. Each handler
  // captures copies of the sheet and the presented state, so it does not rely on this build's
  // values.
  std::vector<ui::View> bar{
      ui::Button(appshell::localized("Remove", "Remove"), [sheet, presented] { sheet.removeSlot(presented); }, ui::ButtonRole::destructive)
          .buttonStyle(style(ControlButtonStyle::Role::destructive))
          .help(appshell::localized("settings.workspaces.slot.remove", "Remove this window from the workspace"))
          .accessibilityIdentifier(prefix + ".remove"),
      ui::Spacer(8)};
  if (failed)
    bar.push_back(ui::View(WarningBadge{WarningBadge::Content::key("settings.workspaces.slot.writeFailed"), BadgeSize::footnote})
                      .accessibilityIdentifier("workspace.sheet.writeFailed"));
  bar.push_back(ui::Button(appshell::localized("common.cancel", "Cancel"), [sheet, presented] { sheet.cancel(presented); }, ui::ButtonRole::cancel)
                    .buttonStyle(style(ControlButtonStyle::Role::secondary))
                    .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                    .accessibilityIdentifier("workspace.sheet.cancel"));
  bar.push_back(ui::Button(appshell::localized("common.done", "Done"), [sheet, presented] { sheet.done(presented); })
                    .buttonStyle(style(ControlButtonStyle::Role::primary))
                    .keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                    .accessibilityIdentifier("workspace.sheet.done"));
  ui::View actions = ui::HStack(std::move(bar), ui::VerticalAlignment::center(), 8).padding(ui::EdgeInsets{16, 24, 20, 24});

  // The width is fixed and the height follows the content. The contain behaviour keeps the
  // controls as separate accessibility elements, so their own identifiers remain reachable inside
  // the sheet's.
  return ui::VStack({std::move(header), ui::View(WorkspaceSheetSeparator{}), std::move(editors), ui::View(WorkspaceSheetSeparator{}),
                     std::move(actions)},
                    0)
      .frame(width, std::nullopt)
      .background(ui::ColorView(DesignTokens::Color::surface()).ignoresSafeArea())
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityIdentifier(prefix + ".edit");
}

}  // namespace quillmere
