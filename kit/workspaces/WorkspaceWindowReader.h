// WorkspaceWindowReader: reads the windows of many applications one after another on the main loop. It
// checks first that windows can be read at all (the window helper's session in the sandboxed flavour),
// reads each application through `readApp`, keeps snapshot ids unique across applications, notes which
// applications timed out, stopped part way or refused, checks the session again at the end and reads the
// on-screen windows. Its result feeds WorkspaceWindowEnvironment::inventory.
//
//   LiveWorkspaceWindowReader reader;               // the default closures
//   WorkspaceWindowReadResult read = co_await reader.readWindows(apps, std::nullopt);
//
// The only failure is the task's cancellation (CancellationError); every other outcome is in the result.
// Each caller decides how an application is read: the apply engine reads through its run's environment.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kit/windows/Window.h"
#include "kit/workspaces/WorkspaceAXWindowFacts.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class WorkspaceWindowReading {
 public:
  virtual ~WorkspaceWindowReading() = default;
  // Throws CancellationError when the task is cancelled; nothing else.
  virtual platform::Task<WorkspaceWindowReadResult> readWindows(std::vector<WorkspaceRunningApp> apps,
                                                                std::optional<Window::WindowIDLookup> windowIDLookup) = 0;
};

class WorkspaceWindowEnvironment;

struct LiveWorkspaceWindowReader final : WorkspaceWindowReading {
  using ReadApp = std::function<platform::Task<WorkspaceAppRead>(WorkspaceRunningApp, std::optional<Window::WindowIDLookup>)>;
  using CheckSession = std::function<platform::Task<WindowWriteResult>()>;
  using ReadOnScreen = std::function<std::vector<WorkspaceOnScreenWindow>()>;

  ReadApp readApp;
  CheckSession checkSessionAvailable;
  ReadOnScreen readOnScreen;

  // The default closures.
  LiveWorkspaceWindowReader();
  LiveWorkspaceWindowReader(ReadApp readApp, CheckSession checkSessionAvailable, ReadOnScreen readOnScreen);
  // Reads every application and the on-screen list through one window environment; the session check is
  // the default one unless given.
  static LiveWorkspaceWindowReader over(std::shared_ptr<WorkspaceWindowEnvironment> environment, bool includeOtherDesktops,
                                        CheckSession checkSessionAvailable = {});

  platform::Task<WorkspaceWindowReadResult> readWindows(std::vector<WorkspaceRunningApp> apps,
                                                        std::optional<Window::WindowIDLookup> windowIDLookup) override;

  // System Events: a fresh environment's helper read. Full flavour: readAccessibilityApp.
  static ReadApp defaultReadApp();
  // System Events: the helper's session check. Full flavour: success.
  static CheckSession defaultCheckSessionAvailable();
  // WorkspaceOnScreenWindow::current().
  static ReadOnScreen defaultReadOnScreen();

  // The full flavour's read of one application, windows numbered from 0 in list order; ids from
  // `windowIDLookup` when one is given.
  static WorkspaceAppRead readAccessibilityApp(pid_t pid, const std::optional<Window::WindowIDLookup>& windowIDLookup);
  // One window element's facts; none when its read could not complete (-25204).
  static std::optional<WorkspaceAXWindowFacts> accessibilityFacts(const AXUIElement& element, std::int64_t snapshotID,
                                                                  const std::optional<Window::WindowIDLookup>& windowIDLookup);
  // Keeps one application's ids when they are distinct and none is in `used`, else renumbers the list
  // after the largest used id; the final ids join `used`.
  static std::vector<WorkspaceAXWindowFacts> normalizeSnapshotIDs(std::vector<WorkspaceAXWindowFacts> facts,
                                                                  std::set<std::int64_t>& used);
};

}  // namespace quillmere
