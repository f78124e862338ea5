/*
 * Wraps a segmented control whose clicks and updates meet in one coordinator. body() keeps that
 * coordinator in view state and hands it to two closures: one builds the control and wires its
 * action, the other brings an existing control in line with the titles and the selection. Clicks
 * go from the control through the coordinator into the binding.
 */
#include "kit/ui/SegmentedTabs.h"

#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"

namespace quillmere {

namespace ui = platform::ui;

const ui::Color& SegmentedTabs::selectedSegmentFill() {
  static const ui::Color c = ui::Color::dynamic(ui::Color::white(), ui::Color::rgb8(54, 54, 56));
  return c;
}

std::unique_ptr<ui::SegmentedControl> SegmentedTabs::makeControl(const std::vector<std::string>& titles,
                                                                 std::shared_ptr<Coordinator> coordinator) {
  std::vector<ui::SegmentedControl::Segment> segments;
  for (const auto& title : titles) segments.push_back({title, {}, true, {}});
  auto control = std::make_unique<ui::SegmentedControl>(std::move(segments));
  ui::SegmentedControl* raw = control.get();
  // The action does not keep the coordinator alive; once it is gone a click does nothing. The raw
  // pointer is to the control that holds the action.
  std::weak_ptr<Coordinator> weak = coordinator;
  control->action = [weak, raw](int) {
    if (auto target = weak.lock()) target->selectionChanged(*raw);
  };
  control->setSegmentDistribution(ui::SegmentedControl::Distribution::fillEqually);
  control->setSelectedSegmentBezelColor(selectedSegmentFill());
  control->setHorizontalPriorities(250, 250);
  return control;
}

void SegmentedTabs::updateControl(ui::SegmentedControl& control, const std::vector<std::string>& titles,
                                  const ui::Binding<int>& selection, Coordinator& coordinator) {
  // The coordinator outlasts one pass of body(), so without this a click would still write through
  // the binding it was created with.
  coordinator.selection = selection;
  const int count = static_cast<int>(titles.size());
  // The count comes first because the labels and the selection check below rely on it.
  if (control.segmentCount() != count) control.setSegmentCount(count);
  for (int i = 0; i < count; ++i) {
    if (control.label(i) != titles[static_cast<std::size_t>(i)]) control.setLabel(titles[static_cast<std::size_t>(i)], i);
  }
  const int wanted = selection.get();
  // Labels and selection are set only where they differ.
  if (control.selectedSegment() != wanted && wanted < control.segmentCount()) control.setSelectedSegment(wanted);
  control.setSelectedSegmentBezelColor(selectedSegmentFill());
}

ui::View SegmentedTabs::body(ui::BodyContext& ctx) const {
  const auto sel = selection;
  auto coordinator = ctx.stateObject<Coordinator>([sel] { return std::make_shared<Coordinator>(sel); });
  const auto shownTitles = titles;
  return ui::PlatformViewRepresentable(
      [shownTitles, coordinator]() -> std::unique_ptr<ui::PlatformView> { return makeControl(shownTitles, coordinator); },
      [shownTitles, sel, coordinator](ui::PlatformView& view) {
        if (auto* control = dynamic_cast<ui::SegmentedControl*>(&view)) updateControl(*control, shownTitles, sel, *coordinator);
      });
}

}  // namespace quillmere
