// The floating arrangement card of a workspace window: while the pointer is over one of the workspace's
// window rows and that window's block in the detail pane's arrangement is not wholly in view, a card in
// the window's bottom-trailing corner shows the window's display with its block raised and the others
// dimmed, a strip of the row's displays with that one marked, and the display's name.
//
// WorkspaceFloatingArrangementState decides which slot the card is about and holds it 0.1 s after the
// pointer left it, so that crossing the gap between two rows does not flicker the card; the release runs
// as a task on the main loop and measures on the loop clock's monotonic uptime, as its sleep does. One per
// workspace-window content view. WorkspaceFloatingArrangementOverlay lays the card over that content and
// takes no pointer events. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspaceCanvasGeometry.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Observable.h"
#include "platform/runloop/Task.h"
#include "platform/ui/Transition.h"
#include "platform/ui/View.h"

namespace quillmere::platform {
class MainLoop;
}

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

class WorkspaceSettingsRouter;
class WorkspaceSession;

struct WorkspaceFloatingArrangement {
  static constexpr platform::Duration releaseDelay = std::chrono::milliseconds(100);
  static constexpr platform::Size displayBox{240, 150};
  static constexpr double stripHeight = 22;
  static constexpr double margin = 16;
  static constexpr double innerMargin = 8;
  static constexpr double spacing = 6;
  static constexpr double cornerRadius = 12;
  static constexpr double stripCornerRadius = 3;
  static constexpr double entryScale = 0.96;
  static constexpr double exitDuration = 0.12;

  // The last slot the pointer entered, and when it left it on the loop clock's uptime.
  struct HoverTracker {
    std::optional<UUID> slotID;
    std::optional<platform::Duration> leftAt;

    // Only the tracked slot, and only the first time it is left.
    void markLeft(const UUID& slot, platform::Duration at);
    // The tracked slot while the pointer is on it or left it less than 0.1 s before `at`.
    std::optional<UUID> heldSlotID(platform::Duration at) const;
    friend bool operator==(const HoverTracker&, const HoverTracker&) = default;
  };

  static bool isCardVisible(bool isHoveredBlockFullyVisible, const std::optional<UUID>& heldHoveredSlotID);

  // One display of a desktop row in the strip, in strip points, origin top left.
  struct StripItem {
    std::int64_t displayIndex{0};
    platform::Point origin;
    platform::Size size;
    bool isCurrent{false};
    bool isEmptyDesktop{false};
    friend bool operator==(const StripItem&, const StripItem&) = default;
  };

  struct Model {
    WorkspaceCanvasGeometry::Frame frame;  // rescaled to the card's display box
    std::string displayName;
    std::vector<StripItem> strip;  // empty for a row of fewer than two displays
    UUID focusedSlotID;
    friend bool operator==(const Model&, const Model&) = default;
  };

  // The saved display's proportions in a 240 x 150 box; the box itself when unknown.
  static platform::Size frameSize(std::int64_t displayIndex, const WorkspaceContent& content);
  // The row's displays scaled so that the tallest is 22 points high.
  static std::vector<StripItem> strip(const std::vector<WorkspaceCanvasGeometry::Frame>& frames, std::int64_t currentDisplayIndex);
  static platform::Size stripSize(const std::vector<StripItem>& strip);

  // The card for the held slot of a workspace, or none: no workspace content, nothing held, the block
  // fully visible, or the slot's block in no row.
  static std::optional<Model> model(const CatalogAction& workspace, const std::optional<UUID>& heldHoveredSlotID,
                                    bool isHoveredBlockFullyVisible, double availableWidth,
                                    const std::optional<WorkspaceApplyReport>& lastReport,
                                    const std::vector<WorkspaceScreenSnapshot>& screens);
};

class WorkspaceFloatingArrangementState {
 public:
  // `loop` runs the release task and gives the clock; none: the installed platform's main loop.
  explicit WorkspaceFloatingArrangementState(platform::MainLoop* loop = nullptr);
  ~WorkspaceFloatingArrangementState();
  WorkspaceFloatingArrangementState(const WorkspaceFloatingArrangementState&) = delete;
  WorkspaceFloatingArrangementState& operator=(const WorkspaceFloatingArrangementState&) = delete;

  // Observed; a write notifies only when the value differs (so every NaN width notifies).
  bool isHoveredBlockFullyVisible() const { return isHoveredBlockFullyVisible_.get(); }
  void setIsHoveredBlockFullyVisible(bool visible) { isHoveredBlockFullyVisible_.set(visible); }
  double availableWidth() const { return availableWidth_.get(); }
  void setAvailableWidth(double width) { availableWidth_.set(width); }
  const std::optional<UUID>& heldHoveredSlotID() const { return heldHoveredSlotID_.get(); }
  const platform::Observable<std::optional<UUID>>& heldHoveredSlotIDObservable() const { return heldHoveredSlotID_; }

  const WorkspaceFloatingArrangement::HoverTracker& tracker() const { return tracker_; }

  // A new hover holds its slot at once; the end of a hover releases the slot 0.1 s later unless the
  // pointer came back to it or went to another slot meanwhile.
  void hoveredSlotChanged(const std::optional<UUID>& from, const std::optional<UUID>& to);

 private:
  void hoverEnded(const UUID& slotID);
  void releaseIfStillLeft();
  friend platform::Task<void> releaseHeldSlot(platform::MainLoop& loop, std::weak_ptr<bool> alive,
                                              WorkspaceFloatingArrangementState* state);

  platform::MainLoop* loop_{nullptr};
  platform::Observable<bool> isHoveredBlockFullyVisible_{true};
  platform::Observable<double> availableWidth_{0};
  platform::Observable<std::optional<UUID>> heldHoveredSlotID_;
  WorkspaceFloatingArrangement::HoverTracker tracker_;
  platform::TaskHandle releaseTask_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

struct WorkspaceFloatingArrangementCard {
  WorkspaceFloatingArrangement::Model model;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WorkspaceFloatingArrangementCard&, const WorkspaceFloatingArrangementCard&) = default;
};

struct WorkspaceFloatingArrangementOverlay {
  CatalogAction workspace;
  WorkspaceFloatingArrangementState* state{nullptr};  // not owned; outlives the overlay
  WorkspaceSettingsRouter* router{nullptr};
  WorkspaceSession* session{nullptr};

  // Fades in (from 0.96 scale unless reduce motion is on) over 0.15 s; fades out over 0.12 s.
  static platform::ui::Transition cardTransition(bool reduceMotion);
  std::optional<WorkspaceFloatingArrangement::Model> model() const;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
