// quillmere-sim commands for the simulated user's keyboard: `key COMBO` types a key with its modifiers
// (and those `hold` keeps down). The window server sends it where a real keyboard's goes.
#include <algorithm>
#include <cctype>

#include "app/sim/ScriptHost.h"
#include "app/sim/UserInput.h"
#include "platform/cg/Event.h"
#include "platform/cg/KeyCodes.h"

namespace quillmere::simhost {

// "ctrl+opt+shift+cmd+fn+KEY": modifiers (any order, each once) joined by "+", the key last.
KeyCombo parseKeyCombo(const std::string& text) {
  using platform::EventFlags;
  // Names are matched against lower-cased text, so a new entry must be in lower case; the "is not
  // a modifier" message below lists the names separately and has to be kept in step.
  static constexpr std::pair<std::string_view, uint64_t> kModifiers[] = {
      {"ctrl", EventFlags::control}, {"opt", EventFlags::option},     {"shift", EventFlags::shift},
      {"cmd", EventFlags::command},  {"fn", EventFlags::function},
  };
  if (text.empty()) throw ScriptError("missing key combination");
  std::string lower = text;
  // Only the copy is lowered, so the errors quote the text as typed. Taking unsigned char matters
  // because std::tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits at each "+", keeping empty pieces: "cmd+shift+k" gives cmd, shift, k, and "cmd+" gives
  // cmd and an empty key. At least one part is pushed, so parts.back() below is valid.
  for (;;) {
    size_t plus = lower.find('+', start);
    parts.push_back(lower.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  KeyCombo combo;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    auto m = std::find_if(std::begin(kModifiers), std::end(kModifiers), [&](const auto& e) { return e.first == part; });
    if (m == std::end(kModifiers)) {
      // "cmd++" ends here, since its middle part is empty; a literal "+" cannot be the key.
      if (part.empty()) throw ScriptError("bad key combination \"" + text + "\": empty part");
      throw ScriptError("bad key combination \"" + text + "\": \"" + part +
                        "\" is not a modifier (ctrl, opt, shift, cmd, fn)");
    }
    // Tested before the bit is set, so the second cmd in "cmd+cmd+k" is refused.
    if (combo.modifiers & m->second)
      throw ScriptError("bad key combination \"" + text + "\": " + part + " given twice");
    combo.modifiers |= m->second;
  }
  const std::string& key = parts.back();
  if (key.empty()) throw ScriptError("bad key combination \"" + text + "\": no key after the last \"+\"");
  auto code = platform::keyCodeForName(key);
  if (!code) throw ScriptError("bad key combination \"" + text + "\": unknown key \"" + key + "\"");
  combo.keyCode = *code;
  return combo;
}

// `layout new` types its shortcut by running a "key " line, so it depends on this command's name
// and syntax.
void addInputCommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  host.addCommand("key",
                  "key [ctrl+][opt+][shift+][cmd+][fn+]KEY  (to the open status menu, else a global shortcut, else "
                  "the program's key window while the program is in front, else the focused application)",
                  [h](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected one key combination");
    // A malformed combination throws here, before any key is sent.
    KeyCombo combo = parseKeyCombo(a[0].text);
    h->input().key(combo.keyCode, combo.modifiers);
  });
}

}  // namespace quillmere::simhost
