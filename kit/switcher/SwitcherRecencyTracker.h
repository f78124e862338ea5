// SwitcherRecencyTracker: keeps the switcher's most-recently-used order while the switcher runs. It seeds
// the order from the window server's stacking order, moves an application forward when it activates, a
// window when Accessibility says it became focused or main, and forgets terminated applications.
//
// Main thread. The Accessibility registrations carry the tracker as their unretained context; stop()
// (also run by the destructor) removes every one of them before the tracker goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kit/switcher/SwitcherRecencyOrder.h"
#include "kit/switcher/SwitcherServerWindow.h"
#include "platform/ax/AXElement.h"
#include "platform/ax/AXObserver.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

// What the switcher service holds of the tracker.
class SwitcherRecencyProviding {
 public:
  virtual ~SwitcherRecencyProviding() = default;
  virtual const SwitcherRecencyOrder& order() const = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void seedFromWindowServer() = 0;
  // The same from a list of the window server already read.
  virtual void seedFromWindows(const std::vector<SwitcherServerWindow>& windows) = 0;
  virtual void prune(const std::set<std::uint32_t>& keeping) = 0;
  // Called after each recorded focus change with the process of the window that took focus.
  std::function<void(std::int32_t pid)> onWindowFocused;
};

class SwitcherRecencyTracker final : public SwitcherRecencyProviding {
 public:
  static constexpr float kMessagingTimeout = 0.1f;
  static constexpr const char* kFocusedWindowChanged = "AXFocusedWindowChanged";
  static constexpr const char* kMainWindowChanged = "AXMainWindowChanged";

  SwitcherRecencyTracker();
  ~SwitcherRecencyTracker() override { stop(); }
  SwitcherRecencyTracker(const SwitcherRecencyTracker&) = delete;
  SwitcherRecencyTracker& operator=(const SwitcherRecencyTracker&) = delete;

  const SwitcherRecencyOrder& order() const override { return order_; }
  // Observes the workspace and every regular application, and seeds; nothing while started.
  void start() override;
  // Ends every observation and forgets the order, so that a later start seeds afresh.
  void stop() override;
  // Adds the windows and applications of the current window list not yet known, behind the known ones.
  void seedFromWindowServer() override;
  void seedFromWindows(const std::vector<SwitcherServerWindow>& windows) override;
  void prune(const std::set<std::uint32_t>& keeping) override { order_.prune(keeping); }

  bool isStarted() const { return !workspaceObservers_.empty(); }
  bool isObserving(pid_t pid) const { return registrations_.count(pid) > 0; }

  // The layer-0 windows of the window server as (window, process): on-screen front to back, then the
  // others; without the given process.
  static std::vector<std::pair<std::uint32_t, std::int32_t>> seedList(pid_t excluding);
  static std::vector<std::pair<std::uint32_t, std::int32_t>> seedList(const std::vector<SwitcherServerWindow>& windows,
                                                                      pid_t excluding);

 private:
  struct Registration {
    platform::AXObserver observer;
    platform::AXElement application;
  };

  void observe(pid_t pid);
  void stopObserving(pid_t pid);
  void windowChanged(const platform::AXElement& element);

  SwitcherRecencyOrder order_;
  std::vector<platform::ObserverToken> workspaceObservers_;
  std::map<pid_t, Registration> registrations_;
  pid_t ownPID_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere
