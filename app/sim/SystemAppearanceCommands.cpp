// quillmere-sim and the simulated system's settings that the program's windows draw with: the
// appearance, reduce motion and the system version (which picks the forms of controls for macOS 26, 15
// and 14). The program's windows take each change into their views' environment and redraw. A run
// starts from light, motion on, 26.0, and puts them back when it ends.
//
//   system appearance light|dark
//   system reduce-motion on|off
//   system version MAJOR[.MINOR]
#include <memory>
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/ui/SystemUISettings.h"

namespace quillmere::simhost {

namespace {

using platform::ui::SystemUISettings;

// Puts the system's settings back to their defaults when the run's command table goes.
class SystemSettingsSession {
 public:
  SystemSettingsSession() { SystemUISettings::set({}); }
  ~SystemSettingsSession() { SystemUISettings::set({}); }
  SystemSettingsSession(const SystemSettingsSession&) = delete;
  SystemSettingsSession& operator=(const SystemSettingsSession&) = delete;
};

bool onOff(const Args& a, const std::string& command) {
  if (a.size() != 1 || (a[0].text != "on" && a[0].text != "off")) throw ScriptError(command + " takes on or off");
  return a[0].text == "on";
}

platform::ui::OperatingSystemVersion parseVersion(const std::string& text) {
  platform::ui::OperatingSystemVersion v;
  const auto dot = text.find('.');
  v.major = static_cast<int>(parseWholeNumber(text.substr(0, dot), "major version", 11, 99));
  v.minor = dot == std::string::npos ? 0 : static_cast<int>(parseWholeNumber(text.substr(dot + 1), "minor version", 0, 99));
  return v;
}

}  // namespace

void addSystemAppearanceCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  auto session = std::make_shared<SystemSettingsSession>();
  host.addCommand("system appearance", "system appearance light|dark  (the system's appearance; the program's windows redraw)",
                  [h, session](const Args& a) {
                    if (a.size() != 1 || (a[0].text != "light" && a[0].text != "dark"))
                      throw ScriptError("system appearance takes light or dark");
                    auto values = SystemUISettings::current();
                    values.colorScheme = a[0].text == "dark" ? platform::ui::ColorScheme::dark : platform::ui::ColorScheme::light;
                    SystemUISettings::set(values);
                    h->loop().runUntilIdle();
                    h->out() << "system appearance " << a[0].text << '\n';
                  });
  host.addCommand("system reduce-motion", "system reduce-motion on|off  (the accessibility setting to reduce motion)",
                  [h, session](const Args& a) {
                    auto values = SystemUISettings::current();
                    values.reduceMotion = onOff(a, "system reduce-motion");
                    SystemUISettings::set(values);
                    h->loop().runUntilIdle();
                    h->out() << "system reduce-motion " << (values.reduceMotion ? "on" : "off") << '\n';
                  });
  host.addCommand("system version", "system version MAJOR[.MINOR]  (the system version the program's windows draw for; 26 at first)",
                  [h, session](const Args& a) {
                    if (a.size() != 1) throw ScriptError("system version takes one version, as 15 or 15.1");
                    auto values = SystemUISettings::current();
                    values.version = parseVersion(a[0].text);
                    SystemUISettings::set(values);
                    h->loop().runUntilIdle();
                    h->out() << "system version " << values.version.major << '.' << values.version.minor << '\n';
                  });
}

}  // namespace quillmere::simhost
