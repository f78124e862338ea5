/*
 * Turns script input into simulated events and reports who received them. The methods that act
 * post to the platform's event source and then run the host's loop until idle, so the program has
 * handled the input when they return. Whether the program was reached comes from the last event's
 * target, a single value that the next event replaces, so it is read before the loop runs. The
 * lookups by point post nothing.
 */
#include "app/sim/UserInput.h"

#include <cctype>

#include "app/sim/ScriptHost.h"
#include "platform/cg/KeyCodes.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace ui = platform::ui;

ui::Window* UserInput::programWindowAt(platform::Point point) const {
  auto hit = host_.desktop().windowAt(point);
  // The desktop's front window decides: if another process owns it, a program window lying
  // underneath is not returned.
  if (!hit || hit->pid != host_.desktop().ownPid()) return nullptr;
  ui::Window* window = ui::Window::withNumber(hit->number);
  if (!window || !window->isVisible() || window->ignoresMouseEvents()) return nullptr;
  return window;
}

bool UserInput::programStatusItemAt(platform::Point point) const {
  const sim::Display* display = host_.desktop().displayAt(point);
  // A point on no display has no menu bar to search.
  if (!display) return false;
  for (const ui::MenuBarExtra* extra : ui::MenuBarExtra::all())
    if (const auto frame = sim::menuBarExtraFrame(host_.desktop(), *extra, display->id); frame && frame->contains(point)) return true;
  return false;
}

platform::Point UserInput::globalOrigin(const ui::Window& window) { return window.globalFrame().origin; }

bool UserInput::reachedProgram() const {
  // With no target recorded the answer is false, the same as for another process.
  const auto target = host_.platform().events().lastTarget();
  return target && *target == host_.desktop().ownPid();
}

void UserInput::movePointer(platform::Point point) {
  host_.platform().events().moveMouse(point);
  host_.loop().runUntilIdle();
}

bool UserInput::click(platform::Point point, platform::MouseButton button) {
  auto& events = host_.platform().events();
  events.moveMouse(point);
  const bool down = events.pressButton(button);
  // Read between press and release, so it tells where the press went. A press that closes the
  // window cannot change the answer.
  const bool reached = reachedProgram();
  const bool up = events.releaseButton(button);
  // The program's click may hand work to the next turn; it runs before the click's outcome is told.
  if (reached) host_.loop().runUntilIdle();
  // False has two meanings here: the program got the press, or one of the two button events did
  // not go through.
  return down && up && !reached;
}

void UserInput::drag(platform::Point from, platform::Point to, int steps, std::uint64_t modifiers) {
  auto& events = host_.platform().events();
  events.moveMouse(from);
  // The keys are held for the whole drag, so a view that reads the keyboard's state (not the event's)
  // sees them too; the earlier state comes back with the release.
  sim::Desktop& desktop = host_.desktop();
  const std::uint64_t heldBefore = desktop.modifierFlags();
  struct Release {
    sim::Desktop& desktop;
    std::uint64_t flags;
    // Runs as drag returns, after the last move and the loop's turn, and also if something throws
    // on the way.
    ~Release() { desktop.setModifierFlags(flags); }
  } release{desktop, heldBefore};
  // Added to the flags already held, so a key that was down before the drag stays down.
  desktop.setModifierFlags(heldBefore | modifiers);
  events.pressButton(platform::MouseButton::left);
  for (int i = 1; i <= steps; ++i) {
    // Counting from 1 makes the last move land on `to`: with 4 steps from x 0 to 100 the moves go
    // to 25, 50, 75 and 100.
    const double t = static_cast<double>(i) / steps;
    events.moveMouse({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  events.releaseButton(platform::MouseButton::left);
  events.moveMouse(to);
  host_.loop().runUntilIdle();
}

bool UserInput::scroll(double dx, double dy) {
  auto& events = host_.platform().events();
  // Sent at the pointer's present location, so aim with movePointer first.
  events.inject(platform::Event::trackpadScroll(events.pointerLocation(), dx, dy, platform::EventPhase::none));
  const bool reached = reachedProgram();
  host_.loop().runUntilIdle();
  return reached;
}

bool UserInput::key(std::uint16_t keyCode, std::uint64_t modifiers) {
  host_.platform().events().pressKey(keyCode, modifiers);
  const bool reached = reachedProgram();
  host_.loop().runUntilIdle();
  return reached;
}

// Splits the UTF-8 text by lead byte and presses once per character; the loop runs only after the
// last one. Empty text returns true.
bool UserInput::type(const std::string& text) {
  bool reached = true;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence's length: 0xC3 starts a 2-byte character, 0xE2 a 3-byte
    // one. Plain ASCII stays at 1.
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    const std::string character = text.substr(i, length);
    i += length;
    // A letter or a key of its own is typed on its key, a capital with shift; anything else types its
    // characters on no particular key.
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    if (character.size() == 1) {
      const char c = character[0];
      // Key names are looked up in lower case, so "A" finds the key of "a" and gets shift below.
      // The unsigned cast matters because tolower is undefined for negative values.
      keyCode = platform::keyCodeForName(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))))).value_or(0);
      if (c >= 'A' && c <= 'Z') modifiers = platform::EventFlags::shift;
    }
    host_.platform().events().pressKey(keyCode, modifiers, character);
    // One miss keeps the result false, but the remaining characters are still typed.
    reached &= reachedProgram();
  }
  host_.loop().runUntilIdle();
  return reached;
}

}  // namespace quillmere::simhost
