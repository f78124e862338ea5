// SimHotKeys: the keyboard-shortcut registrar of the simulated desktop. Shortcuts live in the standard
// user defaults like the real registrar's; a key pressed by the simulated user (press()) that matches a
// stored shortcut while the switch is on is taken by the registrar and delivered to the name's listeners
// as key-down, then key-up, on later main-loop turns. keyDown() and keyUp() split a press as a held key
// does: a key held down repeats its key-down, and letting go of the key delivers the key-up of what it
// pressed, whatever modifiers are still held; turning the switch off forgets the held keys (their
// release delivers nothing). The symbolic hot keys are a table of numbers, all enabled until turned off.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/HotKeys.h"

namespace quillmere::platform {
class MainLoop;
}

namespace quillmere::sim {

class SimHotKeys final : public platform::HotKeys {
 public:
  SimHotKeys(platform::UserDefaults& defaults, platform::MainLoop& loop);
  ~SimHotKeys() override;

  bool isEnabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;
  // Shortcuts are found by name when set or read: a declaration ahead of them needs no record here.
  void declare(const std::string&) override {}
  std::optional<platform::HotKeyShortcut> shortcut(const std::string& name) const override;
  void setShortcut(const std::optional<platform::HotKeyShortcut>& shortcut, const std::string& name) override;
  std::vector<std::string> storedNames() const override;
  platform::Subscription observe(const std::string& name, std::function<void(platform::HotKeyEventKind)> handler) override;
  std::optional<bool> isSymbolicHotKeyEnabled(int hotKey) const override;
  bool setSymbolicHotKeyEnabled(int hotKey, bool enabled) override;
  std::optional<std::vector<platform::SymbolicHotKey>> copySymbolicHotKeys() const override;
  void setSystemHotKeysSuspended(bool suspended) override { systemSuspended_ = suspended; }

  // The simulated system learns (or redefines) a symbolic hot key with its key and Carbon modifiers.
  void defineSymbolicHotKey(int hotKey, std::uint16_t keyCode, std::uint32_t carbonModifiers, bool enabled);

  // The system's own use of its enabled symbolic hot keys, which take their keys before the registrar
  // does: set by the simulated platform (the system's application and window switching).
  std::function<void(int hotKey)> systemHotKeyAction;
  // The number of the enabled symbolic hot key that a key with these modifiers is, among those the
  // simulated system acts on (its switching keys 1, 2 and 27), or none (always while suspended). Other
  // symbolic hot keys a script defines are only listed: their keys reach the registrar and the program.
  std::optional<int> systemHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags) const;
  static bool isActedOn(int hotKey);
  // The simulated user presses and releases a key with modifiers. Answers the names whose stored shortcut
  // it is (the registrar then takes the key); empty when the switch is off or nothing matches.
  std::vector<std::string> press(std::uint16_t keyCode, std::uint64_t modifierFlags);
  // An enabled symbolic hot key takes the key first: the system acts on it and no name is pressed.
  // The key goes down (again, when held: a repeat) with these modifiers; answers the names it pressed.
  std::vector<std::string> keyDown(std::uint16_t keyCode, std::uint64_t modifierFlags);
  // The key comes up; answers the names whose key-up it delivered (those it held down).
  std::vector<std::string> keyUp(std::uint16_t keyCode);


 private:
  struct Listener {
    std::string name;
    std::function<void(platform::HotKeyEventKind)> handler;
    bool active{true};
  };

  platform::HotKeyStorage storage_;
  platform::MainLoop& loop_;
  bool enabled_{true};
  bool systemSuspended_{false};
  void deliver(const std::vector<std::string>& names, platform::HotKeyEventKind kind);

  // Names pressed and not yet released, with the key that pressed them.
  std::map<std::string, std::uint16_t> held_;
  // By name; listeners of one name in the order they came.
  std::multimap<std::string, std::shared_ptr<Listener>> listeners_;
  struct SymbolicKey {
    std::uint16_t keyCode{0};
    std::uint32_t carbonModifiers{0};
    bool enabled{true};
  };
  std::map<int, SymbolicKey> symbolicHotKeys_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::sim
