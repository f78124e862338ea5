// Transaction: the context of a state change, chiefly the animation that the views it changes use.
// withAnimation(...) sets the current transaction while its body runs; every view invalidated by a state
// or model change inside it takes that transaction into its next update.
//
//   withAnimation(Animation::easeOut(0.15), [&] { state.set(true); });
//   withTransaction(Transaction::none(), [&] { model.offset.set(0); });   // jumps, even inside an animation
//
// Main thread only (the current transaction is per thread).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ui/Animation.h"

namespace quillmere::platform::ui {

struct Transaction {
  std::optional<Animation> animation;
  // Set by no-animation transactions: inner .animation modifiers do not animate either.
  bool disablesAnimations{false};
  // Called once every animation started by this transaction has finished (or at once when none ran).
  std::shared_ptr<std::function<void()>> completion;

  Transaction() = default;
  explicit Transaction(std::optional<Animation> a) : animation(std::move(a)) {}
  static Transaction none() {
    Transaction t;
    t.disablesAnimations = true;
    return t;
  }
  bool animates() const { return animation.has_value() && !disablesAnimations; }
};

// The transaction in force on this thread (an empty one outside withAnimation/withTransaction).
const Transaction& currentTransaction();

// Runs `body` with `transaction` current, then restores the previous one.
void withTransaction(Transaction transaction, const std::function<void()>& body);
// Runs `body` with a transaction animating by `animation` (none: no animation).
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);
// As above; `completion` runs on the main loop once the animations it started have ended.
void withAnimation(Animation animation, const std::function<void()>& body, std::function<void()> completion);
inline void withAnimation(const std::function<void()>& body) { withAnimation(Animation(), body); }

}  // namespace quillmere::platform::ui
