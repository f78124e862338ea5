// Where the result of a workspace restore was shown: as a runtime toast (on a named display, or the main
// one), inside the open Workspaces settings pane, or nowhere. Value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

struct WorkspaceApplyFeedbackSurface {
  enum class Kind { runtime, none, inline_ };
  Kind kind{Kind::none};
  std::optional<std::string> displayUUID;  // runtime only

  static WorkspaceApplyFeedbackSurface runtime(std::optional<std::string> displayUUID = std::nullopt) {
    return {Kind::runtime, std::move(displayUUID)};
  }
  static WorkspaceApplyFeedbackSurface none() { return {}; }
  static WorkspaceApplyFeedbackSurface inlinePane() { return {Kind::inline_, std::nullopt}; }

  // "runtime", "none" or "inline".
  std::string_view name() const {
    switch (kind) {
      case Kind::runtime: return "runtime";
      case Kind::none: return "none";
      case Kind::inline_: return "inline";
    }
    return "none";
  }
  friend bool operator==(const WorkspaceApplyFeedbackSurface&, const WorkspaceApplyFeedbackSurface&) = default;
};

}  // namespace quillmere
