// quillmere-sim and the workspace commands, as the status menu runs them; each waits on the virtual clock
// until its command returns. NAME is a stored workspace's name and must name exactly one.
//
//   workspace save "NAME" [app BUNDLE_ID]   saved ID "NAME" N [shortcut COMBO] | empty REASON... | failed
//   workspace apply "NAME" [background]     refused CASE | applied PLACED/TOTAL [cancelled], then
//                                           "slot APP STATUS [REASON]" per slot; with background the
//                                           script goes on at once and these lines print when it ends
//   workspace update "NAME"                 updated U added A removed R unmatched M | failed
//   workspace undo                          undone restore R skipped S | undone positions ID | refused CASE
//   workspace list                          ID "NAME" SLOTS per workspace, in catalogue order
//   workspace triggers "NAME" displays|wake|login|apps on|off
//                                           writes what the workspace's restore switches write (displays,
//                                           wake and login through the automatic-restore writer: the
//                                           restore on matching displays, wake both wake and unlock, the
//                                           login trigger), apps application launches and new windows
//                                           together; prints nothing
//   workspace switches "NAME"               displays on|off wake on|off login on|off apps on|off
//   workspace auto-apply "NAME" on|off      the status menu's restore on these displays, with its
//                                           take-over alert left up for the script to answer; prints
//                                           nothing of its own
//   workspace canvas "NAME" [width W]       the arrangement canvas's rows: per row
//                                           row desktop N|current|full UUID|all ["TITLE"] size WxH, then
//                                           frame INDEX "NAME" ["RESOLUTION"] X,Y,W,H label PLACE X,Y,W,H
//                                           [not-connected] [empty] [hidden N] per display, then
//                                           block SLOT_UUID X,Y,W,H [failed] in drawing order (canvas
//                                           points; failed: the last restore's report)
//   workspace window "NAME"                 selects the workspace as its card does, which opens its
//                                           window or brings it forward; prints nothing (read and drive
//                                           the window with `ui window "NAME"`)
//   editor open "NAME"                      the detail pane's edit-on-screen button: opened | not opened
//   editor                                  no editor, or: block DISPLAY_ID SLOT_UUID BUNDLE_ID X,Y,W,H
//                                           [selected] per shown block in drawing order (global points),
//                                           draft X,Y,W,H [too-small], pending X,Y,W,H, the picker's
//                                           row N window BUNDLE_ID "TITLE"|app BUNDLE_ID "NAME"|other
//                                           [highlighted], status "TEXT" and notice "TEXT"
#include <algorithm>
#include <cmath>
#include <sstream>
#include <ostream>
#include <set>

#include "app/sim/ProgramPalette.h"
#include "app/sim/ScriptHost.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspaceAutoApplyWriter.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSession.h"

