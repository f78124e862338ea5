// QuillmereFull: the one switch that turns the full flavour on. activate() sets the Accessibility backend
// and installs the full flavour's live implementations into the process-wide hooks other parts read: the
// cursor visibility and shape controllers, the window-id lookup of Accessibility elements, the desktop
// (Spaces) service, the takeover of the system's switcher keys (whose launch restore repairs what an
// earlier run left switched off) and the About pane's acknowledgements. A private function that does not
// resolve leaves its hook at the default. The entry point calls it once, on the main thread, before the
// application starts; the sandboxed flavour never does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "fullkit/SymbolicHotKeySwitcherTakeover.h"
#include "kit/settings/Acknowledgements.h"
#include "platform/ax/AXElement.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

struct QuillmereFull {
  static constexpr const char* bundleName = "Quillmere_QuillmereFullKit";

  // What activation works with; live() takes the installed platform's and the process's loader.
  struct Environment {
    platform::PrivateLoader* loader{nullptr};
    platform::UserDefaults* defaults{nullptr};
    platform::NotificationCenter* notifications{nullptr};
    TerminationSignalHooks signalHooks;
    // Where the acknowledgements come from (first use only); by default the module's resource bundle.
    std::function<platform::Bundle()> moduleBundle;
    static Environment live();
  };

  // Once per process; a second call would install second controllers and a second takeover.
  static void activate();
  static void activate(Environment environment);
  // Puts every hook activation wrote back to its default, as in a process that never activated (tests
  // and scripted runs that start the program more than once in one process).
  static void resetHooks();

  // _AXUIElementGetWindow, found by the default search or else in the application-services library.
  static std::optional<std::function<std::optional<std::uint32_t>(const platform::AXElement&)>> makeWindowIDLookup(
      platform::PrivateLoader& loader);
  // Loads the list on its first call and answers the same list afterwards.
  static AboutPaneExtensions::Provider makeAcknowledgementsProvider(std::function<platform::Bundle()> moduleBundle);
};

}  // namespace quillmere
