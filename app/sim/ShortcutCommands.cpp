// quillmere-sim and keyboard shortcuts: the program's launch (ProgramCommands.cpp) seeds the library,
// projects its shortcuts into the registrar and starts the shortcut manager, so `key COMBO` runs them.
//
//   shortcuts     the registrar's shortcuts, one a line: "COMBO NAME" (COMBO as `key` takes it), by name
#include <algorithm>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "platform/cg/KeyCodes.h"

namespace quillmere::simhost {

std::string keyComboText(const platform::HotKeyShortcut& s) {
  using H = platform::HotKeyShortcut;
  std::string text;
  if (s.modifierFlags() & H::controlFlag) text += "ctrl+";
  if (s.modifierFlags() & H::optionFlag) text += "opt+";
  if (s.modifierFlags() & H::shiftFlag) text += "shift+";
  if (s.modifierFlags() & H::commandFlag) text += "cmd+";
  if (s.modifierFlags() & H::functionFlag) text += "fn+";
  return text + platform::keyNameForCode(s.keyCode());
}

void addShortcutCommands(ScriptHost& host) {
  host.addCommand("shortcuts", "shortcuts", [h = &host](const Args& a) {
    if (!a.empty()) throw ScriptError("unexpected arguments");
    auto& registrar = h->platform().hotKeys();
    auto names = registrar.storedNames();
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
      if (auto shortcut = registrar.shortcut(name)) h->out() << keyComboText(*shortcut) << ' ' << name << '\n';
  });
}

}  // namespace quillmere::simhost
