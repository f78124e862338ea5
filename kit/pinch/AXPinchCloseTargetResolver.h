// AXPinchCloseTargetResolver: what a close pinch at a point would close (the closable part of another
// application's window under the pointer and its one close control), and the press of that control once
// it is checked again. Every answer comes from one bounded walk over the Accessibility tree: at most
// `readBudget` reads before `deadline` seconds have passed; whatever is not answered by then is undecided,
// and every undecided or ambiguous answer leads to nothing being pressed.
//
//   AXPinchCloseTargetResolver resolver;                        // the live Accessibility access
//   auto r = resolver.resolve({420, 64});
//   if (r.kind == Resolution::Kind::target) resolver.press(*r.target);
//
// Main thread. The resolver keeps no state between calls; `Access` is the seam to the system (tests give
// it a scripted tree).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXElement.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

class AXPinchCloseTargetResolver {
 public:
  using Element = platform::AXElement;

  // The snapshot of one element, as `Access::read` makes it (its children are read separately).
  struct Node {
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<Element> parent;
    std::optional<Element> closeButton;
    std::vector<Element> children;
    bool enabled{true};
    bool isModal{false};
    std::optional<platform::Rect> frame;
  };

  // Everything the resolver asks of the system.
  struct Access {
    std::function<std::optional<Element>(platform::Point)> hitTest;  // global top-left coordinates
    std::function<std::optional<Node>(const Element&)> read;
    std::function<std::optional<std::vector<Element>>(const Element&, int limit)> children;  // up to limit
    std::function<bool(const Element&)> canPress;      // offers "AXPress"
    std::function<bool(const Element&)> press;         // true when the press succeeded
    std::function<bool(const Element&)> allowsTarget;  // may be read or pressed at all
    std::function<double()> now;                       // monotonic seconds

    // Over the installed platform's Accessibility: calls of 0.025 s at most, never the program's own
    // elements, and only while trusted with the accessibility backend.
    static Access live();
  };

  struct Target {
    Element anchor;     // found under the pointer
    Element container;  // the closable part the anchor belongs to
    Element window;     // the window that holds it
    Element button;     // its close control
    friend bool operator==(const Target&, const Target&) = default;
  };

  struct Resolution {
    enum class Kind { target, blocked, none };
    Kind kind{Kind::none};
    std::optional<Target> target;  // with `target` only

    static Resolution of(Target t) { return Resolution{Kind::target, std::move(t)}; }
    static Resolution blocked() { return Resolution{Kind::blocked, std::nullopt}; }
    static Resolution none() { return Resolution{Kind::none, std::nullopt}; }
    friend bool operator==(const Resolution&, const Resolution&) = default;
  };

  static constexpr double deadline = 0.08;  // seconds per resolution or press
  static constexpr int readBudget = 160;    // node and child-list reads per resolution or press
  static constexpr int chainLimit = 24;     // elements on a walk up the parents, and the anchor search's depth
  static constexpr int subtreeDepth = 8;
  static constexpr std::size_t pendingLimit = 160;
  static constexpr int childLimit = 96;     // an element with more children stops every search that needs them

  // Without an access: the live one.
  explicit AXPinchCloseTargetResolver(std::optional<Access> access = std::nullopt);

  Resolution resolve(platform::Point point) const;
  bool press(const Target& target) const;

  // The close-control test of one node: a button whose subrole, title or description names closing.
  static bool isCloseControl(const Node& node);

  const Access& access() const { return access_; }

 private:
  Access access_;
};

}  // namespace quillmere
