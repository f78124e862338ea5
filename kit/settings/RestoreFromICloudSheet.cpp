/*
 * Shows the sheet that lists the iCloud backups, lets one be chosen by mouse or arrow keys, and
 * restores it. Appearing starts the model's load, whose list state decides between a spinner, an
 * error, an empty note and the rows. The sheet stores just the chosen ID and looks it up in the
 * model's current list whenever a backup is needed, so a stale ID resolves to nothing. Restore
 * spawns runRestore on the main loop and keeps its handle in the sheet's state, where it blocks a
 * second start and lets the sheet's disappearance cancel the work.
 */
#include "kit/settings/RestoreFromICloudSheet.h"

#include <algorithm>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/execution/Action.h"
#include "kit/settings/ICloudBackupSection.h"
#include "kit/ui/ControlButtonStyle.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
namespace Color = DesignTokens::Color;

namespace RestoreSelection {

// The match is exact, so older formats are refused as well as newer ones.
bool isRestorable(const CloudBackupSummary& backup) { return backup.metadata.backupFormatVersion == kRestorableFormatVersion; }

// Turns an ID into a backup that may be restored right now. The result is empty while the list is
// idle, loading or failed, when the ID is gone from it, and when its format cannot be restored. It
// returns a copy, which stays valid if the model replaces its list.
std::optional<CloudBackupSummary> selectedBackup(const CloudBackupListState& backups, const std::optional<std::string>& selectedID) {
  if (backups.kind() != CloudBackupListState::Kind::loaded || !selectedID) return std::nullopt;
  for (const auto& backup : backups.backups())
    if (backup.id == *selectedID && isRestorable(backup)) return backup;
  return std::nullopt;
}

// Finds the ID an arrow key should select; an empty result means the caller leaves the selection
// as it is. Left and right, a working model, a list that is not loaded and a list without a
// restorable backup all end that way.
std::optional<std::string> moveSelection(const CloudBackupListState& backups, const std::optional<std::string>& selectedID,
                                         ui::MoveDirection direction, bool isWorking) {
  if (isWorking || (direction != ui::MoveDirection::up && direction != ui::MoveDirection::down)) return std::nullopt;
  if (backups.kind() != CloudBackupListState::Kind::loaded) return std::nullopt;
  // Unreadable backups are left out before any stepping, so the arrows jump over them: with A, an
  // unreadable B, and C, down from A selects C. The pointers refer into the model's list and are
  // used only within this call.
  std::vector<const CloudBackupSummary*> candidates;
  for (const auto& backup : backups.backups())
    if (isRestorable(backup)) candidates.push_back(&backup);
  if (candidates.empty()) return std::nullopt;
  const bool down = direction == ui::MoveDirection::down;
  auto current = std::find_if(candidates.begin(), candidates.end(), [&](const auto* b) { return selectedID && b->id == *selectedID; });
  std::ptrdiff_t index = 0;
  if (current != candidates.end()) {
    // The step stops at the ends instead of wrapping. With three candidates and the last one
    // selected, down gives 2 + 1 = 3, clamped to 2, so the same ID comes back. The arithmetic is
    // signed because up from the first gives -1.
    index = std::clamp<std::ptrdiff_t>((current - candidates.begin()) + (down ? 1 : -1), 0,
                                       static_cast<std::ptrdiff_t>(candidates.size()) - 1);
  } else {
    // With no selection, or one that is not a candidate, down enters at the first row and up at
    // the last.
    index = down ? 0 : static_cast<std::ptrdiff_t>(candidates.size()) - 1;
  }
  return candidates[static_cast<std::size_t>(index)]->id;
}

// Gives the list's fixed height, which stops growing at four rows; longer lists scroll. Six
// backups give four row heights, three gaps and 8, the list's padding of 4 above and below. The
// count includes unreadable backups, since they take up rows too.
double listHeight(std::size_t backupCount) {
  const double n = static_cast<double>(std::min<std::size_t>(backupCount, 4));
  // Without this, zero rows would count -1 gaps.
  if (n == 0) return 0;
  return n * kRowHeight + (n - 1) * kRowSpacing + 8;
}

}  // namespace RestoreSelection

