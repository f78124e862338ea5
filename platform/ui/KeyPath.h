// The one path a key event takes through the program, as the application sends it:
//   1. the open menu;
//   2. the front-most popover (an Escape nothing in it took closes it);
//   3. the key window's focused view, through one responder chain that holds declarative focus and
//      platform views alike (a represented view's chain ends in the declarative views around it);
//   4. the front sheet's or alert's default and cancel buttons (the views with those keyboard shortcuts,
//      which each host registers as they are mounted; platform views, in a sheet or as a window's
//      content, answer through PlatformView::performKeyEquivalent), then the window's own Escape
//      (cancelOperation);
//   5. the window's key equivalents (its buttons' Command shortcuts, its own performKeyEquivalent);
//   6. the main menu, whose items act on nothing while an application-modal alert is up.
// A key with Command takes 5 and 6 before 3, as the system sends key equivalents before the key itself:
// a focused view that takes every key still lets Command-Q and Command-W through. Steps 3 to 5 are one
// function for a window and for a host shown in none; an alert in front there is modal in both: it
// answers Return and Escape, lets a Command key reach the main menu only, and holds every other key.
// Application-local event monitors run before all of it, except that a menu or popover opened after a
// monitor was added answers before that monitor: the open surface is what the user is looking at.
//
// Menus and popovers take part as TransientSurfaces: anything open on screen that takes keys before the
// key window holds one for as long as it is open. Main thread.
//
//   TransientSurface surface(TransientSurface::Kind::popover,
//                            {[&](const KeyEvent& e) { return content.sendKey(e); }, [&] { close(); }});
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/Input.h"

namespace quillmere::platform::ui {

class Node;
class PlatformView;
class ViewHost;
class Window;

class TransientSurface {
 public:
  enum class Kind : uint8_t { menu, popover };
  struct Handlers {
    // A key to the open surface; true when it took it. A menu holds the keyboard: what it does not
    // take goes nowhere else.
    std::function<bool(const KeyEvent&)> key;
    // Escape reached the surface and nothing in it took it: close.
    std::function<void()> cancel;
    // Whether the surface is still on screen (one being closed no longer answers); empty: while held.
    std::function<bool()> isOpen;
    // The window whose surface it is (a popover's presenter): it answers only while that window has the
    // keys. Empty or none: whatever window has them (an open menu).
    std::function<Window*()> window;
  };

  TransientSurface(Kind kind, Handlers handlers);
  ~TransientSurface();
  TransientSurface(const TransientSurface&) = delete;
  TransientSurface& operator=(const TransientSurface&) = delete;

  Kind kind() const { return kind_; }
  // Its place in the order shared with local event monitors (nextOpeningOrder).
  uint64_t openingOrder() const { return order_; }
  bool isOpen() const { return !handlers_.isOpen || handlers_.isOpen(); }
  const Handlers& handlers() const { return handlers_; }

  // The open surfaces in the order keys reach them: menus, then popovers, the newest first in each.
  static std::vector<TransientSurface*> frontToBack();

 private:
  Kind kind_;
  uint64_t order_;
  Handlers handlers_;
};

// Sends a key event along the whole path, with `keyWindow` as the window of steps 3 to 5 (none: only
// monitors, surfaces and the main menu; `bareHost` stands for the window of a host shown outside any,
// as in tests). True when something took it.
bool deliverKey(const KeyEvent& event, Window* keyWindow, ViewHost* bareHost = nullptr);

// Steps 3 to 5 inside one declarative host (a window's content, a sheet's): the deepest front sheet or
// alert it presents takes them. ViewHost::sendKey is this.
bool deliverKeyInHost(ViewHost& host, const KeyEvent& event);

// Step 3 of a window: its responder chain (Window::keyDown's default).
bool keyToResponderChain(Window& window, const KeyEvent& event);

// The steps inside one host, each answering whether it took the key: the focused view and the chain
// around it (a platform view holding the window's responder inside a represented view first, then key
// presses, move and exit commands, then Tab); the same chain from `node` outward; the
// buttons whose keyboard shortcut has no Command (default and cancel), then a represented view the
// host shows that takes keys (its own Save and Cancel); the Command shortcuts.
bool keyToFocus(ViewHost& host, const KeyEvent& event);
bool keyFromNode(ViewHost& host, Node* node, const KeyEvent& event);
bool keyToDefaultButtons(ViewHost& host, const KeyEvent& event);
bool keyToKeyEquivalents(ViewHost& host, const KeyEvent& event);

// ---- For responders
// Offers a key to a platform view as the start of a responder chain: true unless it went up the chain
// to its end untaken.
bool offerKeyToResponder(PlatformView& view, const KeyEvent& event);
// The key went past the last responder of the chain under way (a root view passes it on to nobody).
void keyFellThrough();

}  // namespace quillmere::platform::ui