namespace quillmere::simhost {

namespace {

const LibraryRuntimeSnapshot::Workspaces& storedWorkspaces() {
  if (!LibraryEnvironment::hasCurrent()) throw ScriptError("the library is not open");
  return LibraryEnvironment::current().library().snapshotStore().workspaces().get();
}

WorkspaceCommandRunner& runner() {
  WorkspaceCommandRunner* commands = programWorkspaceCommands();
  if (!commands) throw ScriptError("the program is not running");
  return *commands;
}

// The id of the one workspace with that name.
std::string workspaceNamed(const Word& word) {
  std::optional<std::string> found;
  for (const auto& w : storedWorkspaces()) {
    if (w.name != word.text) continue;
    if (found) throw ScriptError("two workspaces are named " + quoted(word.text));
    found = w.actionID.rawValue();
  }
  if (!found) throw ScriptError("no workspace is named " + quoted(word.text));
  return *found;
}

// Runs a command to its end on the virtual clock.
template <class T>
T await(ScriptHost& host, platform::Task<T> task) {
  platform::Promise<T> promise;
  auto future = promise.future();
  platform::TaskHandle handle = platform::spawn(host.loop(), std::move(task), promise);
  host.loop().advanceUntil([&] { return future.ready(); }, platform::seconds(600));
  if (!future.ready()) {
    handle.cancel();
    throw ScriptError("the workspace command did not finish");
  }
  T value = future.get();
  host.loop().runUntilIdle();
  return value;
}

void save(ScriptHost& h, const Args& a) {
  if (a.size() != 1 && !(a.size() == 3 && a[1].text == "app")) throw ScriptError("expected \"NAME\" [app BUNDLE_ID]");
  const auto scope = a.size() == 3 ? WorkspaceCaptureScope::application(a[2].text) : WorkspaceCaptureScope::allApps();
  const WorkspaceSaveResult result = await(h, runner().save(scope, a[0].text));
  std::ostream& out = h.out();
  switch (result.kind) {
    case WorkspaceSaveResult::Kind::created: {
      std::string name;
      for (const auto& w : storedWorkspaces())
        if (w.actionID.rawValue() == result.workspaceID) name = w.name;
      out << "saved " << result.workspaceID << ' ' << quoted(name) << ' ' << result.capture.includedCount;
      if (result.capture.beyondBoundCount > 0) out << " beyond-bound " << result.capture.beyondBoundCount;
      if (const auto& s = result.capture.shortcut) out << " shortcut " << keyComboText(platform::HotKeyShortcut(s->keyCode, s->modifierFlags));
      out << '\n';
      return;
    }
    case WorkspaceSaveResult::Kind::empty:
      out << "empty";
      for (auto reason : result.excluded) out << ' ' << rawValue(reason);
      out << '\n';
      return;
    case WorkspaceSaveResult::Kind::failed: out << "failed\n"; return;
  }
}

void printApplied(std::ostream& out, const std::variant<WorkspaceApplyReport, WorkspaceApplyRefusal>& result) {
  if (const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result)) {
    out << "refused " << refusal->name() << '\n';
    return;
  }
  const auto& report = std::get<WorkspaceApplyReport>(result);
  out << "applied " << report.placedWindowCount() << '/' << report.totalWindowCount() << (report.wasCancelled ? " cancelled" : "") << '\n';
  for (const auto& slot : report.slots) {
    out << "slot " << slot.appName << ' ' << WorkspaceApplyReport::rawValue(slot.status);
    if (slot.reason) out << ' ' << slot.reason->name();
    out << '\n';
  }
}

// A restore left running while the script goes on (its lines print when it ends).
platform::Task<void> applyInBackground(ScriptHost* h, std::string id) {
  auto result = co_await runner().apply(id, std::nullopt, std::nullopt, TriggerSource::menuBar, false);
  printApplied(h->out(), result);
}

void apply(ScriptHost& h, const Args& a) {
  const bool background = a.size() == 2 && a[1].text == "background" && !a[1].quoted;
  if (a.size() != 1 && !background) throw ScriptError("expected \"NAME\" [background]");
  const std::string id = workspaceNamed(a[0]);
  if (background) {
    platform::spawn(h.loop(), applyInBackground(&h, id));
    h.loop().runUntilIdle();
    return;
  }
  printApplied(h.out(), await(h, runner().apply(id, std::nullopt, std::nullopt, TriggerSource::menuBar, false)));
}

void update(ScriptHost& h, const Args& a) {
  if (a.size() != 1) throw ScriptError("expected \"NAME\"");
  const std::string id = workspaceNamed(a[0]);
  const auto result = await(h, runner().updateWorkspace(id, WorkspaceContentEditKind::updatePositions()));
  if (!result) {
    h.out() << "failed\n";
    return;
  }
  h.out() << "updated " << result->updatedSlotCount << " added " << result->addedSlotCount << " removed " << result->removedSlotCount
          << " unmatched " << result->unmatchedSlotCount << '\n';
}

void undo(ScriptHost& h, const Args& a) {
  if (!a.empty()) throw ScriptError("unexpected arguments");
  const auto result = await(h, runner().undoLastOperation());
  if (const auto* refusal = std::get_if<WorkspaceUndoRefusal>(&result)) {
    h.out() << "refused " << refusal->name() << '\n';
    return;
  }
  const auto& outcome = std::get<WorkspaceUndoOutcome>(result);
  if (outcome.kind == WorkspaceUndoOutcome::Kind::positions) {
    h.out() << "undone positions " << outcome.workspaceID << '\n';
    return;
  }
  h.out() << "undone restore " << outcome.result.restoredCount << " skipped " << outcome.result.skipped.size() << '\n';
}

void list(ScriptHost& h, const Args& a) {
  if (!a.empty()) throw ScriptError("unexpected arguments");
  for (const auto& w : storedWorkspaces())
    h.out() << w.actionID.rawValue() << ' ' << quoted(w.name) << ' ' << w.content.slots.size() << '\n';
}

// The workspace's entry in the catalogue of the open library.
CatalogAction catalogWorkspace(const std::string& id) {
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) throw ScriptError("the library is not open");
  for (const auto& action : registry->catalog().workspaceActions())
    if (action.id.rawValue() == id) return action;
  throw ScriptError("the catalogue has no workspace " + id);
}

