// SegmentedTabs: a row of equal-width tabs over the platform's segmented control, its selected segment
// bound to an index. A selection past the last segment leaves the control's selection as it is; a
// negative one is passed on (-1: none selected). Main thread.
//
//   SegmentedTabs{{"Trackpad", "Mouse"}, level.binding()}
#pragma once

#include <string>
#include <vector>

#include "platform/ui/AppKitControls.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct SegmentedTabs {
  // The control's target: it writes the selected segment through the view's current binding.
  class Coordinator {
   public:
    explicit Coordinator(platform::ui::Binding<int> selection) : selection(std::move(selection)) {}
    void selectionChanged(const platform::ui::SegmentedControl& sender) { selection.set(sender.selectedSegment()); }
    platform::ui::Binding<int> selection;
  };

  std::vector<std::string> titles;
  platform::ui::Binding<int> selection;

  static const platform::ui::Color& selectedSegmentFill();
  static std::unique_ptr<platform::ui::SegmentedControl> makeControl(const std::vector<std::string>& titles,
                                                                     std::shared_ptr<Coordinator> coordinator);
  static void updateControl(platform::ui::SegmentedControl& control, const std::vector<std::string>& titles,
                            const platform::ui::Binding<int>& selection, Coordinator& coordinator);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
