// What one read of an application's windows answers: one facts record per window (as Accessibility or the
// window helper describes it), the read's outcome (complete, stopped part way, refused, timed out), the
// window server's on-screen windows, and the result of reading many applications at once. Values.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceAXWindowFacts {
  std::int64_t snapshotID{0};  // the id the reading environment keeps the window under
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  platform::Rect frame;  // global top-left; zero parts where a value was missing
  bool isMinimized{false};
  bool isFullScreen{false};
  bool isResizable{false};
  bool isMovable{false};
  bool hasCloseButton{false};
  bool hasMinimizeButton{false};
  bool hasZoomButton{false};
  std::optional<std::uint32_t> windowID;
  // Whether an inventory may find the window's id by matching its frame against the on-screen windows
  // (Accessibility reads; the helper's ids are already strict).
  bool allowsFrameIdentityFallback{true};

  // A standard window, or a dialog wider than 100 and taller than 50, movable, with a title-bar button.
  bool isPlaceableWindow() const;
  friend bool operator==(const WorkspaceAXWindowFacts&, const WorkspaceAXWindowFacts&) = default;
};

struct WorkspaceAppRead {
  enum class Kind { facts, partial, refused, timedOut };
  Kind kind{Kind::facts};
  std::vector<WorkspaceAXWindowFacts> windows;         // facts and partial
  WindowWriteResult refusal{WindowWriteResult::success};  // refused

  static WorkspaceAppRead facts(std::vector<WorkspaceAXWindowFacts> windows) { return {Kind::facts, std::move(windows), WindowWriteResult::success}; }
  static WorkspaceAppRead partial(std::vector<WorkspaceAXWindowFacts> windows) { return {Kind::partial, std::move(windows), WindowWriteResult::success}; }
  static WorkspaceAppRead refused(WindowWriteResult result) { return {Kind::refused, {}, result}; }
  static WorkspaceAppRead timedOut() { return {Kind::timedOut, {}, WindowWriteResult::success}; }
  // The windows of a facts or partial answer; none otherwise.
  const std::vector<WorkspaceAXWindowFacts>* readWindows() const {
    return kind == Kind::facts || kind == Kind::partial ? &windows : nullptr;
  }
  friend bool operator==(const WorkspaceAppRead&, const WorkspaceAppRead&) = default;
};

// One entry of the window server's on-screen list, front to back.
struct WorkspaceOnScreenWindow {
  std::uint32_t windowID{0};
  pid_t pid{0};
  platform::Rect frame;

  // The on-screen windows now, front to back (the window list's short-lived cache is dropped first).
  static std::vector<WorkspaceOnScreenWindow> current();
  friend bool operator==(const WorkspaceOnScreenWindow&, const WorkspaceOnScreenWindow&) = default;
};

// The read of many applications, which an environment turns into an inventory.
struct WorkspaceWindowReadResult {
  // Every application that answered facts or partial, an empty list included.
  std::map<pid_t, std::vector<WorkspaceAXWindowFacts>> factsByPID;
  std::vector<WorkspaceOnScreenWindow> onScreenWindows;  // empty when a session check failed
  std::set<pid_t> timedOutPIDs;                           // partial, timed out or refused
  WindowWriteResult refusal{WindowWriteResult::success};
  friend bool operator==(const WorkspaceWindowReadResult&, const WorkspaceWindowReadResult&) = default;
};

}  // namespace quillmere
