// WorkspaceWakeWatcher: turns the system's screen-parameters, wake, sleep, screen-lock and screen-unlock
// notifications into WorkspaceSystemEvent values for one handler. It keeps nothing but its registrations;
// what an event means is the trigger coordinator's business.
//
// Thread: main loop. Notifications arrive on the main loop; each one reports its event once, synchronously,
// and nothing is filtered or coalesced (a lock followed by sleep reports willSleepOrLock twice).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"

namespace quillmere {

enum class WorkspaceSystemEvent { screenParametersChanged, didWake, unlocked, willSleepOrLock };

std::string_view rawValue(WorkspaceSystemEvent event);

class WorkspaceWakeWatcher {
 public:
  using Handler = std::function<void(WorkspaceSystemEvent)>;

  explicit WorkspaceWakeWatcher(Handler handler) : handler_(std::move(handler)) {}
  ~WorkspaceWakeWatcher() { stop(); }
  WorkspaceWakeWatcher(const WorkspaceWakeWatcher&) = delete;
  WorkspaceWakeWatcher& operator=(const WorkspaceWakeWatcher&) = delete;

  // Registers the five observers on the installed platform's centres; does nothing while started.
  void start();
  // Removes every observer; safe while stopped.
  void stop() { tokens_.clear(); }
  bool isStarted() const { return !tokens_.empty(); }
  std::size_t observerCount() const { return tokens_.size(); }

 private:
  void report(WorkspaceSystemEvent event) const;

  // One per registered observer, in registration order; each token removes its observer from its centre.
  std::vector<platform::ObserverToken> tokens_;
  Handler handler_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
