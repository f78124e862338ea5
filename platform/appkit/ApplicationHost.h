// ApplicationHost: the application object's life cycle as its delegate sees it (NSApplication with the
// Apple event manager's get-URL handler). launch() delivers will-finish and then did-finish launching,
// the latter with the launch event current; get-URL events that arrive before a handler is registered
// wait in a queue and reach the handler, in arrival order, once it is registered (a link that launched
// the program is delivered between will-finish and did-finish). defer() runs work on the next main-loop
// turn, the way a main-actor task created during launch runs after the launch method has returned.
// terminate() runs the shut-down once, in this order: the delegate's will-terminate, the
// "NSApplicationWillTerminateNotification" observers of the default centre (in registration order), then
// the host's own termination observers (in registration order). Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/AppleEvents.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere::platform {

class MainLoop;
class NotificationCenter;

// The get-URL Apple event as its handler reads it: the direct object's string value, when it has one.
struct GetURLEvent {
  std::optional<std::string> directObject;

  // The descriptor as a log line shows it: class, id and the direct object, with line breaks, quotes,
  // backslashes and other control characters escaped, so outside text cannot forge log lines.
  std::string description() const;
  friend bool operator==(const GetURLEvent&, const GetURLEvent&) = default;
};

// Writes `text` with \n, \r, \t, \\, \" and \xNN for other control bytes (and DEL).
std::string escapedForLog(std::string_view text);

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationWillFinishLaunching() {}
  virtual void applicationDidFinishLaunching() {}
  virtual void applicationWillTerminate() {}
};

// Work handed to the next main-loop turn; cancel() before it runs keeps it from running.
class DeferredWork {
 public:
  DeferredWork() = default;
  void cancel();
  bool isCancelled() const { return state_ && state_->cancelled; }
  bool hasRun() const { return state_ && state_->ran; }
  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  friend class ApplicationHost;
  struct State {
    bool cancelled{false};
    bool ran{false};
  };
  std::shared_ptr<State> state_;
};

class ApplicationHost {
 public:
  static constexpr const char* willTerminateNotification = "NSApplicationWillTerminateNotification";
  enum class Phase { notLaunched, launching, running, terminated };
  using GetURLHandler = std::function<void(const GetURLEvent&)>;

  ApplicationHost(MainLoop& loop, NotificationCenter& notifications);
  ~ApplicationHost();
  ApplicationHost(const ApplicationHost&) = delete;
  ApplicationHost& operator=(const ApplicationHost&) = delete;

  // Once: will-finish, queued get-URL events (when a handler is registered by then), then did-finish with
  // `launchEvent` as the current Apple event. The delegate must outlive the host or its termination.
  void launch(ApplicationDelegate& delegate, AppleEvent launchEvent);
  Phase phase() const { return phase_; }

  // The get-URL handler (class 'GURL', id 'GURL'); replaces any earlier one. Outside launch, queued
  // events are delivered at once.
  void setGetURLHandler(GetURLHandler handler);
  void removeGetURLHandler() { urlHandler_ = nullptr; }
  // An event from outside: to the handler, or queued while none is registered. Dropped after termination.
  void deliverGetURLEvent(GetURLEvent event);
  std::size_t queuedGetURLEvents() const { return urlQueue_.size(); }

  // Runs `work` on the next main-loop turn unless cancelled first, or the host has terminated.
  DeferredWork defer(std::function<void()> work);

  // Runs after the will-terminate notification; the token removes it.
  [[nodiscard]] ObserverToken addTerminationObserver(std::function<void()> observer);
  // The shut-down sequence; later calls do nothing.
  void terminate();

 private:
  void drainURLQueue();

  MainLoop& loop_;
  NotificationCenter& notifications_;
  ApplicationDelegate* delegate_{nullptr};
  Phase phase_{Phase::notLaunched};
  bool inWillFinish_{false};
  GetURLHandler urlHandler_;
  std::deque<GetURLEvent> urlQueue_;
  struct Observer {
    std::uint64_t id;
    std::function<void()> run;
  };
  std::vector<Observer> terminationObservers_;
  std::uint64_t nextObserverID_{1};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::platform
