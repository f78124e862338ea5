// The views inside the workspace progress capsule: the root, which picks the result, the restored
// summary or the running restore from the panel's state (in that precedence) and cross-fades between them
// while the capsule springs to its new size; the running-restore capsule (application icon, title, step
// line, Cancel); the restored capsule (check mark, title, subtitle); and a 24-point application icon from
// the metadata cache. They own no state: the panel decides, the views render and report a click on the
// result, hovering, the capsule's width and Cancel. The display restore picker shows its restore status
// with the same three contents. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/workspaces/WorkspaceApplyProgress.h"
#include "kit/workspaces/WorkspaceApplyProgressPanelState.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WorkspaceApplyProgressView {
  // The phase keys, used as the state stack's keys and in the animation value.
  static constexpr const char* resultKey = "result";
  static constexpr const char* restoredKey = "restored";
  static constexpr const char* progressKey = "progress";

  WorkspaceApplyProgressPanelState* state{nullptr};  // not owned; the panel's, which outlives its views
  std::function<void()> onActivateResult;
  std::function<void(bool)> onResultHover;
  std::function<void(double)> onCapsuleWidth;
  std::function<void()> onCancel;

  // The key of what the state shows, and the detail text that animates with it.
  static std::string phaseKey(const WorkspaceApplyProgressPanelState& state);
  static std::string detailText(const WorkspaceApplyProgressPanelState& state);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceApplyProgressContent {
  std::shared_ptr<WorkspaceApplyProgress> progress;
  double leadingColumnWidth{24};
  std::optional<double> available;
  std::function<void()> onCancel;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceRestoredContent {
  WorkspaceRestoredSummary summary;
  std::optional<double> available;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceRestoredContent&, const WorkspaceRestoredContent&) = default;
};

struct WorkspaceRestoreApplicationIcon {
  std::optional<std::string> bundleID;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceRestoreApplicationIcon&, const WorkspaceRestoreApplicationIcon&) = default;
};

}  // namespace quillmere
