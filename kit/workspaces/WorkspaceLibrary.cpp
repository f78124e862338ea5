/*
 * Reads workspaces from the current library's snapshot, writes content back through the library
 * services, and derives names, labels and desktop counts from the values passed in. The
 * new-workspace names all end in uniqueWorkspaceName, which knows only the list it is given, so
 * callers must pass the names saved at that moment.
 */
#include "kit/workspaces/WorkspaceLibrary.h"

#include <map>
#include <set>
#include <unordered_set>

#include "core/services/Logger.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

namespace {
// Points into the snapshot store instead of copying, so the callers here copy out what they return
// and keep no reference. Null means that there is no current library.
const LibraryRuntimeSnapshot::Workspaces* storedWorkspaces() {
  if (!LibraryEnvironment::hasCurrent()) return nullptr;
  return &LibraryEnvironment::current().library().snapshotStore().workspaces().get();
}
}  // namespace

std::optional<StoredWorkspace> WorkspaceLibrary::storedWorkspaceSnapshot(const std::string& id) {
  const auto* list = storedWorkspaces();
  if (!list) return std::nullopt;
  for (const auto& w : *list)
    if (w.actionID.rawValue() == id) return StoredWorkspace{w.actionID.rawValue(), w.name, w.content};
  return std::nullopt;
}

std::vector<std::string> WorkspaceLibrary::savedWorkspaceNames() {
  std::vector<std::string> out;
  if (const auto* list = storedWorkspaces())
    for (const auto& w : *list) out.push_back(w.name);
  return out;
}

bool WorkspaceLibrary::write(const WorkspaceContent& content, const std::string& id) {
  try {
    // Building the ActionID is inside the try as well, so a standard exception from it or from the
    // update becomes a false result.
    LibraryServices::updateWorkspace(ActionID(id), std::nullopt, content);
    return true;
  } catch (const std::exception& error) {
    // The runner's write step: its line names the runner's file and operation.
    Logger::error("[Workspace] updateWorkspace " + id + " failed: " + error.what(), "QuillmereKit/WorkspaceCommands", "write(_:to:)");
    return false;
  }
}

std::string WorkspaceLibrary::uniqueWorkspaceName(const std::string& base, const std::vector<std::string>& existing) {
  const std::unordered_set<std::string> taken(existing.begin(), existing.end());
  if (!taken.count(base)) return base;
  // Numbering starts at 2 because the bare name counts as the first, and the lowest free number
  // wins: with "Mail" and "Mail 3" taken, the result is "Mail 2". The comparison is exact, so
  // "mail" does not block "Mail".
  for (std::size_t n = 2;; ++n) {
    std::string candidate = base + " " + std::to_string(n);
    if (!taken.count(candidate)) return candidate;
  }
}

std::string WorkspaceLibrary::defaultWorkspaceName(const WorkspaceContent& content, const std::vector<std::string>& existing) {
  std::vector<std::string> names;
  for (const auto& slot : content.slots) {
    const std::string& name = slot.app.fallbackName ? *slot.app.fallbackName : slot.app.bundleID;
    // Repeats are dropped before the limit of three applies: slots of Mail, Notes, Mail, Safari
    // and Music give "Mail + Notes + Safari".
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  std::string base;
  if (names.empty()) {
    base = platform::Platform::currentLocalizer().string("workspace.save.defaultName", "Workspace",
                                                         "Name of a saved workspace when no app name is available");
  } else {
    for (std::size_t i = 0; i < names.size() && i < 3; ++i) base += (i ? " + " : "") + names[i];
  }
  return uniqueWorkspaceName(base, existing);
}

std::string WorkspaceLibrary::untitledWorkspaceName(const std::vector<std::string>& existing) {
  return uniqueWorkspaceName(platform::Platform::currentLocalizer().string("workspace.new.untitled", "Untitled Workspace"), existing);
}

std::string WorkspaceLibrary::duplicateWorkspaceName(const std::string& name, const std::vector<std::string>& existing) {
  // The suffix is added to the full name before the uniqueness check. With the English text,
  // copying "Work" twice gives "Work copy" and "Work copy 2", while copying "Work copy" gives
  // "Work copy copy".
  return uniqueWorkspaceName(platform::Platform::currentLocalizer().format("workspace.duplicate.name", "%@ copy", {}, {name}), existing);
}

namespace {
// Per display index: the desktop ordinals of its slots (below 1 counts as 1).
std::map<std::int64_t, std::set<std::int64_t>> desktopsByDisplay(const WorkspaceContent& content) {
  std::map<std::int64_t, std::set<std::int64_t>> out;
  for (const auto& slot : content.slots) {
    // The lookup creates the display's entry even when the slot has no desktop, so that
    // desktopCount still sees the display, with an empty set.
    auto& set = out[slot.displayIndex];
    if (slot.desktop) set.insert(std::max<std::int64_t>(slot.desktop->ordinal, 1));
  }
  return out;
}
}  // namespace

std::int64_t desktopCount(const WorkspaceContent& content) {
  std::int64_t count = 0;
  // Display 0 with ordinals 0, 1 and 2 holds the set {1, 2} and adds 2; display 1 with no desktop
  // recorded adds 1, for a total of 3. Content without slots gives 0.
  for (const auto& [display, set] : desktopsByDisplay(content)) count += std::max<std::int64_t>(static_cast<std::int64_t>(set.size()), 1);
  return count;
}

bool spansDesktops(const WorkspaceContent& content) {
  for (const auto& [display, set] : desktopsByDisplay(content))
    if (set.size() > 1) return true;
  return false;
}

std::string windowLabel(const std::string& appName, const std::optional<std::string>& title) {
  if (title && !title->empty()) return appName + " \u2014 " + *title;
  return appName;
}

std::string windowLabel(const WorkspaceWindowSnapshot& window) { return windowLabel(window.appName.value_or(window.bundleID), window.title); }

}  // namespace quillmere