// Draws a row's state behind its label. Selection takes precedence over hover and press for the
// fill and alone adds the border, while the fade on pressing applies in both cases.
ui::View BackupVersionSelectionStyle::makeBody(const ui::ButtonStyleConfiguration& configuration) const {
  const ui::Shape shape = ui::Shape::roundedRectangle(12, ui::RoundedCornerStyle::continuous);
  ui::View background = ui::EmptyView();
  if (isSelected) background = ui::ColorView(ui::Color::accent().opacity(0.12)).clipShape(shape);
  else if (isHovered || configuration.isPressed) background = ui::ColorView(Color::cardStroke()).clipShape(shape);
  ui::View row = configuration.label.background(std::move(background));
  if (isSelected)
    row = row.overlay(ui::StrokeBorder(shape, ui::ShapeStyle(ui::Color::accent().opacity(0.3)), ui::StrokeStyle(DesignTokens::Border::hairlineWidth)));
  return row.opacity(configuration.isPressed ? 0.75 : 1);
}

// Builds one row as a button that holds no state: selection and hover come in as flags, and the
// two callbacks report changes to the caller. An unreadable backup stays visible but faded and
// disabled, with the reason given as help and accessibility text.
ui::View backupRow(const CloudBackupSummary& backup, bool isSelected, bool isHovered, bool isWorking, std::function<void()> onSelect,
                   std::function<void(bool)> onHover) {
  const auto& m = backup.metadata;
  const bool restorable = RestoreSelection::isRestorable(backup);
  const std::string detail =
      LocalizedValue{"settings.configuration.icloud.sheet.detail %@ %@ %@", "%@ · %@ %@", {m.deviceName, m.productName, m.appVersion}}.text();
  // The visible line is cut to a single line, so the help text carries the whole of it.
  const std::string fullDetail = m.deviceName + " \u00B7 " + m.productName + " " + m.appVersion;
  const std::string when = ICloudTexts::timestampText(m.createdAt);
  ui::View texts = ui::VStack({typeStyle(ui::Text(when), DesignTokens::Typography::rowLabel, true, true)
                                   .lineLimit(1),
                               typeStyle(ui::Text(detail), DesignTokens::Typography::callout, false, true).lineLimit(1).help(fullDetail)},
                              ui::HorizontalAlignment::leading(), 2)
                       .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()));
  const std::string unsupported = standardLocalize("settings.configuration.icloud.sheet.unsupportedFormat",
                                                   "This backup was made in a format this version cannot read");
  // A restorable row always holds the checkmark and merely makes it transparent when unselected,
  // so the texts keep the same width as the selection moves.
  ui::View status = restorable ? ui::Image::system("checkmark.circle.fill")
                                     .foregroundStyle(ui::ShapeStyle(ui::Color::accent()))
                                     .opacity(isSelected ? 1 : 0)
                                     .accessibilityHidden()
                               : ui::Image::system("exclamationmark.circle")
                                     .foregroundStyle(ui::ShapeStyle(Color::attention()))
                                     .help(unsupported)
                                     .accessibilityLabel(unsupported);
  ui::View content = ui::HStack({std::move(texts), std::move(status)}, ui::VerticalAlignment::center(), 8)
                         .padding(ui::Edges::horizontal, 8)
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).minHeight(DesignTokens::SettingsForm::tallRowHeight + 8))
                         .contentShape(ui::Shape::roundedRectangle(12, ui::RoundedCornerStyle::continuous));
  // Disabling covers both reasons a click must do nothing: a model at work and a format that
  // cannot be read. Only the second one fades the row here. The identifier contains the backup's
  // ID, so it differs from row to row.
  ui::View row = ui::Button(std::move(content), std::move(onSelect))
                     .accessibilityIdentifier("configuration.icloud.sheet.backup." + backup.id + ".select")
                     .buttonStyle(std::make_shared<BackupVersionSelectionStyle>(isSelected, isHovered))
                     .disabled(isWorking || !restorable)
                     .opacity(restorable ? 1.0 : 0.4)
                     .onHover(std::move(onHover))
                     .accessibilityLabel(when + ", " + m.deviceName)
                     .accessibilityHint(restorable ? std::string() : unsupported);
  if (isSelected) row = row.accessibilityAddTraits(ui::kTraitSelected);
  return row;
}

