// The system-wide settings that the program's hosted views start their environment from: the
// appearance (light or dark), the accessibility setting to reduce motion, and the system version, which
// picks the forms of controls that differ between macOS 26, 15 and 14. The simulated desktop's user
// changes them (quillmere-sim's `system` commands); every hosting view then takes the new values into
// its environment, except the keys its creator set itself, and redraws. Main thread.
#pragma once

#include <functional>

#include "platform/runloop/Subscription.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"

namespace quillmere::platform::ui {

class SystemUISettings {
 public:
  struct Values {
    ColorScheme colorScheme{ColorScheme::light};
    bool reduceMotion{false};
    OperatingSystemVersion version{};
    friend bool operator==(const Values&, const Values&) = default;
  };

  static const Values& current();
  // Stores the values; the observers hear of a change (equal values change nothing).
  static void set(Values values);
  [[nodiscard]] static Subscription observe(std::function<void()> onChange);
  // `environment` with the current values under the keys that `own` does not set.
  static EnvironmentValues applied(EnvironmentValues environment, const EnvironmentValues& own);
};

}  // namespace quillmere::platform::ui
