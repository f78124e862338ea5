// AXWindowChangeObserver: empties the short-lived cache of the on-screen window list as soon as a window
// of an application the program has looked at is created, moved or resized. One Accessibility observer
// per process, registered on first interest (the window object asks through WindowChangeObservation) and
// dropped when the application terminates. It notifies nobody and keeps no window state.
//
// Main thread: registrations, callbacks and the termination notification all run on the main loop.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/ax/AXObserver.h"
#include "platform/foundation/ObserverToken.h"

namespace quillmere {

class AXWindowChangeObserver {
 public:
  // One process's observer and the removal of its notifications.
  struct Registration {
    platform::AXObserver observer;
    std::function<void()> unregister;
  };
  using Register = std::function<std::optional<Registration>(pid_t pid, void* refcon)>;

  static constexpr std::array<std::string_view, 3> notificationNames{"AXWindowCreated", "AXWindowMoved",
                                                                     "AXWindowResized"};

  // Watches the workspace's termination notification for its whole life.
  explicit AXWindowChangeObserver(Register registerFunction = defaultRegister);
  ~AXWindowChangeObserver();
  AXWindowChangeObserver(const AXWindowChangeObserver&) = delete;
  AXWindowChangeObserver& operator=(const AXWindowChangeObserver&) = delete;

  // The process-wide observer, made on first use.
  static AXWindowChangeObserver& shared();
  // Installs the shared observer as the window object's change observation (start-up).
  static void installShared();
  // Takes it away again and ends the shared observer, with its registrations (a host whose platform ends
  // before the process does; the next use makes a new one over the platform installed then).
  static void uninstallShared();

  // Starts observing `pid`; does nothing when it is observed already; a failed registration is retried
  // on the next call.
  void observe(pid_t pid);
  // Empties the window-list cache (what every notification of every observed process does).
  static void windowsDidChange();
  void removeRegistration(pid_t pid);
  bool isObserving(pid_t pid) const { return registrations_.count(pid) > 0; }

  // An observer of the process's application element with the three notifications; none when none of
  // them could be added (an added-before notification counts as added).
  static std::optional<Registration> defaultRegister(pid_t pid, void* refcon);

 private:
  std::unordered_map<pid_t, Registration> registrations_;
  Register register_;
  platform::ObserverToken terminationToken_;
};

}  // namespace quillmere