bool onOff(const Word& word) {
  if (word.text != "on" && word.text != "off") throw ScriptError("expected on or off, not " + quoted(word.text));
  return word.text == "on";
}

void triggers(ScriptHost& h, const Args& a) {
  if (a.size() != 3 || (a[2].text != "on" && a[2].text != "off"))
    throw ScriptError("expected \"NAME\" displays|wake|login|apps on|off");
  const std::string id = workspaceNamed(a[0]);
  const bool on = onOff(a[2]);
  const std::string& which = a[1].text;
  if (auto restoreSwitch = WorkspaceRestoreSwitches::fromRawValue(which)) {
    WorkspaceAutoApplyWriter::setRestoreSwitch(catalogWorkspace(id), *restoreSwitch, on);
  } else if (which == "apps") {
    std::optional<WorkspaceContent> content;
    for (const auto& w : storedWorkspaces())
      if (w.actionID.rawValue() == id) content = w.content;
    if (!content) throw ScriptError("no workspace is named " + quoted(a[0].text));
    content->setRestoresWhenAppsOpen(on);
    LibraryServices::updateWorkspace(ActionID(id), std::nullopt, *content);
  } else {
    throw ScriptError("expected displays, wake, login or apps, not " + quoted(which));
  }
  h.loop().runUntilIdle();
}

void switches(ScriptHost& h, const Args& a) {
  if (a.size() != 1) throw ScriptError("expected \"NAME\"");
  const std::string id = workspaceNamed(a[0]);
  const CatalogAction action = catalogWorkspace(id);
  const WorkspaceContent* content = action.content.workspace();
  std::ostream& out = h.out();
  const char* separator = "";
  for (auto restoreSwitch : WorkspaceRestoreSwitches::allCases()) {
    out << separator << WorkspaceRestoreSwitches::rawValue(restoreSwitch) << ' ' << (isRestoreSwitchOn(content, restoreSwitch) ? "on" : "off");
    separator = " ";
  }
  out << " apps " << (content && content->restoresWhenAppsOpen() ? "on" : "off") << '\n';
}

void autoApply(ScriptHost& h, const Args& a) {
  if (a.size() != 2) throw ScriptError("expected \"NAME\" on|off");
  runner();  // the status menu is the running program's
  const std::string id = workspaceNamed(a[0]);
  const bool on = onOff(a[1]);
  const auto& workspaces = WorkspaceCatalogStore::shared().workspaces();
  auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const CatalogAction& w) { return w.id.rawValue() == id; });
  if (it == workspaces.end()) throw ScriptError("the workspace list has no workspace " + id);
  // Started as the status menu starts it: a take-over alert it raises stays up for the script to answer,
  // and the write follows the answer.
  platform::spawn(h.loop(), WorkspaceAutoApplyWriter::setRestoresOnDisplays(*it, on, workspaces));
  h.loop().runUntilIdle();
}

