/*
 * Converts the switcher shortcuts from their registrar names, titles them through the localizer
 * and supplies their default key bindings.
 */
#include "kit/vocabulary/SwitcherShortcut.h"

#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

std::optional<SwitcherShortcut> SwitcherShortcut::fromRawValue(std::string_view rawValue) {
  // Compares against rawValue() so that this look-up holds no second copy of the spellings.
  for (auto c : allCases)
    if (SwitcherShortcut(c).rawValue() == rawValue) return SwitcherShortcut(c);
  return std::nullopt;
}

std::string SwitcherShortcut::title() const {
  // Declared outside the conditional because the reference below may bind to it and must stay
  // valid until the return. It is used when no platform is installed or the installed one has no
  // localizer; installed() is tested first so that current() is not reached without a platform.
  platform::Localizer fallback;
  const platform::Localizer& l = platform::Platform::installed() && platform::Platform::current().localizer
                                     ? *platform::Platform::current().localizer
                                     : fallback;
  if (value_ == allWindows)
    return l.string("settings.switcher.shortcuts.allWindows", "All Windows",
                    "Settings · Switcher · shortcut that lists all windows");
  return l.string("settings.switcher.shortcuts.appWindows", "Windows of Current App",
                  "Settings · Switcher · shortcut that lists the current app's windows");
}

const std::vector<SwitcherShortcut::DefaultBinding>& SwitcherShortcut::defaultBindings() {
  // The names repeat the literals in rawValue(), so both places must change together.
  static const std::vector<DefaultBinding> bindings{{"switcher.allWindows", 48, 0x100000},
                                                    {"switcher.appWindows", 50, 0x100000}};
  return bindings;
}

}  // namespace quillmere
