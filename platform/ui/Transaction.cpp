/*
 * Keeps one current transaction per thread and swaps it while a body runs; both withAnimation
 * forms go through withTransaction.
 */
#include "platform/ui/Transaction.h"

namespace quillmere::platform::ui {

namespace {
thread_local Transaction tCurrent;
}

const Transaction& currentTransaction() { return tCurrent; }

void withTransaction(Transaction transaction, const std::function<void()>& body) {
  Transaction saved = std::exchange(tCurrent, std::move(transaction));
  // Restoring in a destructor puts the previous transaction back even when the body throws, and
  // lets calls nest.
  struct Restore {
    Transaction& target;
    Transaction& saved;
    ~Restore() { target = std::move(saved); }
  } restore{tCurrent, saved};
  body();
}

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
  withTransaction(Transaction(std::move(animation)), body);
}

void withAnimation(Animation animation, const std::function<void()>& body, std::function<void()> completion) {
  Transaction t(std::move(animation));
  // Shared, so that copies of the transaction refer to one completion.
  t.completion = std::make_shared<std::function<void()>>(std::move(completion));
  withTransaction(std::move(t), body);
}

}  // namespace quillmere::platform::ui