namespace {

// Handles to the sheet's state, copied into the callbacks and the restore task. A value set
// through a copy is what the next body reads, which is how runRestore can clear the handle the
// sheet keeps.
struct SheetState {
  ui::State<std::optional<std::string>> selectedBackupID;
  ui::State<std::optional<std::string>> hoveredBackupID;
  ui::State<std::optional<platform::TaskHandle>> restoreTask;
};

// Runs one restore to its end. The parameters are taken by value because a coroutine continues
// after its caller has returned: its own shared pointer keeps the model alive, and its own copy of
// the backup does not depend on the list. Each path out clears restoreTask; otherwise the sheet
// would refuse any further restore.
platform::Task<void> runRestore(std::shared_ptr<CloudBackupModel> model, CloudBackupSummary backup,
                                std::function<void(const CloudBackupOutcome&)> onOutcome, ui::DismissAction dismiss,
                                ui::State<std::optional<platform::TaskHandle>> restoreTask) {
  std::optional<CloudBackupOutcome> outcome = co_await model->restore(std::move(backup));
  // No outcome means there is nothing to report: the sheet stays open, and clearing the handle
  // lets the user press Restore again.
  if (!outcome) {
    restoreTask.set(std::nullopt);
    co_return;
  }
  // Cancellation comes from the sheet's disappearance, so there is no sheet left to dismiss then.
  // The outcome is still handed on, because the restore did produce one.
  const bool cancelled = co_await platform::isCancelled();
  if (!cancelled) dismiss();
  if (onOutcome) onOutcome(*outcome);
  restoreTask.set(std::nullopt);
}

ui::View listSurface(ui::View content) {
  return content.background(ui::ShapeStyle(Color::surfaceSecondary()), ui::Shape::roundedRectangle(14, ui::RoundedCornerStyle::continuous));
}

// Gives the spinner, the error and the empty note the same surface as the list, and the minimum
// height of one row.
ui::View placeholder(ui::View content) {
  return listSurface(content.padding(ui::EdgeInsets{8, 16, 8, 16})
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).minHeight(DesignTokens::SettingsForm::tallRowHeight + 8)));
}

}  // namespace

