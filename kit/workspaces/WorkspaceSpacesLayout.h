// The read-only desktops model: the desktops (Spaces) of every display at one moment, where a live window
// is, and which desktop a slot's window goes to on restore. An absent layout means desktops are
// unavailable and everything happens on the current desktop. Values; main thread in practice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces/WorkspaceSpacesService.h"

namespace quillmere {

// Where a live window is: its space, the desktop (none for a full-screen space) and whether its display
// shows that space now.
struct WorkspaceWindowSpace {
  std::uint64_t spaceID{0};
  std::optional<WorkspaceDesktop> desktop;
  bool isCurrent{false};
  friend bool operator==(const WorkspaceWindowSpace&, const WorkspaceWindowSpace&) = default;
};

// The desktop a slot's window should go to; `isFallback` when the saved desktop's uuid was not found.
struct WorkspaceDesktopTarget {
  std::uint64_t spaceID{0};
  std::int64_t ordinal{0};
  std::uint64_t currentSpaceID{0};
  bool isFallback{false};
  friend bool operator==(const WorkspaceDesktopTarget&, const WorkspaceDesktopTarget&) = default;
};

struct WorkspaceSpacesLayout {
  struct Display {
    std::optional<std::string> displayUUID;  // none for "Main" without a primary screen
    std::vector<WorkspaceSpaceInfo> spaces;
    std::uint64_t currentSpaceID{0};

    // The ordinary (not full-screen) spaces; a desktop's ordinal is its 1-based place here.
    std::vector<WorkspaceSpaceInfo> desktopSpaces() const;
    friend bool operator==(const Display&, const Display&) = default;
  };

  std::vector<Display> displays;

  // The first display whose uuid is present and equals `uuid` exactly; none for none.
  const Display* display(const std::optional<std::string>& uuid) const;
  // The first space with that id, in display then space order.
  std::optional<WorkspaceWindowSpace> windowSpace(std::uint64_t spaceID) const;
  // The saved desktop resolved on the display with uuid `display`: by uuid, else by ordinal, else the
  // current desktop; none when the display is unknown or nothing fits.
  std::optional<WorkspaceDesktopTarget> desktopTarget(const std::optional<WorkspaceDesktop>& saved,
                                                      const std::optional<std::string>& display) const;

  friend bool operator==(const WorkspaceSpacesLayout&, const WorkspaceSpacesLayout&) = default;
};

}  // namespace quillmere
