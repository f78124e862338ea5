// Handing tapped events from a tap thread to the main thread. TappedEvent is a copy of a tapped event that
// belongs to its holder; deliverOnMainQueue posts one payload per event, in order, with no merging;
// TapEventHandOff merges runs of high-rate events (pointer moves, drags) so that the main thread handles
// only the newest of a run, while an event that is not mergeable (a press, a release) is never merged away
// and closes the run.
//
//   auto handOff = TapEventHandOff<TappedEvent>::make(
//       [](const TappedEvent& e) { return e.cgEvent.type == EventType::leftMouseDragged; },
//       TapEventHandOff<TappedEvent>::mainQueueEnqueue(), [](TappedEvent e) { handle(e); });
//   handOff->submit(TappedEvent{event});   // on the tap thread
//   handOff->cancel();                     // owner; nothing reaches the receiver afterwards
//
// Threads: submit on the tap thread, the receiver on the main thread, cancel from the owner (main). One
// lock per hand-off, held only for field accesses; isMergeable runs outside it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Platform.h"
#include "platform/cg/Event.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

struct TappedEvent {
  platform::Event cgEvent;  // copied from the tapped event on the tap thread
};

// Posts `payload` to the installed main loop and calls `handler` with it there. First in, first out.
template <typename Payload>
void deliverOnMainQueue(Payload payload, std::function<void(Payload)> handler) {
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  platform::Platform::current().mainLoop->postFromAnyThread(
      [payload = std::move(payload), handler = std::move(handler)]() mutable { handler(std::move(payload)); });
}

template <typename Payload>
class TapEventHandOff : public std::enable_shared_from_this<TapEventHandOff<Payload>> {
  struct Passkey {};

 public:
  using Work = std::function<void()>;
  using Enqueue = std::function<void(Work)>;

  // One queued delivery; its event is replaced in place while it is the open slot.
  struct Slot {
    Payload event;
  };

  // The default enqueue step: posts the work to the main loop installed now (the loop is fixed here, so
  // the tap thread never reads the platform record).
  static Enqueue mainQueueEnqueue() {
    platform::MainLoop* loop =
        platform::Platform::installed() ? platform::Platform::current().mainLoop : nullptr;
    return [loop](Work work) {
      if (loop) loop->postFromAnyThread(std::move(work));
    };
  }

  static std::shared_ptr<TapEventHandOff> make(std::function<bool(const Payload&)> isMergeable, Enqueue enqueue,
                                               std::function<void(Payload)> receiver) {
    return std::make_shared<TapEventHandOff>(Passkey{}, std::move(isMergeable), std::move(enqueue),
                                             std::move(receiver));
  }

  TapEventHandOff(Passkey, std::function<bool(const Payload&)> isMergeable, Enqueue enqueue,
                  std::function<void(Payload)> receiver)
      : isMergeable_(std::move(isMergeable)), enqueue_(std::move(enqueue)), receiver_(std::move(receiver)) {}

  // Tap thread. A mergeable event replaces the event of the open slot when there is one; otherwise a new
  // slot is queued (open when the event is mergeable).
  void submit(Payload event) {
    const bool mergeable = isMergeable_ && isMergeable_(event);
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard lock(mutex_);
      if (isCancelled_) return;
      if (mergeable && open_) {
        open_->event = std::move(event);
        return;
      }
      slot = std::make_shared<Slot>(Slot{std::move(event)});
      open_ = mergeable ? slot : nullptr;
    }
    std::weak_ptr<TapEventHandOff> weak = this->weak_from_this();
    if (enqueue_) enqueue_([weak, slot] {
      if (auto self = weak.lock()) self->deliver(slot);
    });
  }

  // Main thread: hands the slot's event to the receiver, unless cancelled. Events from now on start a
  // new slot.
  void deliver(const std::shared_ptr<Slot>& slot) {
    Payload event;
    {
      std::lock_guard lock(mutex_);
      if (isCancelled_) return;
      if (open_ == slot) open_ = nullptr;
      event = std::move(slot->event);
    }
    if (receiver_) receiver_(std::move(event));
  }

  // Work already queued finds the flag and does nothing.
  void cancel() {
    std::lock_guard lock(mutex_);
    isCancelled_ = true;
    open_ = nullptr;
  }

  bool isCancelled() const {
    std::lock_guard lock(mutex_);
    return isCancelled_;
  }

 private:
  const std::function<bool(const Payload&)> isMergeable_;
  const Enqueue enqueue_;
  const std::function<void(Payload)> receiver_;
  mutable std::mutex mutex_;
  std::shared_ptr<Slot> open_;  // queued for the main thread and still absorbing mergeable events
  bool isCancelled_{false};
};

}  // namespace quillmere
