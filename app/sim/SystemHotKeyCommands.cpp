// quillmere-sim and the system's symbolic hot keys, which a shortcut recorder refuses while they are on:
//
//   system hotkey N COMBO on|off   defines (or redefines) symbolic hot key N with that key and switches it
//   system hotkeys                 one line per symbolic hot key: N COMBO on|off
#include <ostream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "kit/ui/SystemHotKeys.h"

namespace quillmere::simhost {

void addSystemHotKeyCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("system hotkey", "system hotkey N COMBO on|off  (defines or switches the system's symbolic hot key N)",
                  [h](const Args& a) {
                    if (a.size() != 3 || (a[2].text != "on" && a[2].text != "off"))
                      throw ScriptError("expected N COMBO on|off");
                    const auto number = static_cast<int>(parseWholeNumber(a[0].text, "hot key number", 0, 1000000));
                    const KeyCombo combo = parseKeyCombo(a[1].text);
                    h->platform().hotKeys().defineSymbolicHotKey(number, combo.keyCode, carbonModifiers(combo.modifiers),
                                                                 a[2].text == "on");
                  });
  host.addCommand("system hotkeys", "system hotkeys  (the system's symbolic hot keys: N COMBO on|off)", [h](const Args& a) {
    if (!a.empty()) throw ScriptError("system hotkeys takes no arguments");
    const auto keys = h->platform().hotKeys().copySymbolicHotKeys();
    if (!keys) return;
    for (const auto& key : *keys) {
      h->out() << key.number << ' ';
      if (key.keyCode && key.carbonModifiers && *key.keyCode >= 0 && *key.keyCode <= 0xFFFF)
        h->out() << keyComboText(platform::HotKeyShortcut(static_cast<std::uint16_t>(*key.keyCode),
                                                          eventModifierFlags(static_cast<std::uint32_t>(*key.carbonModifiers))));
      else
        h->out() << '-';
      h->out() << ' ' << (key.enabled == true ? "on" : "off") << '\n';
    }
  });
}

}  // namespace quillmere::simhost
