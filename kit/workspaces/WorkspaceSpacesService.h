// WorkspaceSpacesService: the desktop (Space) operations the workspace engine and the switcher use: each
// display's desktops, the desktops of a window, moving a window to a desktop, finding a process's window
// elements by window id (windows on other desktops too) and bringing a process forward with one window.
// WorkspaceSpaces::service() is the process-wide hook: none until the full flavour installs its service;
// without one the engine works without desktops. Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ax/AXElement.h"

namespace quillmere {

struct WorkspaceSpaceInfo {
  std::uint64_t id{0};
  std::optional<std::string> uuid;  // the model reads none as ""
  bool isFullScreen{false};
  friend bool operator==(const WorkspaceSpaceInfo&, const WorkspaceSpaceInfo&) = default;
};

struct WorkspaceDisplaySpacesInfo {
  std::string displayIdentifier;
  std::vector<WorkspaceSpaceInfo> spaces;  // in the window server's order
  std::uint64_t currentSpaceID{0};
  friend bool operator==(const WorkspaceDisplaySpacesInfo&, const WorkspaceDisplaySpacesInfo&) = default;
};

class WorkspaceSpacesService {
 public:
  virtual ~WorkspaceSpacesService() = default;
  // Empty when the desktops cannot be read.
  virtual std::vector<WorkspaceDisplaySpacesInfo> displaySpaces() = 0;
  // Empty when unknown.
  virtual std::vector<std::uint64_t> spaceIDs(std::uint32_t windowID) = 0;
  // Whether the move was requested; it is not waited for.
  virtual bool moveWindow(std::uint32_t windowID, std::uint64_t spaceID) = 0;
  // The wanted windows found within `timeout` seconds.
  virtual std::map<std::uint32_t, platform::AXElement> accessibilityWindows(pid_t pid,
                                                                           const std::set<std::uint32_t>& windowIDs,
                                                                           double timeout) = 0;
  virtual bool activateWindow(std::uint32_t windowID, pid_t pid) = 0;
};

struct WorkspaceSpacesLayout;
struct WorkspaceScreenSnapshot;

struct WorkspaceSpaces {
  // None by default.
  static WorkspaceSpacesService* service();
  static void setService(std::shared_ptr<WorkspaceSpacesService> service);

  // The desktops of every display now; none when they cannot be read (no service, "Displays have
  // separate Spaces" off, an empty list), which is logged once per reason in a row.
  static std::optional<WorkspaceSpacesLayout> currentLayout(const std::vector<WorkspaceScreenSnapshot>& screens);
  // Logs `reason` unless it was the last one logged; always none.
  static std::optional<WorkspaceSpacesLayout> unavailable(const std::string& reason);
};

}  // namespace quillmere
