// Small builders of workspace values for the workspace tests: screens, running applications, live
// windows and slots, each with the defaults most cases want.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere::workspace_test {

using platform::Rect;

// A screen whose visible frame is its frame less a 25-point menu bar.
inline WorkspaceScreenSnapshot screen(Rect frame, bool primary = true, std::optional<std::string> uuid = std::nullopt) {
  return WorkspaceScreenSnapshot{std::move(uuid), std::nullopt, frame,
                                 Rect(frame.x(), frame.y() + 25, frame.width(), frame.height() - 25), primary};
}

inline WorkspaceRunningApp app(pid_t pid, std::string bundleID, std::optional<std::string> name = std::nullopt) {
  return WorkspaceRunningApp{pid, std::move(bundleID), std::move(name), false};
}

inline WorkspaceWindowSnapshot window(std::int64_t id, std::string bundleID, std::optional<std::string> title = std::nullopt,
                                      Rect frame = Rect(0, 25, 800, 600), std::optional<std::int64_t> z = std::nullopt) {
  WorkspaceWindowSnapshot w;
  w.snapshotID = id;
  w.bundleID = std::move(bundleID);
  w.pid = static_cast<pid_t>(100 + id);
  w.windowID = static_cast<std::uint32_t>(id);
  w.title = std::move(title);
  w.frame = frame;
  w.zIndex = z;
  return w;
}

inline WorkspaceSlot slot(std::string bundleID, std::optional<std::string> titleSnapshot = std::nullopt,
                          std::optional<std::string> appName = std::nullopt) {
  WorkspaceSlot s;
  s.id = UUID::random();
  s.app = AppIdentifier{std::move(bundleID), std::move(appName)};
  s.frameFraction = NormalizedRect(0, 0, 0.5, 1);
  s.windowSelector.titleSnapshot = std::move(titleSnapshot);
  return s;
}

inline WorkspaceContent content(std::vector<WorkspaceSlot> slots) {
  WorkspaceContent c;
  c.slots = std::move(slots);
  return c;
}

}  // namespace quillmere::workspace_test
