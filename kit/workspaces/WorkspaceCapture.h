// WorkspaceCapture: the windows on screen turned into the slots of a new workspace content, front-most
// first, with the windows left out and why (not standard, unread on another desktop, minimized, of a hidden
// application, past the workspace bound of 1,000, whose front-most windows are kept). Saved texts are cut
// to LibraryNames' slot-text bound. Built from one inventory by a pure function; fractionalFrame() is the shared conversion of
// a frame into unclamped fractions of a screen area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "kit/vocabulary/WorkspaceCaptureExclusionReason.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

struct WorkspaceCaptureScope {
  // None: every application.
  std::optional<std::string> bundleID;

  static WorkspaceCaptureScope application(std::string bundleID) { return {std::move(bundleID)}; }
  static WorkspaceCaptureScope allApps() { return {}; }
  bool includes(const std::string& candidate) const { return !bundleID || *bundleID == candidate; }
  friend bool operator==(const WorkspaceCaptureScope&, const WorkspaceCaptureScope&) = default;
};

// Why the live read behind a capture failed; the description is the text shown to the user.
struct WorkspaceCaptureError {
  enum class Kind : std::uint8_t { windowControlRefused, incompleteInventory };
  Kind kind{Kind::incompleteInventory};
  WindowWriteResult refusal{WindowWriteResult::success};  // for windowControlRefused

  static WorkspaceCaptureError windowControlRefused(WindowWriteResult refusal) { return {Kind::windowControlRefused, refusal}; }
  static WorkspaceCaptureError incompleteInventory() { return {Kind::incompleteInventory, WindowWriteResult::success}; }
  std::string description() const;
  friend bool operator==(const WorkspaceCaptureError&, const WorkspaceCaptureError&) = default;
};

struct WorkspaceCapture {
  struct Exclusion {
    std::string bundleID;
    std::optional<std::string> appName;
    std::optional<std::string> title;
    WorkspaceCaptureExclusionReason reason{WorkspaceCaptureExclusionReason::minimized};
    friend bool operator==(const Exclusion&, const Exclusion&) = default;
  };

  WorkspaceContent content;
  std::vector<Exclusion> excluded;
  // Windows past the workspace bound (the back-most), left out so that the workspace can be saved.
  std::int64_t leftOutBeyondBound{0};

  WorkspaceCapture() = default;
  // Reads only the inventory's running applications, windows, non-standard windows, screens and unread
  // counts; new slots get random ids.
  WorkspaceCapture(const WorkspaceWindowInventory& inventory, const WorkspaceCaptureScope& scope);

  // The error that a live read's inventory calls for, if any: the backend's refusal first, then a read
  // that timed out.
  static std::optional<WorkspaceCaptureError> readFailure(const WorkspaceWindowInventory& inventory);

  friend bool operator==(const WorkspaceCapture&, const WorkspaceCapture&) = default;
};

// (minX - container minX) / width, (minY - container minY) / height, width / width, height / height; the
// zero rectangle when the container has no width or no height. Not clamped.
NormalizedRect fractionalFrame(const platform::Rect& rect, const platform::Rect& container);

}  // namespace quillmere