// Rebuilds the sheet from the model and the sheet's state. Body code reads state with get, while
// callbacks use peek for the value at the moment they run. Handlers ask the model again instead of
// relying on what was current when the body was made.
ui::View RestoreFromICloudSheet::body(ui::BodyContext& ctx) const {
  SheetState state{ctx.state<std::optional<std::string>>(std::nullopt), ctx.state<std::optional<std::string>>(std::nullopt),
                   ctx.state<std::optional<platform::TaskHandle>>(std::nullopt)};
  auto isListFocused = ctx.focusState<bool>();
  // Every change of the list after the sheet is shown clears a selection it no longer holds; a reload
  // passes through loading, so every reload ends with no selection.
  auto selectedID = state.selectedBackupID;
  // The subscription is held as a state object, so it lasts as long as the sheet's state and not
  // just for one run of the body.
  ctx.stateObject<platform::Subscription>([this, selectedID] {
    return std::make_shared<platform::Subscription>(model->observeBackups([selectedID](const CloudBackupListState& list) {
      if (!RestoreSelection::selectedBackup(list, selectedID.peek())) selectedID.set(std::nullopt);
    }));
  });
  const ui::DismissAction dismiss = ctx.environment(ui::env::dismiss);
  const CloudBackupListState& backups = model->backups();
  const bool working = model->isWorking();
  // Decides whether Restore is enabled. Going through the lookup, not the bare ID, keeps the
  // button off when the ID no longer names a restorable backup.
  const auto selected = RestoreSelection::selectedBackup(backups, state.selectedBackupID.get());
  // The closures below take copies of the model pointer and the handler, so they need not refer to
  // this view value.
  auto m = model;
  auto handler = onOutcome;

  auto restore = [m, handler, dismiss, state](const CloudBackupSummary& backup) {
    if (state.restoreTask.peek()) return;  // one restore per sheet
    // Without an installed platform or a main loop there is nothing to run the task on; returning
    // before the handle is set leaves the sheet ready for another try.
    if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
    state.restoreTask.set(platform::spawn(*platform::Platform::current().mainLoop, runRestore(m, backup, handler, dismiss, state.restoreTask)));
  };

  ui::View list;
  switch (backups.kind()) {
    // Idle looks like loading because the sheet's own task starts the load when it appears.
    case CloudBackupListState::Kind::idle:
    case CloudBackupListState::Kind::loading:
      list = placeholder(ui::ProgressView().controlSize(ui::ControlSize::small));
      break;
    case CloudBackupListState::Kind::failed:
      list = placeholder(
                 ui::VStack({typeStyle(ui::Text(standardLocalize("settings.configuration.icloud.sheet.loadFailed", "The backups could not be listed")),
                                       DesignTokens::Typography::rowLabel, false, true),
                             typeStyle(ui::Text(ICloudTexts::storeErrorMessage(backups.error()).text()), DesignTokens::Typography::callout, false, false)
                                 .foregroundStyle(ui::ShapeStyle(Color::destructive()))},
                            ui::HorizontalAlignment::center(), 2)
                     .multilineTextAlignment(ui::TextAlignment::center)
                     .accessibilityElement(ui::AccessibilityChildBehavior::combine))
                 .accessibilityIdentifier("configuration.icloud.sheet.error");
      break;
    case CloudBackupListState::Kind::loaded:
      if (backups.backups().empty()) {
        list = placeholder(typeStyle(ui::Text(standardLocalize("settings.configuration.icloud.sheet.empty", "No backups in iCloud yet")),
                                     DesignTokens::Typography::callout, false, true))
                   .accessibilityIdentifier("configuration.icloud.sheet.empty");
        break;
      }
      {
        std::vector<ui::View> rows;
        const auto selectedID = state.selectedBackupID.get();
        const auto hoveredID = state.hoveredBackupID.get();
        for (const auto& backup : backups.backups()) {
          // The callbacks outlive this loop and the list it walks, so they capture a copy of the
          // ID and no reference to the backup.
          const std::string id = backup.id;
          rows.push_back(backupRow(
                             backup, selectedID == id, hoveredID == id, working,
                             [state, isListFocused, id] {
                               // A click also moves the focus to the list, so the arrow keys carry
                               // on from the clicked row.
                               state.selectedBackupID.set(id);
                               isListFocused.set(true);
                             },
                             [state, id](bool inside) {
                               if (inside) state.hoveredBackupID.set(id);
                               else state.hoveredBackupID.set(std::nullopt);
                             })
                             .id(ui::Identity(id)));
        }
        const double height = RestoreSelection::listHeight(backups.backups().size());
        auto selectedNow = state.selectedBackupID.get();
        list = listSurface(
                   ui::ScrollViewReader([rows, selectedNow](const ui::ScrollViewProxy& proxy) {
                     ui::View scroll = ui::ScrollView(ui::VStack(rows, ui::HorizontalAlignment::center(), RestoreSelection::kRowSpacing).padding(4),
                                                      ui::kScrollVertical, true);
                     // Brings a newly selected row into view. Arrow keys can pick one beyond the
                     // four that fit, for instance the fifth when moving down from the fourth. A
                     // cleared selection leaves the scroll position alone.
                     return scroll.onChange(selectedNow, std::function<void(const std::optional<std::string>&, const std::optional<std::string>&)>(
                                                          [proxy](const std::optional<std::string>&, const std::optional<std::string>& id) {
                                                            if (id) proxy.scrollTo(ui::Identity(*id));
                                                          }));
                   }).frame(std::nullopt, height))
                   .focusable()
                   .focused(isListFocused)
                   .onMoveCommand([m, state](ui::MoveDirection direction) {
                     // The list and the working flag are read at the key press. An empty result
                     // changes nothing, so a key pressed during a restore keeps the selection.
                     if (auto next = RestoreSelection::moveSelection(m->backups(), state.selectedBackupID.peek(), direction, m->isWorking()))
                       state.selectedBackupID.set(*next);
                   })
                   .accessibilityIdentifier("configuration.icloud.sheet.list");
      }
      break;
  }

  ui::View header = ui::VStack({typeStyle(ui::Text(standardLocalize("settings.configuration.icloud.sheet.title", "Restore from iCloud")),
                                          DesignTokens::Typography::sheetTitle, false, true)
                                    .accessibilityAddTraits(ui::kTraitHeader),
                                typeStyle(ui::Text(standardLocalize("settings.configuration.icloud.sheet.footnote",
                                                                    "Choose a backup; the newest ten are kept")),
                                          DesignTokens::Typography::callout, false, true)
                                    .fixedSize(false, true)},
                               ui::HorizontalAlignment::leading(), 8);
  ui::View message = typeStyle(ui::Text(standardLocalize("settings.configuration.icloud.sheet.message",
                                                         "Restoring replaces the whole library; a safety copy of the current one is kept")),
                               DesignTokens::Typography::callout, false, true)
                         .fixedSize(false, true);
  ui::View content = ui::VStack({std::move(header), std::move(list), std::move(message)}, ui::HorizontalAlignment::leading(), 16)
                         .padding(24)
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading()));

  std::vector<ui::View> footerItems;
  if (working) footerItems.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
  // The spacer takes the free width, which keeps the buttons at the trailing edge and the spinner,
  // when shown, at the leading one, so the buttons do not shift when work starts.
  footerItems.push_back(ui::Spacer(0));
  ui::View cancel = ui::Button(standardLocalize("common.cancel", "Cancel"), [dismiss] { dismiss(); }, ui::ButtonRole::cancel)
                        .accessibilityIdentifier("configuration.icloud.sheet.cancel")
                        .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::secondary, false, 80, false))
                        .disabled(working);
  // While the model works, Cancel is disabled and also gives up its keyboard shortcut; the exit
  // command at the end of the sheet then handles Escape.
  if (!working) cancel = cancel.keyboardShortcut(ui::KeyboardShortcut::cancelAction());
  footerItems.push_back(std::move(cancel));
  footerItems.push_back(ui::Button(standardLocalize("settings.configuration.icloud.sheet.restore", "Restore"),
                                   [restore, m, state] {
                                     // The backup is looked up again on the press, as the list may
                                     // have changed since this body was made; if it is gone,
                                     // nothing happens.
                                     if (auto backup = RestoreSelection::selectedBackup(m->backups(), state.selectedBackupID.peek()))
                                       restore(*backup);
                                   })
                            .accessibilityIdentifier("configuration.icloud.sheet.restore")
                            .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::large, ControlButtonStyle::Role::primary, false, 80, false))
                            .keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                            .disabled(working || !selected));
  ui::View footer = ui::HStack(std::move(footerItems), ui::VerticalAlignment::center(), 8)
                        .padding(ui::EdgeInsets{16, 24, 20, 24})
                        .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::trailing()));

  // The order of modifiers matters: the width is fixed first, then the frame is stretched to the
  // full height, and the background comes after both so that it fills the stretched area. Loading
  // is tied to the sheet as a whole and not to the list, whose view changes with the load's state.
  ui::View sheet = ui::VStack({std::move(content), ui::Divider(), std::move(footer)}, ui::HorizontalAlignment::leading(), 0)
                       .frame(RestoreSelection::kWidth, std::nullopt, ui::Alignment::leading())
                       // As tall as the sheet's window, whose height is the content's rounded up to a whole
                       // point, so that the background leaves no seam of the window's own below it.
                       .frame(ui::FlexibleFrame().maxHeight(ui::kInfinity).alignment(ui::Alignment::top()))
                       // The settings window's surface, as its other sheets: the regular material over the
                       // sheet's window background is the list well's own grey, which would hide the well.
                       .background(ui::ShapeStyle(Color::surface()))
                       .accessibilityElement(ui::AccessibilityChildBehavior::contain)
                       .accessibilityIdentifier("configuration.icloud.sheet")
                       .task([m]() -> platform::Task<void> { co_await m->loadBackups(); })
                       .onDisappear([state] {
                         // Covers a sheet that goes away while a restore runs, which its own
                         // Cancel button cannot cause. After a normal finish the handle is either
                         // already cleared or belongs to a task that is about to end.
                         if (const auto& task = state.restoreTask.peek()) task->cancel();
                       })
                       // While the model works the sheet stays: Escape closes nothing. The modifier is
                       // always there, so that the sheet's tree (and its restore) survives the change.
                       .onExitCommand([m, dismiss] {
                         if (!m->isWorking()) dismiss();
                       });
  return sheet;
}

}  // namespace quillmere
