// DockWindowAccessing: the Accessibility reads and writes that the Accessibility window catalogue (and the
// switcher's window source) make on another application's windows, behind one interface so that a reader
// can be swapped; LiveDockWindowAccess makes them through the installed platform. Also the constants the
// catalogues share: the listed subroles and the five attributes read of each window.
//
// Messaging time-outs: 0.5 s for the application element (its windows, its focused window), 0.25 s per
// window (its attributes, its number, unminimizing). Main thread; every call blocks at most that long.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/backends/WindowWriteResult.h"
#include "core/services/AXAccess.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// "AXStandardWindow" and "AXDialog": the subroles whose windows the catalogues list.
const std::set<std::string, std::less<>>& listedWindowSubroles();
// "AXRole", "AXSubrole", "AXTitle", "AXSize", "AXMinimized", in this order.
const std::vector<std::string>& dockWindowAttributeNames();

struct DockWindowAttributes {
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<platform::Size> size;
  bool isMinimized{false};  // false when absent

  // Role "AXWindow" and subrole "AXStandardWindow".
  bool isStandardWindow() const;
  friend bool operator==(const DockWindowAttributes&, const DockWindowAttributes&) = default;
};

class DockWindowAccessing {
 public:
  virtual ~DockWindowAccessing() = default;

  // The application's window elements, in its order: accessibilityNotPermitted when this process is not
  // trusted, failed when the list is absent or unreadable.
  virtual platform::Expected<std::vector<AXUIElement>, WindowWriteResult> windowElements(pid_t pid) = 0;
  // The application's "AXFocusedWindow"; none when absent or unreadable.
  virtual std::optional<AXUIElement> focusedWindow(pid_t pid) = 0;
  // The five attributes in one read; every value absent when the read fails, a value of another type absent.
  virtual DockWindowAttributes attributes(const AXUIElement& window) = 0;
  // A window object on the element (messaging time-out 1 s); its windowId() is the window-server number.
  virtual WindowRef makeWindow(const AXUIElement& window) = 0;
  // Whether the running application is hidden; false when there is none.
  virtual bool isApplicationHidden(pid_t pid) = 0;
  virtual void unhideApplication(pid_t pid) = 0;
  // Activates the running application without options (once more when the first request is refused).
  virtual void activateApplication(pid_t pid) = 0;
  // Sets "AXMinimized" to false; errors are ignored.
  virtual void unminimize(const AXUIElement& window) = 0;
  // Performs "AXRaise" and sets "AXMain"; errors are ignored.
  virtual void raise(const AXUIElement& window) = 0;
  // Brings a window with a known number forward through the window activator, forced.
  virtual void activateWindow(const Window& window) = 0;
};

class LiveDockWindowAccess final : public DockWindowAccessing {
 public:
  platform::Expected<std::vector<AXUIElement>, WindowWriteResult> windowElements(pid_t pid) override;
  std::optional<AXUIElement> focusedWindow(pid_t pid) override;
  DockWindowAttributes attributes(const AXUIElement& window) override;
  WindowRef makeWindow(const AXUIElement& window) override;
  bool isApplicationHidden(pid_t pid) override;
  void unhideApplication(pid_t pid) override;
  void activateApplication(pid_t pid) override;
  void unminimize(const AXUIElement& window) override;
  void raise(const AXUIElement& window) override;
  void activateWindow(const Window& window) override;
};

// Whether the running application of `pid` reports itself hidden; false when there is none.
bool isRunningApplicationHidden(pid_t pid);

}  // namespace quillmere
