// WorkspaceOnScreenEditorView: the views of the on-screen workspace editor. One
// WorkspaceOnScreenOverlayView fills each editor panel: over a dimmed screen the workspace's windows as
// blocks with icon, name, size and remove button, the selection chrome, the rectangle being drawn with
// its snap guides and size read-out, the application picker beside a drawn rectangle, the full-screen
// notice and, on the toolbar display, the status pills and the toolbar. Pointer presses, drags, hover and
// accessibility actions become calls on the shared model, which decides everything. The status pill
// clears 3 s after its status on the given loop's clock. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/workspaces-ui/WorkspaceOnScreenEditorModel.h"
#include "platform/appkit/Cursor.h"
#include "platform/ui/View.h"

namespace quillmere {

// The capsule of a status: its symbol (none: a green check mark) and text.
struct WorkspaceOnScreenStatusPill {
  // A one-line pill's height, and the space between the pills and the toolbar stacked under them.
  static constexpr double height = 28;
  static constexpr double stackSpacing = 8;
  std::string text;
  std::optional<std::string> symbol;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The toolbar: the workspace's name, a help badge and Done.
struct WorkspaceOnScreenToolbar {
  std::shared_ptr<WorkspaceOnScreenEditorModel> model;
  static constexpr double height = 36;
  // From the bottom of the visible frame to the toolbar's bottom.
  static constexpr double bottomMargin = 12;
  // The toolbar's top edge (global) on a display of that visible frame.
  static double top(const platform::Rect& visibleFrame) { return visibleFrame.maxY() - bottomMargin - height; }
  // The top edge (global) of the toolbar with that many one-line status pills stacked above it.
  static double stackTop(const platform::Rect& visibleFrame, std::size_t pills) {
    return top(visibleFrame) -
           static_cast<double>(pills) * (WorkspaceOnScreenStatusPill::height + WorkspaceOnScreenStatusPill::stackSpacing);
  }
  static std::string helpText();
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The picker that gives a drawn rectangle its application.
struct WorkspaceOnScreenAppPicker {
  using Row = WorkspaceOnScreenEditorModel::PickerRow;
  std::shared_ptr<WorkspaceOnScreenEditorModel> model;
  std::vector<Row> rows;

  static constexpr double width = 280;
  static double estimatedHeight(const std::vector<Row>& rows);
  static double listHeight(const std::vector<Row>& rows);
  // The picker's top-left corner, global: beside the selection, clamped into the visible frame and, on the
  // toolbar's display, to end above the top of the toolbar and its status pills (`stackTop`, global), which
  // lie over it.
  static platform::Point placement(const platform::Rect& selection, const platform::Rect& visibleFrame, double height,
                                   std::optional<double> stackTop = std::nullopt);
  // Between the picker's bottom and the top of the toolbar's stack.
  static constexpr double toolbarGap = 8;
  static std::string title(const Row& row);
  static std::string identifier(const Row& row);
  // The header above row i, none when it has none.
  static std::optional<std::string> header(const std::vector<Row>& rows, std::size_t i);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceOnScreenSelectionShape {
  enum class Style : std::uint8_t { drawing, pending, tooSmall };
  platform::Rect rect;
  Style style{Style::drawing};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceOnScreenSelectionChrome {
  platform::Rect rect;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceOnScreenRemoveButton {
  bool isHovered{false};
  bool isPressed{false};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceOnScreenSizeLabel {
  std::string text;
  bool isWarning{false};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

// The overlay of one display: `position` indexes the model's displays.
struct WorkspaceOnScreenOverlayView {
  std::shared_ptr<WorkspaceOnScreenEditorModel> model;
  std::int64_t position{0};
  platform::MainLoop* loop{nullptr};  // the status-clearing timer's; none: the platform's

  WorkspaceOnScreenOverlayView(std::shared_ptr<WorkspaceOnScreenEditorModel> model, std::int64_t position, platform::MainLoop* loop = nullptr)
      : model(std::move(model)), position(position), loop(loop) {}

  // Corner radius of a selection of that size: fully rounded short sides below the block radius.
  static double cornerRadius(const platform::Rect& rect);
  // "%d%% × %d%%" of a rectangle in the usable area.
  static std::string percentText(const WorkspaceOnScreenEditorModel& model, const platform::Rect& rect, const platform::Rect& usable);
  static platform::SystemCursor cursor(const WorkspaceOnScreenEditorGeometry::Hit& hit, bool hasFrameResizeCursors);
  // The ten block actions' names, in their order.
  static const std::vector<std::string>& blockActionKeys();
  static WorkspaceOnScreenEditorModel::BlockCommand blockActionCommand(std::size_t index);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
