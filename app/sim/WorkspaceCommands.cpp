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
//                                           writes what the workspace's restore switches write: displays
//                                           the restore on matching displays, wake both wake and unlock,
//                                           login the login trigger, apps application launches and new
//                                           windows together; prints nothing
#include <ostream>

#include "app/sim/ProgramPalette.h"
#include "app/sim/ScriptHost.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"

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

void triggers(ScriptHost& h, const Args& a) {
  if (a.size() != 3 || (a[2].text != "on" && a[2].text != "off"))
    throw ScriptError("expected \"NAME\" displays|wake|login|apps on|off");
  const std::string id = workspaceNamed(a[0]);
  const bool on = a[2].text == "on";
  std::optional<WorkspaceContent> content;
  for (const auto& w : storedWorkspaces())
    if (w.actionID.rawValue() == id) content = w.content;
  if (!content) throw ScriptError("no workspace is named " + quoted(a[0].text));
  const std::string& which = a[1].text;
  if (which == "displays") {
    content->autoApplyOnTopologyMatch = on;
  } else if (which == "wake") {
    content->setTrigger(WorkspaceTrigger::wake, on);
    content->setTrigger(WorkspaceTrigger::unlock, on);
  } else if (which == "login") {
    content->setTrigger(WorkspaceTrigger::login, on);
  } else if (which == "apps") {
    content->setRestoresWhenAppsOpen(on);
  } else {
    throw ScriptError("expected displays, wake, login or apps, not " + quoted(which));
  }
  LibraryServices::updateWorkspace(ActionID(id), std::nullopt, *content);
  h.loop().runUntilIdle();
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
}

}  // namespace quillmere::simhost
