/*
 * Tags views with a state name and lays them out on one centre point: the key that capsuleState
 * attaches is what sizeThatFits reads back, while placeSubviews ignores keys.
 */
#include "kit/ui/CapsuleStateStack.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

#include <memory>

namespace quillmere {

using namespace platform::ui;

View capsuleState(View view, const std::string& key, Transition transition) {
  return view.transition(std::move(transition))
      .layoutValue(kCapsuleStateKey, std::optional<std::string>(key))
      .id(makeIdentity(key));
}

View CapsuleStateStack::make(std::string current, std::vector<View> children) {
  return CustomLayout(std::make_shared<const CapsuleStateStack>(std::move(current)), std::move(children));
}

Size CapsuleStateStack::sizeThatFits(const ProposedSize& proposal, const LayoutSubviews& subviews) const {
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    // An untagged child yields nullopt, so it is skipped even when current_ is an empty string.
    const std::optional<std::string> key = (*it)[kCapsuleStateKey];
    if (key && *key == current_) return it->sizeThatFits(proposal);
  }
  return Size{0, 0};
}

void CapsuleStateStack::placeSubviews(const Rect& bounds, const ProposedSize& proposal,
                                      const LayoutSubviews& subviews) const {
  const Point centre{bounds.midX(), bounds.midY()};
  // Uses the container's proposal, not its final size, so a larger leaving state may overhang the
  // bounds evenly.
  for (const auto& subview : subviews) subview.place(centre, UnitPoint::center(), proposal);
}

}  // namespace quillmere
