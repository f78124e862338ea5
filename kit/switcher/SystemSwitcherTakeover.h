// SystemSwitcherTakeover: the hook through which the window switcher takes the system's own switching
// keys (command-tab, command-grave) for itself. The process-wide value is none until the full flavour
// installs its live takeover; the switcher calls setTakenOver on it, and the switcher settings read
// whether one is present. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

namespace quillmere {

enum class SystemSwitcherShortcut : std::uint8_t { commandTab, commandGrave };

class SystemSwitcherTakeover {
 public:
  virtual ~SystemSwitcherTakeover() = default;
  // The shortcuts the switcher owns from now on (empty: none): their system hot keys go off, the others'
  // on again.
  virtual void setTakenOver(const std::set<SystemSwitcherShortcut>& shortcuts) = 0;
  // Switches on again every system hot key the program switched off, and forgets the takeover.
  virtual void restoreIfNeeded() = 0;
};

// The process-wide takeover; none by default.
SystemSwitcherTakeover* systemSwitcherTakeover();
void setSystemSwitcherTakeover(std::shared_ptr<SystemSwitcherTakeover> takeover);

}  // namespace quillmere
