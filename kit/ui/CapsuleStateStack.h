// CapsuleStateStack: the layout of a capsule that switches between states (progress, result, one toast
// after another). Every state view is stacked in the centre; the container takes the size of the state
// named `current`, so while one state leaves and the next arrives both are shown and the size is already
// the new one's. Children name their state with the CapsuleStateKey layout value.
//
//   CapsuleStateStack::make("result", {progressView.layoutValue(kCapsuleStateKey, std::optional<std::string>("progress")),
//                                      resultView.layoutValue(kCapsuleStateKey, std::optional<std::string>("result"))})
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Views.h"

namespace quillmere {

// A child's state name; untagged children have none and never match.
inline const platform::ui::LayoutValueKey<std::optional<std::string>> kCapsuleStateKey{std::nullopt};

// `view` as the state `key` of a CapsuleStateStack, coming and going with `transition`. The key is also its
// identity, outermost: a new key is a new child beside the leaving one, which the stack keeps placing
// (centred, at its own size) until its removal ends, instead of the same child with new content.
platform::ui::View capsuleState(platform::ui::View view, const std::string& key, platform::ui::Transition transition);

class CapsuleStateStack final : public platform::ui::Layout {
 public:
  explicit CapsuleStateStack(std::string current) : current_(std::move(current)) {}

  // The layout container over `children`.
  static platform::ui::View make(std::string current, std::vector<platform::ui::View> children);

  // Zero when no child is tagged `current`; else the last such child's size for the same proposal.
  platform::ui::Size sizeThatFits(const platform::ui::ProposedSize& proposal,
                                  const platform::ui::LayoutSubviews& subviews) const override;
  // Every child centred in the bounds, with the container's proposal.
  void placeSubviews(const platform::ui::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;
  // A leaving state stays centred while its removal transition runs.
  bool includesRemovingSubviews() const override { return true; }

  const std::string& current() const { return current_; }

 private:
  std::string current_;
};

}  // namespace quillmere