void canvas(ScriptHost& h, const Args& a) {
  if (a.size() != 1 && !(a.size() == 3 && a[1].text == "width")) throw ScriptError("expected \"NAME\" [width W]");
  double width = 0;
  if (a.size() == 3) {
    try {
      width = std::stod(a[2].text);
    } catch (...) {
      throw ScriptError("expected a width, not " + quoted(a[2].text));
    }
  }
  const std::string id = workspaceNamed(a[0]);
  const CatalogAction action = catalogWorkspace(id);
  const WorkspaceContent& content = *action.content.workspace();
  using Geometry = WorkspaceCanvasGeometry;
  std::set<UUID> failed;
  const auto& reports = WorkspaceSession::shared().lastReports().peek();
  if (auto report = reports.find(id); report != reports.end())
    for (const auto& slot : report->second.failedSlots()) failed.insert(slot.slotID);
  const Geometry::LayoutRects layoutRects = ActionRegistry::unitRectsByActionID(*ActionRegistry::current());
  const auto disconnected = Geometry::disconnectedDisplayIndexes(content.displayTopology, WorkspaceScreenSnapshot::currentScreens());
  std::ostream& out = h.out();
  auto size = [](const platform::Size& s) { return formatNumber(s.width) + 'x' + formatNumber(s.height); };
  static constexpr const char* placements[] = {"below", "above", "inside"};
  for (const auto& row : Geometry::desktopRows(content, failed, {}, disconnected, layoutRects, width)) {
    using Kind = WorkspaceDesktopPresentation::Row::ID::Kind;
    const auto rowID = row.id();
    out << "row ";
    if (!row.title) out << "all";
    else if (rowID.kind == Kind::desktop) out << "desktop " << rowID.ordinal;
    else if (rowID.kind == Kind::currentDesktop) out << "current";
    else out << "full " << rowID.slotID.uppercaseText();
    if (row.title) out << ' ' << quoted(*row.title);
    out << " size " << size(row.layout.size) << '\n';
    for (const auto& frame : row.layout.frames) {
      out << "frame " << frame.displayIndex << ' ' << quoted(frame.name);
      if (frame.resolution) out << ' ' << quoted(*frame.resolution);
      out << ' ' << formatRect(platform::Rect(frame.origin, frame.size)) << " label "
          << placements[static_cast<std::size_t>(frame.label.placement)] << ' ' << formatRect(frame.label.rect);
      if (!frame.isConnected) out << " not-connected";
      if (frame.isEmptyDesktop) out << " empty";
      if (frame.hiddenCount > 0) out << " hidden " << frame.hiddenCount;
      out << '\n';
    }
    for (const auto& frame : row.layout.frames) {
      for (const auto& block : frame.blocks) {
        const auto rect = block.windowRect(frame.size).offsetBy(frame.origin.x, frame.origin.y);
        out << "block " << block.slotID.uppercaseText() << ' ' << formatRect(rect) << (block.isPlaced ? "" : " failed") << '\n';
      }
    }
  }
}

std::string rectText(const platform::Rect& r) {
  auto n = [](double v) {
    const double rounded = std::round(v * 10) / 10;
    std::ostringstream o;
    o << rounded;
    return o.str();
  };
  return n(r.minX()) + "," + n(r.minY()) + "," + n(r.width()) + "," + n(r.height());
}

void window(ScriptHost& h, const Args& a) {
  if (a.size() != 1 || !a[0].quoted) throw ScriptError("expected \"NAME\"");
  runner();  // the window is the running program's
  const std::string id = workspaceNamed(a[0]);
  WorkspaceSettingsRouter::shared().select(ActionID(id));
  // The window comes forward on a later turn.
  h.loop().runUntilIdle();
}

void editorOpen(ScriptHost& h, const Args& a) {
  if (a.size() != 1 || !a[0].quoted) throw ScriptError("expected \"NAME\"");
  const std::string id = workspaceNamed(a[0]);
  runner();
  const bool opened = await(h, WorkspaceOnScreenEditor::shared().open(id));
  h.out() << (opened ? "opened" : "not opened") << '\n';
}

