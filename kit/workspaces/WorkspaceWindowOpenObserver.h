// WorkspaceWindowOpenObserver: reports each new window of the watched applications as (process id,
// window id when known). With the accessibility backend it registers "AXWindowCreated" on every watched
// process (a failed registration is retried after 0.5, 1, 2 and 4 s); with System Events it reads the
// window list every 0.5 s and reports windows that come on screen after the first read, which is the
// baseline. The trigger coordinator's watch list says which applications to watch.
//
// Thread: main loop. Callbacks, retries and polls run there and hold the observer weakly. The Accessibility
// callback's context is the observer itself, not retained by the registration: the destructor stops, so
// no callback reaches an observer that is gone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ax/AXElement.h"
#include "platform/ax/AXObserver.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

class WorkspaceWindowOpenObserver {
 public:
  using Handler = std::function<void(pid_t pid, std::optional<std::uint32_t> windowID)>;

  static constexpr const char* kWindowCreatedNotification = "AXWindowCreated";
  static constexpr int kMaxRetries = 4;
  static constexpr double kFirstRetryDelay = 0.5;  // doubled for each further retry
  static constexpr double kPollInterval = 0.5;

  // `windowsChanged` hears the process of every reported window; by default the process-wide record of
  // unreachable other-desktop windows forgets the process. Over the installed platform's main loop.
  explicit WorkspaceWindowOpenObserver(Handler handler, std::function<void(pid_t)> windowsChanged = {});
  ~WorkspaceWindowOpenObserver() { stop(); }
  WorkspaceWindowOpenObserver(const WorkspaceWindowOpenObserver&) = delete;
  WorkspaceWindowOpenObserver& operator=(const WorkspaceWindowOpenObserver&) = delete;

  // Watches the running regular applications with these bundle ids, and no others.
  void update(const std::set<std::string>& bundleIDs);
  // Ends all watching; the handler stays.
  void stop();

  const std::set<pid_t>& wantedPIDs() const { return wantedPIDs_; }
  bool isObserving(pid_t pid) const { return observers_.count(pid) > 0; }
  std::optional<int> retryAttempts(pid_t pid) const;
  bool isPolling() const { return windowServerTimer_.isActive(); }

 private:
  struct Registration {
    platform::AXObserver observer;
    platform::AXElement application;
  };

  void add(pid_t pid);
  void scheduleRetry(pid_t pid);
  void remove(pid_t pid);
  void pollWindowServer();
  void windowCreated(const platform::AXElement& element);

  std::map<pid_t, Registration> observers_;
  std::map<pid_t, int> retryAttempts_;
  std::set<pid_t> wantedPIDs_;
  platform::ScopedTimer windowServerTimer_;  // System Events only
  std::map<pid_t, std::set<std::uint32_t>> knownWindowIDs_;  // System Events only: the last poll's windows
  Handler handler_;
  std::function<void(pid_t)> windowsChanged_;
  platform::MainLoop& loop_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
