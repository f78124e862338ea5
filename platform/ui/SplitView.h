// SplitView and SplitViewController: panes side by side (vertical) or stacked, with dividers between them
// (NSSplitView, NSSplitViewController, NSSplitViewItem). Each pane keeps its thickness between a minimum
// and a maximum; what the fixed panes leave goes to the pane that holds its size least (the lowest holding
// priority, the last of equals). A subclass draws its own divider by overriding dividerColor or
// drawDivider, and is told when its effective appearance changes. Main thread.
//
//   auto split = std::make_unique<SplitViewController>();
//   auto sidebar = std::make_unique<SplitViewItem>(std::move(sidebarController));
//   sidebar->minimumThickness = sidebar->maximumThickness = 224;
//   split->addSplitViewItem(std::move(sidebar));
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewController.h"

namespace quillmere::platform::ui {

inline constexpr double kNoThicknessLimit = std::numeric_limits<double>::infinity();

class SplitView : public PlatformView {
 public:
  enum class DividerStyle : uint8_t { thick, thin, paneSplitter };
  struct Pane {
    PlatformView* view{nullptr};
    double minimumThickness{0};
    double maximumThickness{kNoThicknessLimit};
    double holdingPriority{250};
    bool collapsed{false};
  };

  SplitView() = default;

  // Vertical: the panes stand side by side and the dividers are vertical lines.
  bool isVertical() const { return vertical_; }
  void setVertical(bool on);
  DividerStyle dividerStyle() const { return dividerStyle_; }
  void setDividerStyle(DividerStyle style);
  double dividerThickness() const;

  // Adds a pane at the end (the view joins the subviews).
  PlatformView& addPane(std::unique_ptr<PlatformView> view, Pane bounds);
  const std::vector<Pane>& panes() const { return panes_; }
  // The dividers in this view's coordinates (y down), after layout.
  std::vector<Rect> dividerRects();

  virtual Color dividerColor() const { return Color::separator(); }
  // Fills `rect` with the divider colour resolved in the effective appearance.
  virtual void drawDivider(GraphicsContext& ctx, const Rect& rect);

  bool isFlipped() const override { return true; }
  void layout() override;
  void draw(GraphicsContext& ctx, const Rect& dirty) override;

 private:
  std::vector<Pane> panes_;
  std::vector<Rect> dividers_;
  bool vertical_{false};
  DividerStyle dividerStyle_{DividerStyle::thick};
};

class SplitViewItem {
 public:
  explicit SplitViewItem(std::unique_ptr<ViewController> controller) : controller_(std::move(controller)) {}
  ViewController& viewController() { return *controller_; }

  // Read when the item is added to its controller.
  double minimumThickness{0};
  double maximumThickness{kNoThicknessLimit};
  double holdingPriority{250};
  bool canCollapse{false};
  bool isCollapsed{false};

 private:
  std::unique_ptr<ViewController> controller_;
};

class SplitViewController : public ViewController {
 public:
  SplitViewController() = default;

  void addSplitViewItem(std::unique_ptr<SplitViewItem> item);
  SplitView& splitView() { return static_cast<SplitView&>(view()); }

 protected:
  // The split view the controller arranges (subclasses give their own).
  virtual std::unique_ptr<SplitView> makeSplitView() { return std::make_unique<SplitView>(); }
  std::unique_ptr<PlatformView> loadView() final;

 private:
  void addPane(SplitViewItem& item);
  std::vector<std::unique_ptr<SplitViewItem>> items_;
};

}  // namespace quillmere::platform::ui
