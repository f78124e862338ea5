// WindowChangeObservation: the window object's request that another process's windows be watched for
// changes (so that the window-list cache is invalidated when they move, appear or go). The action engine's
// window-change observer installs itself here; until then a request does nothing. Main thread.
#pragma once

#include <sys/types.h>

#include <functional>

namespace quillmere {

struct WindowChangeObservation {
  using Observer = std::function<void(pid_t)>;

  // Asks the installed observer to watch `pid` (it registers each process once).
  static void observe(pid_t pid);
  // Installs the observer; an empty function restores the default that does nothing.
  static void setObserver(Observer observer);
};

}  // namespace quillmere
