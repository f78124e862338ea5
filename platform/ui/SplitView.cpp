/*
 * Arranges panes along one axis with dividers between them, and lets a controller fill such a view
 * from its items. Setters and addPane only record state and mark layout as needed; layout then
 * works out hidden flags, pane frames and divider rectangles together. Drawing paints the
 * rectangles the last layout left. The controller turns items into panes when its view loads, or
 * at once if it already has.
 */
#include "platform/ui/SplitView.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

void SplitView::setVertical(bool on) {
  vertical_ = on;
  setNeedsLayout();
  setNeedsDisplay();
}

void SplitView::setDividerStyle(DividerStyle style) {
  dividerStyle_ = style;
  setNeedsLayout();
  setNeedsDisplay();
}

double SplitView::dividerThickness() const {
  switch (dividerStyle_) {
    case DividerStyle::thin:
      return 1;
    case DividerStyle::paneSplitter:
      return 10;
    case DividerStyle::thick:
      break;
  }
  return 9;
}

PlatformView& SplitView::addPane(std::unique_ptr<PlatformView> view, Pane bounds) {
  bounds.view = addSubview(std::move(view));
  panes_.push_back(bounds);
  setNeedsLayout();
  return *bounds.view;
}

std::vector<Rect> SplitView::dividerRects() {
  layoutSubtreeIfNeeded();
  return dividers_;
}

void SplitView::layout() {
  dividers_.clear();
  std::vector<const Pane*> shown;
  // A collapsed pane gets no divider and its frame is left alone, so it returns at its former
  // thickness.
  for (const auto& p : panes_) {
    p.view->setHidden(p.collapsed);
    if (!p.collapsed) shown.push_back(&p);
  }
  if (shown.empty()) return;
  const double length = vertical_ ? frame().width() : frame().height();
  const double cross = vertical_ ? frame().height() : frame().width();
  const double divider = dividerThickness();

  // Every pane starts at its current thickness within its bounds; the one that holds its size least
  // takes up the difference (never below its minimum).
  std::vector<double> thickness;
  std::size_t flexible = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Pane& p = *shown[i];
    const double current = vertical_ ? p.view->frame().width() : p.view->frame().height();
    // The inner max keeps the clamp's range valid: with minimum 200 and maximum 100, the pane gets
    // 200.
    thickness.push_back(std::clamp(current, p.minimumThickness, std::max(p.minimumThickness, p.maximumThickness)));
    // With <=, the last of equals wins: priorities 250, 200, 200 pick index 2.
    if (p.holdingPriority <= shown[flexible]->holdingPriority) flexible = i;
  }
  double others = divider * static_cast<double>(shown.size() - 1);
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (i != flexible) others += thickness[i];
  const Pane& f = *shown[flexible];
  // For a length of 800, a thin divider and a fixed pane of 224, others is 225 and this pane gets
  // 575.
  thickness[flexible] = std::clamp(length - others, f.minimumThickness, std::max(f.minimumThickness, f.maximumThickness));

  double at = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const double t = thickness[i];
    shown[i]->view->setFrame(vertical_ ? Rect{at, 0, t, cross} : Rect{0, at, cross, t});
    at += t;
    if (i + 1 < shown.size()) {
      dividers_.push_back(vertical_ ? Rect{at, 0, divider, cross} : Rect{0, at, cross, divider});
      at += divider;
    }
  }
}

void SplitView::drawDivider(GraphicsContext& ctx, const Rect& rect) {
  ctx.fill(rect, dividerColor().resolve(effectiveAppearance()));
}

void SplitView::draw(GraphicsContext& ctx, const Rect&) {
  for (const Rect& r : dividers_) drawDivider(ctx, r);
}

void SplitViewController::addSplitViewItem(std::unique_ptr<SplitViewItem> item) {
  items_.push_back(std::move(item));
  // Before loading, the item just waits in items_ for loadView, so it is not added twice.
  if (isViewLoaded()) addPane(*items_.back());
}

namespace {
void addPaneTo(SplitView& split, SplitViewItem& item) {
  SplitView::Pane bounds;
  bounds.minimumThickness = item.minimumThickness;
  bounds.maximumThickness = item.maximumThickness;
  bounds.holdingPriority = item.holdingPriority;
  // isCollapsed has no effect unless canCollapse is set.
  bounds.collapsed = item.canCollapse && item.isCollapsed;
  if (auto taken = item.viewController().takeView()) split.addPane(std::move(taken), bounds);
}
}  // namespace

void SplitViewController::addPane(SplitViewItem& item) { addPaneTo(splitView(), item); }

std::unique_ptr<PlatformView> SplitViewController::loadView() {
  auto split = makeSplitView();
  // Uses the new split directly, since it is not yet the controller's view.
  for (auto& item : items_) addPaneTo(*split, *item);
  return split;
}

}  // namespace quillmere::platform::ui
