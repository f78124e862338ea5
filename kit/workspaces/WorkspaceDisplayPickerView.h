// WorkspaceDisplayPickerView: the content of one showing of the display restore picker — the offer
// (application icons, a title and subtitle, a Restore button, or a Restore menu of the offered
// workspaces), a close button at the capsule's corner, and, once a restore started, its progress, summary
// or result cross-faded in the same capsule. It reads the panel's state and reports the choice, the close
// button, hovering and its capsule width; it decides nothing itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/workspaces/WorkspaceDisplayPickerEntry.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanelState.h"
#include "platform/ui/View.h"

namespace quillmere {

struct WorkspaceDisplayPickerView {
  std::vector<WorkspaceDisplayPickerEntry> entries;
  std::shared_ptr<WorkspaceDisplayPickerPanelState> state;
  double available{0};
  std::function<void(double)> onCapsuleWidth;
  std::function<void(WorkspaceDisplayPickerEntry)> onChoose;
  std::function<void()> onIgnore;

  // The first three distinct bundle identifiers over the entries, in order.
  static std::vector<std::string> leadingBundleIDs(const std::vector<WorkspaceDisplayPickerEntry>& entries);
  // 0 without icons, else 24 + 16 per further icon.
  static double iconColumnWidth(std::size_t iconCount);
  // "result", "restored", "progress" or "offer".
  static std::string phaseKey(const WorkspaceDisplayPickerPanelState& state);
  // Title and subtitle of the offer.
  static std::string title(const std::vector<WorkspaceDisplayPickerEntry>& entries);
  static std::string subtitle(const std::vector<WorkspaceDisplayPickerEntry>& entries);
  static std::string windowCountText(std::int64_t count);
  // A workspaces-menu item's title: "NAME, N windows".
  static std::string menuItemTitle(const WorkspaceDisplayPickerEntry& entry);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
