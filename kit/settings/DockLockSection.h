// The Dock lock section of the Dock pane: the lock switch with the controller's status line, and while
// the lock is on the pop-up of the display to keep the Dock on. It writes only the user defaults
// ("dockLockEnabled", "dockLockDisplayUUID", "dockLockDisplayName"); the controller watches them and
// applies them, and its new state, displays and position redraw the section. DockLockPresentation turns
// the controller's displays into the pop-up's entries. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/dock/DockLockController.h"
#include "kit/ui/SettingsFormPopup.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

struct DockLockPresentation {
  struct DisplayEntry {
    std::string uuid;
    std::string label;
    friend bool operator==(const DisplayEntry&, const DisplayEntry&) = default;
  };

  // The displays that mirror no other and have a UUID, in the controller's order, each labelled by its
  // name (with its position when two share a name; the position and "Display" without one).
  static std::vector<DisplayEntry> entries(const std::vector<DockLockDisplay>& displays);
  // One enabled option per entry, then a disabled one for a stored display that is not connected, named
  // by the stored name or "Disconnected Display".
  static std::vector<SettingsFormPopupOption<std::string>> options(const std::vector<DisplayEntry>& entries,
                                                                   const std::optional<std::string>& selectedUUID,
                                                                   const std::optional<std::string>& storedName);
  // The name the status line gives the stored display: none without one, its entry's label while it is
  // connected, else the stored name.
  static std::optional<std::string> targetLabel(const std::optional<std::string>& uuid,
                                                const std::optional<std::string>& storedName,
                                                const std::vector<DisplayEntry>& entries);
  static std::string unknownDisplayName();
};

struct DockLockSection {
  DockLockController* controller{nullptr};
  platform::ui::Binding<bool> isEnabled;                       // "dockLockEnabled"
  platform::ui::Binding<std::optional<std::string>> displayUUID;  // "dockLockDisplayUUID"

  // Stores the display's label (when it is connected) and its UUID.
  void selectDisplay(const std::string& uuid) const;
  // Turning on with no display stored first stores the display the Dock sits on now (else the main one,
  // else the first); turning off keeps the stored display.
  void setLockEnabled(bool value) const;
  // The status line for the controller's state now; none when there is nothing to say.
  std::optional<std::string> statusText() const;
  // The pop-up's value: the stored UUID, else the controller's target display's, else empty.
  std::string displaySelection() const;

  // The form section, or none while the Dock lock is unavailable. Read inside a body, it redraws that body
  // when the controller changes.
  std::optional<platform::ui::View> section() const;
};

}  // namespace quillmere