void editor(ScriptHost& h, const Args& a) {
  if (!a.empty()) throw ScriptError("expected no arguments");
  h.loop().runUntilIdle();
  if (!WorkspaceOnScreenEditor::hasShared() || !WorkspaceOnScreenEditor::shared().model()) {
    h.out() << "no editor\n";
    return;
  }
  const auto model = WorkspaceOnScreenEditor::shared().model();
  const auto selected = model->selectedSlotID.peek();
  for (std::size_t d = 0; d < model->displays.size(); ++d) {
    const auto blocks = model->visibleBlocks(static_cast<std::int64_t>(d));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
      h.out() << "block " << model->displays[d].displayID << ' ' << it->slotID.uppercaseText() << ' ' << it->bundleID << ' '
              << rectText(it->rect) << (selected == std::optional<UUID>(it->slotID) ? " selected" : "") << '\n';
    }
  }
  if (const auto& draft = model->draft.peek()) h.out() << "draft " << rectText(draft->rect) << (draft->isTooSmall ? " too-small" : "") << '\n';
  if (const auto& pending = model->pendingSelection.peek()) {
    h.out() << "pending " << rectText(pending->rect) << '\n';
    const auto rows = model->pickerRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      h.out() << "row " << i << ' ';
      if (row.kind == WorkspaceOnScreenEditorModel::PickerRow::Kind::window)
        h.out() << "window " << row.window.bundleID << " \"" << row.window.title.value_or("") << '"';
      else if (row.kind == WorkspaceOnScreenEditorModel::PickerRow::Kind::app)
        h.out() << "app " << row.app.bundleID << " \"" << row.app.name << '"';
      else
        h.out() << "other";
      h.out() << (static_cast<std::int64_t>(i) == model->pickerHighlight() ? " highlighted" : "") << '\n';
    }
  }
  if (const auto& status = model->status.peek()) h.out() << "status \"" << *status << "\"\n";
  if (const auto notice = model->otherDesktopsText()) h.out() << "notice \"" << *notice << "\"\n";
}

}  // namespace

void addWorkspaceCommands(ScriptHost& host) {
  ScriptHost* h = &host;
  host.addCommand("workspace save", "workspace save \"NAME\" [app BUNDLE_ID]", [h](const Args& a) { save(*h, a); });
  host.addCommand("workspace apply", "workspace apply \"NAME\" [background]  (background: the script goes on while it runs)", [h](const Args& a) { apply(*h, a); });
  host.addCommand("workspace update", "workspace update \"NAME\"", [h](const Args& a) { update(*h, a); });
  host.addCommand("workspace undo", "workspace undo", [h](const Args& a) { undo(*h, a); });
  host.addCommand("workspace list", "workspace list", [h](const Args& a) { list(*h, a); });
  host.addCommand("workspace triggers", "workspace triggers \"NAME\" displays|wake|login|apps on|off",
                  [h](const Args& a) { triggers(*h, a); });
  host.addCommand("workspace switches", "workspace switches \"NAME\"  (displays, wake, login and apps, each on or off)",
                  [h](const Args& a) { switches(*h, a); });
  host.addCommand("workspace auto-apply", "workspace auto-apply \"NAME\" on|off  (the status menu's restore on these displays)",
                  [h](const Args& a) { autoApply(*h, a); });
  host.addCommand("workspace canvas", "workspace canvas \"NAME\" [width W]  (the arrangement canvas's rows, frames and blocks)",
                  [h](const Args& a) { canvas(*h, a); });
  host.addCommand("workspace window", "workspace window \"NAME\"  (opens the workspace's window, or brings it forward)",
                  [h](const Args& a) { window(*h, a); });
  host.addCommand("editor open", "editor open \"NAME\"  (the on-screen editor, as the detail pane's edit button opens it)",
                  [h](const Args& a) { editorOpen(*h, a); });
  host.addCommand("editor", "editor  (the open on-screen editor's blocks, draft, picker rows, status and notice)",
                  [h](const Args& a) { editor(*h, a); });
}

}  // namespace quillmere::simhost
