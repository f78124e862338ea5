/*
 * Reads applications one at a time and folds each outcome into one result. Three closures supply
 * what varies: how an application is read, how the session is checked and how the on-screen list
 * is taken; the defaults choose between accessibility and System Events, and over() routes both
 * reads through a shared environment. Control runs in a fixed order: session check, application
 * reads, second session check, on-screen list. One set of used snapshot ids lives for the length
 * of a readWindows call and passes through normalizeSnapshotIDs for each application that yields
 * facts.
 */
#include "kit/workspaces/WorkspaceWindowReader.h"

#include <algorithm>
#include <utility>

#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/workspaces/WorkspaceAXWindowRead.h"
#include "kit/workspaces/WorkspaceWindowEnvironment.h"

namespace quillmere {

namespace {

platform::Task<WorkspaceAppRead> readAppByDefault(WorkspaceRunningApp app, std::optional<Window::WindowIDLookup> lookup) {
  if (!WindowControlBackend::isSystemEvents()) co_return LiveWorkspaceWindowReader::readAccessibilityApp(app.pid, lookup);
  // A local of this coroutine, so it stays alive in the frame while the awaited read is suspended.
  // The window id lookup plays no part on this path.
  LiveWorkspaceWindowEnvironment environment;
  co_return co_await environment.readWindows(app.pid, false);
}

platform::Task<WindowWriteResult> checkSessionByDefault() {
  if (!WindowControlBackend::isSystemEvents()) co_return WindowWriteResult::success;
  co_return co_await SystemEventsWindowBridge::checkSessionAvailable();
}

}  // namespace

LiveWorkspaceWindowReader::LiveWorkspaceWindowReader()
    : LiveWorkspaceWindowReader(defaultReadApp(), defaultCheckSessionAvailable(), defaultReadOnScreen()) {}

LiveWorkspaceWindowReader::LiveWorkspaceWindowReader(ReadApp readApp, CheckSession checkSessionAvailable,
                                                     ReadOnScreen readOnScreen)
    : readApp(std::move(readApp)),
      checkSessionAvailable(std::move(checkSessionAvailable)),
      readOnScreen(std::move(readOnScreen)) {}

LiveWorkspaceWindowReader::ReadApp LiveWorkspaceWindowReader::defaultReadApp() { return readAppByDefault; }
LiveWorkspaceWindowReader::CheckSession LiveWorkspaceWindowReader::defaultCheckSessionAvailable() {
  return checkSessionByDefault;
}

LiveWorkspaceWindowReader LiveWorkspaceWindowReader::over(std::shared_ptr<WorkspaceWindowEnvironment> environment,
                                                          bool includeOtherDesktops, CheckSession checkSessionAvailable) {
  // Both closures hold the shared pointer, so the environment lives at least as long as the reader
  // or any copy of it. The lookup argument is ignored here, and an empty session check is replaced
  // by the default one.
  return LiveWorkspaceWindowReader(
      [environment, includeOtherDesktops](WorkspaceRunningApp app, std::optional<Window::WindowIDLookup>) {
        return environment->readWindows(app.pid, includeOtherDesktops);
      },
      checkSessionAvailable ? std::move(checkSessionAvailable) : defaultCheckSessionAvailable(),
      [environment] { return environment->onScreenWindows(); });
}
LiveWorkspaceWindowReader::ReadOnScreen LiveWorkspaceWindowReader::defaultReadOnScreen() {
  return [] { return WorkspaceOnScreenWindow::current(); };
}

platform::Task<WorkspaceWindowReadResult> LiveWorkspaceWindowReader::readWindows(
    std::vector<WorkspaceRunningApp> apps, std::optional<Window::WindowIDLookup> windowIDLookup) {
  co_await platform::checkCancellation();
  WorkspaceWindowReadResult result;
  const WindowWriteResult before = co_await checkSessionAvailable();
  // Checked again after the wait, because a cancel can arrive while the session check is
  // suspended.
  co_await platform::checkCancellation();
  // A refusal here returns before any application is read, so the facts, the timed-out set and the
  // on-screen list are left as constructed.
  if (before != WindowWriteResult::success) {
    result.refusal = before;
    co_return result;
  }
  // Shared by all applications of this call; it is what makes a snapshot id unique across the
  // whole result and not just within one application.
  std::set<std::int64_t> used;
  for (const WorkspaceRunningApp& app : apps) {
    co_await platform::checkCancellation();
    WorkspaceAppRead read = co_await readApp(app, windowIDLookup);
    switch (read.kind) {
      case WorkspaceAppRead::Kind::facts:
        result.factsByPID[app.pid] = normalizeSnapshotIDs(std::move(read.windows), used);
        break;
      case WorkspaceAppRead::Kind::partial:
        // A partial read is recorded on both sides: the windows that were read are kept, and the
        // pid is marked so that the list is not taken as complete.
        result.factsByPID[app.pid] = normalizeSnapshotIDs(std::move(read.windows), used);
        result.timedOutPIDs.insert(app.pid);
        break;
      case WorkspaceAppRead::Kind::timedOut:
        result.timedOutPIDs.insert(app.pid);
        break;
      case WorkspaceAppRead::Kind::refused:
        // A refusal ends the whole read. Earlier applications keep their facts, this one counts as
        // timed out, and later ones appear in neither collection. Returning here also skips the
        // second session check, which would overwrite the refusal.
        result.onScreenWindows = readOnScreen();
        result.timedOutPIDs.insert(app.pid);
        result.refusal = read.refusal;
        co_return result;
    }
    // Lets the interface, the progress capsule and a cancel run between applications.
    co_await platform::yieldNow();
  }
  co_await platform::checkCancellation();
  const WindowWriteResult after = co_await checkSessionAvailable();
  co_await platform::checkCancellation();
  // If the session was lost during the reads, the facts gathered so far are still returned, with
  // the failure in `refusal` and no on-screen list. On the normal path `refusal` holds success.
  if (after == WindowWriteResult::success) result.onScreenWindows = readOnScreen();
  result.refusal = after;
  co_return result;
}

WorkspaceAppRead LiveWorkspaceWindowReader::readAccessibilityApp(pid_t pid,
                                                                 const std::optional<Window::WindowIDLookup>& windowIDLookup) {
  auto elements = readAXWindowList(pid);
  // No list at all counts as a timeout, whereas an empty list gives facts with no windows.
  if (!elements) return WorkspaceAppRead::timedOut();
  std::vector<WorkspaceAXWindowFacts> list;
  std::int64_t index = 0;
  for (const AXUIElement& element : *elements) {
    auto facts = accessibilityFacts(element, index++, windowIDLookup);
    // One unreadable window discards those already read, so this path reports either every listed
    // window or a timeout, never a partial read.
    if (!facts) return WorkspaceAppRead::timedOut();
    list.push_back(std::move(*facts));
  }
  return WorkspaceAppRead::facts(std::move(list));
}

std::optional<WorkspaceAXWindowFacts> LiveWorkspaceWindowReader::accessibilityFacts(
    const AXUIElement& element, std::int64_t snapshotID, const std::optional<Window::WindowIDLookup>& windowIDLookup) {
  auto facts = readAXWindowFacts(element, snapshotID);
  if (!facts) return std::nullopt;
  // Tests both that a lookup was passed and that it is callable; otherwise the window id stays as
  // readAXWindowFacts left it.
  if (windowIDLookup && *windowIDLookup) facts->windowID = (*windowIDLookup)(element);
  return std::move(*facts);
}

std::vector<WorkspaceAXWindowFacts> LiveWorkspaceWindowReader::normalizeSnapshotIDs(std::vector<WorkspaceAXWindowFacts> facts,
                                                                                    std::set<std::int64_t>& used) {
  std::set<std::int64_t> own;
  bool keep = true;
  for (const auto& f : facts)
    if (!own.insert(f.snapshotID).second || used.count(f.snapshotID)) keep = false;
  if (!keep) {
    // One clash renumbers the whole list, in order. With used ids {0, 1, 2}, a list numbered 0, 1
    // becomes 3, 4; with nothing used, a list numbered 5, 5 becomes 0, 1. The set is ordered, so
    // its last element is the largest.
    std::int64_t next = used.empty() ? 0 : *used.rbegin() + 1;
    for (auto& f : facts) f.snapshotID = next++;
  }
  for (const auto& f : facts) used.insert(f.snapshotID);
  return facts;
}

}  // namespace quillmere
