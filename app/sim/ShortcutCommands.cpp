// quillmere-sim and keyboard shortcuts: until the app shell exists, the host starts the shortcut manager
// itself on the main loop's first turn, after the run's library graph (SimLibrary) has seeded the library
// and projected its shortcuts, so that the default shortcuts are in the registrar and `key COMBO` runs them.
//
//   shortcuts     the registrar's shortcuts, one a line: "COMBO NAME" (COMBO as `key` takes it), by name
#include <algorithm>
#include <memory>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "app/sim/SimLibrary.h"
#include "core/services/AppPreferences.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/app/LibraryGraph.h"
#include "platform/cg/KeyCodes.h"

namespace quillmere::simhost {

namespace {
std::string comboText(const platform::HotKeyShortcut& s) {
  using H = platform::HotKeyShortcut;
  std::string text;
  if (s.modifierFlags() & H::controlFlag) text += "ctrl+";
  if (s.modifierFlags() & H::optionFlag) text += "opt+";
  if (s.modifierFlags() & H::shiftFlag) text += "shift+";
  if (s.modifierFlags() & H::commandFlag) text += "cmd+";
  if (s.modifierFlags() & H::functionFlag) text += "fn+";
  return text + platform::keyNameForCode(s.keyCode());
}

// The shortcut manager of one run; it ends with the host.
struct ShortcutRuntime {
  std::unique_ptr<ShortcutManager> manager;
  ~ShortcutRuntime() {
    if (manager) manager->stop();
  }
};
}  // namespace

void addShortcutCommands(ScriptHost& host) {
  auto runtime = std::make_shared<ShortcutRuntime>();
  host.loop().post([weak = std::weak_ptr<ShortcutRuntime>(runtime), h = &host] {
    auto rt = weak.lock();
    auto library = SimLibrary::of(*h);
    if (!rt || !library) return;
    // The app shell registers the preference defaults (the user switch on) at launch.
    AppPreferences::registerDefaults();
    library->graph();
    rt->manager = std::make_unique<ShortcutManager>(ShortcutManager::Providers::live());
    rt->manager->start();
  });
  host.addCommand("shortcuts", "shortcuts", [runtime, h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    auto& registrar = h->platform().hotKeys();
    auto names = registrar.storedNames();
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
      if (auto shortcut = registrar.shortcut(name)) h->out() << comboText(*shortcut) << ' ' << name << '\n';
  });
}

}  // namespace quillmere::simhost
