/*
 * Builds key events from a key name or typed text, and decides whether an event triggers a
 * shortcut. Both builders fill in the characters with and without modifiers; matching reduces the
 * event to a lower-case key and compares modifiers separately, so Shift counts only through its
 * flag.
 */
#include "platform/ui/Input.h"

#include <cctype>

namespace quillmere::platform::ui {

namespace {
std::string charactersFor(uint16_t code, const std::string& name) {
  switch (code) {
    case KeyCode::returnKey: return "\r";
    case KeyCode::escape: return "\x1b";
    case KeyCode::tab: return "\t";
    case KeyCode::space: return " ";
    case KeyCode::deleteKey: return "\x7f";
    case KeyCode::upArrow: return KeyEquivalent::upArrow().character;
    case KeyCode::downArrow: return KeyEquivalent::downArrow().character;
    case KeyCode::leftArrow: return KeyEquivalent::leftArrow().character;
    case KeyCode::rightArrow: return KeyEquivalent::rightArrow().character;
    default: break;
  }
  // A longer name without a case above types nothing.
  return name.size() == 1 ? name : std::string();
}
}  // namespace

KeyEvent KeyEvent::named(const std::string& name, uint64_t flags, bool repeat) {
  KeyEvent e;
  e.keyCode = keyCodeForName(name).value_or(0);
  e.charactersIgnoringModifiers = charactersFor(e.keyCode, name);
  e.characters = e.charactersIgnoringModifiers;
  // Only ASCII letters change: "a" with shift gives characters "A", while
  // charactersIgnoringModifiers stays "a".
  if ((flags & modifiers::shift) && e.characters.size() == 1 && e.characters[0] >= 'a' && e.characters[0] <= 'z')
    e.characters[0] = static_cast<char>(e.characters[0] - 'a' + 'A');
  e.modifierFlags = flags;
  e.isRepeat = repeat;
  return e;
}

KeyEvent KeyEvent::typing(const std::string& text) {
  KeyEvent e;
  e.characters = text;
  e.charactersIgnoringModifiers = text;
  if (text.size() == 1) {
    // The cast matters: std::tolower is undefined for negative char values, which UTF-8 bytes can
    // be.
    std::string lower(1, static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))));
    e.keyCode = keyCodeForName(lower).value_or(0);
    if (text[0] >= 'A' && text[0] <= 'Z') e.modifierFlags = modifiers::shift;
  }
  return e;
}

KeyEquivalent KeyEquivalent::of(const KeyEvent& e) {
  // Falls back to characters when the unmodified ones are empty.
  std::string c = e.charactersIgnoringModifiers.empty() ? e.characters : e.charactersIgnoringModifiers;
  if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
  return {c};
}

bool KeyboardShortcut::matches(const KeyEvent& e) const {
  if (!e.isDown) return false;
  // Caps lock and function are masked out: command with caps lock, 0x110000, still compares as
  // 0x100000.
  const uint64_t relevant = modifiers::shift | modifiers::control | modifiers::option | modifiers::command;
  return KeyEquivalent::of(e) == key && (e.modifierFlags & relevant) == (modifiers & relevant);
}

}  // namespace quillmere::platform::ui
