// A scripted Accessibility tree behind the close-target resolver's access: elements with their nodes
// and children, the element a hit test finds, which elements offer "AXPress", a clock that each read
// moves on, and a record of the reads and presses made.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "kit/pinch/AXPinchCloseTargetResolver.h"

namespace quillmere::testing_support {

using Element = AXPinchCloseTargetResolver::Element;
using Node = AXPinchCloseTargetResolver::Node;

struct ScriptedTree {
  std::unordered_map<Element, Node> nodes;
  std::unordered_map<Element, std::vector<Element>> kids;
  std::optional<Element> hit;
  std::set<std::uint64_t> notPressable;  // element parts whose "AXPress" is missing
  std::vector<Element> pressed;
  double clock{0};
  double secondsPerRead{0};
  int reads{0};
  std::uint64_t next{1};

  Element add(std::optional<Element> parent, Node node) {
    Element e(Element::Kind::other, 42, 0, next++);
    node.parent = parent;
    nodes[e] = node;
    kids[e];
    if (parent) kids[*parent].push_back(e);
    return e;
  }
  // A window with its close button (enabled) in the top-left corner.
  std::pair<Element, Element> window(platform::Rect frame) {
    Element w = add(std::nullopt, node("AXWindow", frame));
    Node close = node("AXButton", platform::Rect{frame.x() + 8, frame.y() + 4, 14, 14});
    close.subrole = "AXCloseButton";
    close.enabled = true;
    Element c = add(w, close);
    nodes[w].closeButton = c;
    return {w, c};
  }
  static Node node(std::string role, std::optional<platform::Rect> frame) {
    Node n;
    n.role = std::move(role);
    n.frame = frame;
    n.enabled = n.role != "AXButton";
    return n;
  }
  // A button inside `parent` with a title and description.
  Element button(Element parent, platform::Rect frame, std::optional<std::string> title,
                 std::optional<std::string> description = std::nullopt, std::optional<std::string> subrole = std::nullopt) {
    Node b = node("AXButton", frame);
    b.title = std::move(title);
    b.description = std::move(description);
    b.subrole = std::move(subrole);
    b.enabled = true;
    return add(parent, b);
  }

  AXPinchCloseTargetResolver::Access access() {
    AXPinchCloseTargetResolver::Access a;
    a.hitTest = [this](platform::Point) { return hit; };
    a.read = [this](const Element& e) -> std::optional<Node> {
      ++reads;
      clock += secondsPerRead;
      auto it = nodes.find(e);
      if (it == nodes.end()) return std::nullopt;
      return it->second;
    };
    a.children = [this](const Element& e, int limit) -> std::optional<std::vector<Element>> {
      ++reads;
      clock += secondsPerRead;
      auto it = kids.find(e);
      if (it == kids.end()) return std::nullopt;
      std::vector<Element> list = it->second;
      if (static_cast<int>(list.size()) > limit) list.resize(static_cast<std::size_t>(limit));
      return list;
    };
    a.canPress = [this](const Element& e) { return nodes.count(e) && !notPressable.count(e.part()); };
    a.press = [this](const Element& e) {
      pressed.push_back(e);
      return true;
    };
    a.allowsTarget = [](const Element&) { return true; };
    a.now = [this] { return clock; };
    return a;
  }
};

}  // namespace quillmere::testing_support
