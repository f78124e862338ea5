// GridEditorView: the canvas of the custom layout editor: the 12 x 12 layout grid as a rounded panel
// with at most one selected rectangle of whole cells, drawn by cell drags, moved by its body, resized by
// eight handles, nudged by the arrow keys (Shift resizes) and edited by eight VoiceOver actions. It knows
// nothing of layouts: the owner sets its properties, asks for display and hears onSelectionChanged.
// Not flipped (y up); the grid's rows count from the top. Main thread.
//
//   auto grid = std::make_unique<GridEditorView>();
//   grid->onSelectionChanged = [](std::optional<GridRect> r) { ... };
//   grid->selectedGridRect = GridRect{0, 0, 6, 12};
//   grid->setNeedsDisplay();
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/appearance/GridRect.h"
#include "platform/ui/Path.h"
#include "platform/ui/PlatformView.h"

namespace quillmere {

class GridEditorView : public platform::ui::PlatformView {
 public:
  enum class VisualStyle { editable, readOnlyPreview };
  // Also the order of drawing and hit testing.
  enum class ResizeHandle { topLeft, topCenter, topRight, middleLeft, middleRight, bottomLeft, bottomCenter, bottomRight };
  static constexpr std::array<ResizeHandle, 8> allHandles{ResizeHandle::topLeft,     ResizeHandle::topCenter,
                                                          ResizeHandle::topRight,    ResizeHandle::middleLeft,
                                                          ResizeHandle::middleRight, ResizeHandle::bottomLeft,
                                                          ResizeHandle::bottomCenter, ResizeHandle::bottomRight};
  enum class GridEditAction { moveLeft, moveRight, moveUp, moveDown, wider, narrower, taller, shorter };
  static constexpr std::array<GridEditAction, 8> allEditActions{
      GridEditAction::moveLeft, GridEditAction::moveRight, GridEditAction::moveUp,  GridEditAction::moveDown,
      GridEditAction::wider,    GridEditAction::narrower,  GridEditAction::taller, GridEditAction::shorter};
  static std::string actionName(GridEditAction action);

  // Corner radii of a displayed rectangle, by the corner as seen on screen.
  struct CornerRadii {
    double topLeft{0}, topRight{0}, bottomLeft{0}, bottomRight{0};
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
  };
  struct DisplayGeometry {
    platform::Rect rect;  // canvas coordinates, y up
    CornerRadii radii;
  };
  struct Displayed {
    NormalizedRect rect;
    bool dimmed{false};
  };

  explicit GridEditorView(platform::Rect frame = {});

  // Setting a property does not redraw: the owner asks for display afterwards.
  std::optional<GridRect> selectedGridRect;
  std::optional<NormalizedRect> previewRect;
  std::function<void(const std::optional<GridRect>&)> onSelectionChanged;
  std::function<std::string(const std::optional<GridRect>&)> accessibilityValueProvider;
  bool isInteractionEnabled{true};
  VisualStyle visualStyle{VisualStyle::editable};
  bool showsSelectionHandles{true};
  bool enablesLiveSelectionPreview{false};

  // The grid inside the padding, in the view's coordinates.
  platform::Rect canvasRect() const;
  double canvasCornerRadius() const;

  // Overridable steps.
  virtual void drawCenterLines(platform::ui::GraphicsContext& ctx, platform::Size size);
  virtual DisplayGeometry displayGeometry(const NormalizedRect& rect) const;
  virtual std::optional<Displayed> displayedRect() const;
  virtual void drawHandle(platform::ui::GraphicsContext& ctx, platform::Point center);
  virtual std::optional<ResizeHandle> handle(platform::Point canvasPoint, const GridRect& rect) const;
  virtual bool apply(GridEditAction action);
  virtual GridPoint gridLine(platform::Point canvasPoint) const;
  virtual GridPoint cell(platform::Point canvasPoint) const;

  // The handle centres of a rectangle's display geometry (canvas coordinates).
  std::array<platform::Point, 8> handleCenters(const GridRect& rect) const;

  // PlatformView
  void viewDidChangeBackingProperties() override;
  void layout() override;
  platform::Size intrinsicContentSize() const override { return {320 + 2 * 32, 200 + 2 * 32}; }
  PlatformView* hitTest(platform::Point pointInSuperview) override;
  void draw(platform::ui::GraphicsContext& ctx, const platform::Rect& dirty) override;
  void resetCursorRects() override;
  bool acceptsFirstResponder() const override;
  bool becomeFirstResponder() override;
  void keyDown(const platform::ui::KeyEvent& e) override;
  void mouseDown(const platform::ui::MouseEvent& e) override;
  void mouseDragged(const platform::ui::MouseEvent& e) override;
  void mouseUp(const platform::ui::MouseEvent& e) override;
  std::string accessibilityRole() const override { return "AXGroup"; }
  std::string accessibilityLabel() const override;
  std::string accessibilityValue() const override;
  std::string accessibilityHelp() const override;
  std::vector<CustomAction> accessibilityCustomActions() const override;
  bool isAccessibilityElement() const override { return true; }
  // The grid as drawn: the canvas, without the padding kept around it for the handles and shadows.
  platform::Rect accessibilityFrame() const override { return canvasRect(); }

 private:
  platform::Point canvasPoint(const platform::ui::MouseEvent& e) const;
  platform::Rect selectionDisplayRect() const;
  void changed();
  void setSuppressesFocusRing(bool on);
  platform::ui::Path shape(const platform::Rect& rect, const CornerRadii& radii) const;

  std::optional<GridPoint> dragStartPoint_;
  std::optional<GridPoint> dragCurrentPoint_;
  bool isMovingSelection_{false};
  bool isResizingSelection_{false};
  std::optional<ResizeHandle> activeResizeHandle_;
  std::optional<GridRect> resizeStartRect_;
  platform::Point moveOffset_;
  bool suppressesFocusRing_{false};
};

}  // namespace quillmere
