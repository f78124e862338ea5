/*
 * Drives an application through its launch and termination phases, and queues get-URL events until
 * a handler can take them. A flag holds delivery back while the delegate's will-finish runs.
 * Deferred work and observer tokens can outlive the host, so they hold a weak reference to its
 * alive flag and test it before touching the host.
 */
#include "platform/appkit/ApplicationHost.h"

#include <cstdio>

#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere::platform {

std::string escapedForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed; as unsigned, bytes from 0x80 up fail the control test below, so
    // UTF-8 text passes through unchanged.
    auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", byte);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string GetURLEvent::description() const {
  std::string text = "<GURL/GURL";
  if (directObject) text += " '----':\"" + escapedForLog(*directObject) + "\"";
  return text + ">";
}

void DeferredWork::cancel() {
  if (state_) state_->cancelled = true;
}

ApplicationHost::ApplicationHost(MainLoop& loop, NotificationCenter& notifications)
    : loop_(loop), notifications_(notifications) {}

ApplicationHost::~ApplicationHost() { *alive_ = false; }

void ApplicationHost::launch(ApplicationDelegate& delegate, AppleEvent launchEvent) {
  if (phase_ != Phase::notLaunched) return;
  delegate_ = &delegate;
  phase_ = Phase::launching;
  inWillFinish_ = true;
  delegate.applicationWillFinishLaunching();
  inWillFinish_ = false;
  // The delegate may call terminate() from will-finish; launching then stops here.
  if (phase_ == Phase::terminated) return;
  // The system hands the events that came with the launch to the handler before launching finishes.
  drainURLQueue();
  {
    ScopedCurrentAppleEvent current(std::move(launchEvent));
    delegate.applicationDidFinishLaunching();
  }
  // Guarded because did-finish may have terminated the host, and that phase must not be
  // overwritten.
  if (phase_ == Phase::launching) phase_ = Phase::running;
}

void ApplicationHost::setGetURLHandler(GetURLHandler handler) {
  urlHandler_ = std::move(handler);
  // During will-finish the handler is only stored; launch() drains the queue once that method
  // returns.
  if (!inWillFinish_) drainURLQueue();
}

void ApplicationHost::deliverGetURLEvent(GetURLEvent event) {
  if (phase_ == Phase::terminated) return;
  urlQueue_.push_back(std::move(event));
  if (!inWillFinish_) drainURLQueue();
}

void ApplicationHost::drainURLQueue() {
  while (urlHandler_ && !urlQueue_.empty()) {
    GetURLEvent event = std::move(urlQueue_.front());
    // Removed before the handler runs, so a nested drain started by the handler cannot deliver the
    // same event twice.
    urlQueue_.pop_front();
    // A copy: the handler may replace itself.
    GetURLHandler handler = urlHandler_;
    handler(event);
  }
}

DeferredWork ApplicationHost::defer(std::function<void()> work) {
  DeferredWork handle;
  handle.state_ = std::make_shared<DeferredWork::State>();
  loop_.post([state = handle.state_, alive = std::weak_ptr<bool>(alive_), this, work = std::move(work)] {
    auto live = alive.lock();
    // The order matters: phase_ is read through `this`, which is valid only once the alive flag
    // has been confirmed.
    if (!live || !*live || state->cancelled || phase_ == Phase::terminated) return;
    state->ran = true;
    work();
  });
  return handle;
}

ObserverToken ApplicationHost::addTerminationObserver(std::function<void()> observer) {
  // Removal goes by id because positions shift as other observers are erased.
  std::uint64_t id = nextObserverID_++;
  terminationObservers_.push_back({id, std::move(observer)});
  return ObserverToken([alive = std::weak_ptr<bool>(alive_), this, id] {
    auto live = alive.lock();
    if (!live || !*live) return;
    std::erase_if(terminationObservers_, [id](const Observer& o) { return o.id == id; });
  });
}

void ApplicationHost::terminate() {
  if (phase_ == Phase::terminated) return;
  bool launched = phase_ != Phase::notLaunched;
  // Set before any callback, so a terminate() call from one of them returns at once. `launched` is
  // taken first because this line overwrites the phase it depends on.
  phase_ = Phase::terminated;
  urlQueue_.clear();
  urlHandler_ = nullptr;
  if (launched && delegate_) delegate_->applicationWillTerminate();
  notifications_.post(willTerminateNotification);
  // Copied: an observer may remove others.
  auto observers = terminationObservers_;
  // An observer removed by an earlier one during this loop still runs, since removal changes only
  // the member list.
  for (auto& observer : observers) observer.run();
}

}  // namespace quillmere::platform
