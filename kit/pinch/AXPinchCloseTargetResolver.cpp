/*
 * Finds the close button that belongs to the part of a window under a screen point, and can later
 * press it. resolve() climbs from the hit element to the innermost closable container, searches
 * down from there for the smallest closable part under the point, and then looks for that part's
 * one close control. A Walk carries the read budget, the deadline and the caches through all of
 * these steps. A failed read or a limit reached ends in no target, never in a guess. press() takes
 * a Target from resolve(), works it out again with a new Walk and presses only if the result is
 * the same.
 */
#include "kit/pinch/AXPinchCloseTargetResolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kit/vocabulary/Trimmed.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

using Element = AXPinchCloseTargetResolver::Element;
using Node = AXPinchCloseTargetResolver::Node;
using Resolution = AXPinchCloseTargetResolver::Resolution;
using R = AXPinchCloseTargetResolver;

namespace {

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), value) != names.end();
}
template <std::size_t N>
bool oneOf(const std::optional<std::string>& value, const std::array<std::string_view, N>& names) {
  // A missing value matches no name.
  return value && oneOf(*value, names);
}

constexpr std::array<std::string_view, 3> kTransientRoles{"AXSheet", "AXDialog", "AXPopover"};
constexpr std::array<std::string_view, 3> kTransientSubroles{"AXDialog", "AXSystemDialog", "AXPopover"};
constexpr std::array<std::string_view, 4> kStopSubroles{"AXDialog", "AXSystemDialog", "AXPopover", "AXTabButton"};
constexpr std::array<std::string_view, 7> kContainerRoles{"AXSheet", "AXDialog", "AXPopover", "AXTab",
                                                          "AXTabGroup", "AXWebArea", "AXDocument"};
constexpr std::array<std::string_view, 4> kBoundaryRoles{"AXTab", "AXTabGroup", "AXWebArea", "AXDocument"};
// What a subtree search passes over: each of these is a closable part of its own.
constexpr std::array<std::string_view, 5> kSkippedRoles{"AXTab", "AXTabGroup", "AXWebArea", "AXDocument",
                                                        "AXRadioButton"};

// Compared with the whole trimmed, lower-cased text, so entries must be lower case: "Close Tab"
// matches, "Close File" does not.
constexpr std::array<std::string_view, 16> kCloseWords{
    "close", "dismiss", "close button", "关闭", "關閉", "閉じる", "schließen", "fermer",
    "cerrar", "chiudi", "fechar", "닫기", "закрыть", "close tab", "关闭标签页", "關閉分頁"};
// Compared without changing case, hence both "x" and "X".
constexpr std::array<std::string_view, 5> kCloseGlyphs{"\u00d7", "\u2715", "\u2716", "x", "X"};

bool isWindowNode(const Node& n) { return n.role == "AXWindow"; }
bool isTransient(const Node& n) {
  return n.isModal || oneOf(n.role, kTransientRoles) || oneOf(n.subrole, kTransientSubroles);
}
// Wider than stopsWindowClose(): tab groups, web areas and documents are boundaries, yet being
// inside one does not by itself keep the window from closing.
bool isBoundary(const Node& n) {
  return isTransient(n) || n.subrole == "AXTabButton" || oneOf(n.role, kBoundaryRoles);
}
// Inside one of these, a close pinch never closes the whole window.
bool stopsWindowClose(const Node& n) {
  return n.isModal || oneOf(n.role, kTransientRoles) || oneOf(n.subrole, kStopSubroles) || n.role == "AXTab";
}
// A closable part by what it is.
bool isPartByKind(const Node& n) {
  return n.isModal || oneOf(n.role, kContainerRoles) || oneOf(n.subrole, kStopSubroles);
}
// A close button that differs from the window's own marks a part that closes separately. If the
// window has none, any close button counts.
bool hasForeignCloseButton(const Node& n, const std::optional<Element>& windowClose) {
  return n.closeButton && (!windowClose || *n.closeButton != *windowClose);
}
// Elements a subtree search neither tests nor enters.
bool isPassedOver(const Node& n, const std::optional<Element>& windowClose) {
  return isWindowNode(n) || isTransient(n) || n.subrole == "AXTabButton" || oneOf(n.role, kSkippedRoles) ||
         hasForeignCloseButton(n, windowClose);
}
// These roles say too little by themselves; such an element is a closable part only if
// groupHasClose() finds a close control in it.
bool isGroupLike(const Node& n) { return n.role == "AXGroup" || n.role == "AXRadioButton"; }
// A missing or empty frame holds no point.
bool holds(const std::optional<platform::Rect>& frame, platform::Point p) {
  return frame && frame->width() > 0 && frame->height() > 0 && frame->contains(p);
}

std::string normalized(const std::optional<std::string>& text) {
  return text ? trimmed(*text) : std::string();
}
bool isCloseWord(const std::string& trimmed) {
  return oneOf(platform::UnicodeText::lowercased(trimmed), kCloseWords);
}

// Undecided means that a read failed or a limit was hit. Callers give up on it, since taking it
// for "no" could pick a larger part than the one meant.
enum class Answer { yes, no, undecided };

// The innermost closable part around an element, with its window. The container is the window
// itself when nothing smaller qualifies; blocked means the window must not be closed instead.
struct Context {
  Element container;
  Element window;
  std::optional<Element> windowClose;
  bool blocked{false};
};

// One resolution or press: the reads it may still make and what it has read.
class Walk {
 public:
  explicit Walk(const R::Access& access) : access(access), deadline(access.now() + R::deadline) {}

  // One read unit; once the budget or the time is gone the walk is exhausted.
  bool spend() {
    // Exhaustion is final: even with units left, one late read makes every later one fail. A read
    // exactly at the deadline still counts.
    if (exhausted) return false;
    if (remaining >= 1 && !(access.now() > deadline)) {
      --remaining;
      return true;
    }
    exhausted = true;
    return false;
  }

  // A cached node costs nothing; a failed read is not cached and costs a unit each time. The
  // returned pointer stays valid while the map grows, because unordered_map does not move its
  // elements, and walkUp() and anchor() rely on that.
  const Node* node(const Element& e) {
    if (auto it = nodes.find(e); it != nodes.end()) return &it->second;
    if (!spend() || !access.allowsTarget(e)) return nullptr;
    std::optional<Node> read = access.read(e);
    if (!read) return nullptr;
    return &nodes.emplace(e, std::move(*read)).first->second;
  }

  const std::vector<Element>* children(const Element& e) {
    if (auto it = childLists.find(e); it != childLists.end()) return &it->second;
    if (!spend()) return nullptr;
    // Asks for one more than the limit to notice a list that is too long. Such a list is refused
    // whole, since a cut one could hide a second close control.
    auto list = access.children(e, R::childLimit + 1);
    if (!list || list->size() > static_cast<std::size_t>(R::childLimit)) return nullptr;
    return &childLists.emplace(e, std::move(*list)).first->second;
  }

  // --- Tests over the tree ---

  struct Up {
    std::vector<std::pair<Element, const Node*>> below;  // from the start up, the window left out
    std::optional<Element> window;
    const Node* windowNode{nullptr};
  };

  // Stops without a window when the chain ends, repeats, cannot be read or exceeds chainLimit. The
  // nodes gathered so far are still returned, and insideTransient() uses them.
  Up walkUp(const Element& start) {
    Up up;
    std::unordered_set<Element> seen;
    Element current = start;
    for (int looked = 0; looked < R::chainLimit; ++looked) {
      // A parent chain that leads back to itself would otherwise loop until chainLimit.
      if (!seen.insert(current).second) return up;
      const Node* n = node(current);
      if (!n) return up;
      if (isWindowNode(*n)) {
        up.window = current;
        up.windowNode = n;
        return up;
      }
      up.below.emplace_back(current, n);
      if (!n->parent) return up;
      current = *n->parent;
    }
    return up;
  }

  // Needs a walk that reached a window, because it reads windowNode unchecked.
  static bool chainBlocks(const Up& up) {
    const std::optional<Element>& windowClose = up.windowNode->closeButton;
    bool passedRadioButton = false;
    for (const auto& [element, n] : up.below) {
      if (stopsWindowClose(*n) || hasForeignCloseButton(*n, windowClose)) return true;
      // The list runs upwards, so this holds only when a radio button lies below the tab group,
      // meaning the walk began on a tab and not in the group's content.
      if (n->role == "AXTabGroup" && passedRadioButton) return true;
      if (n->role == "AXRadioButton") passedRadioButton = true;
    }
    return false;
  }

  bool insideTransient(const Element& e) {
    Up up = walkUp(e);
    if (up.window) return chainBlocks(up);
    // With no window reached, its close button is unknown and cannot be compared, so only kinds
    // are tested.
    return std::any_of(up.below.begin(), up.below.end(), [](const auto& entry) { return stopsWindowClose(*entry.second); });
  }

  std::optional<Context> context(const Element& e) {
    Up up = walkUp(e);
    if (!up.window) return std::nullopt;
    // chainBlocks() must run before the window is appended below. A modal window would otherwise
    // count as an obstacle to closing itself.
    Context c{*up.window, *up.window, up.windowNode->closeButton, chainBlocks(up)};
    // Appended last so that the window gets the same tests as its contents, but only after
    // everything smaller.
    up.below.emplace_back(*up.window, up.windowNode);
    for (const auto& [element, n] : up.below) {
      if (isPartByKind(*n) || hasForeignCloseButton(*n, c.windowClose)) {
        c.container = element;
        return c;
      }
      if (isGroupLike(*n)) {
        Answer a = groupHasClose(element, c.windowClose);
        if (a == Answer::undecided) return std::nullopt;
        if (a == Answer::yes) {
          c.container = element;
          // A group with a close control of its own is what the pinch means, so the window must
          // not close in its place.
          c.blocked = true;
          return c;
        }
      }
    }
    return c;
  }

  // Depth-first search with a stack of its own. Yes and no are remembered for the group; undecided
  // is not.
  Answer groupHasClose(const Element& group, const std::optional<Element>& windowClose) {
    if (auto it = groupsWithClose.find(group); it != groupsWithClose.end()) return it->second ? Answer::yes : Answer::no;
    std::vector<std::pair<Element, int>> stack{{group, 0}};
    std::unordered_set<Element> seen;
    while (!stack.empty()) {
      auto [e, depth] = stack.back();
      stack.pop_back();
      if (!seen.insert(e).second) continue;
      if (exhausted) return Answer::undecided;
      const Node* n = node(e);
      if (!n) return Answer::undecided;
      if (e != group) {
        if (isPassedOver(*n, windowClose)) continue;
        // The window's own close button does not make the group around it a closable part.
        if (e != windowClose && R::isCloseControl(*n)) {
          groupsWithClose[group] = true;
          return Answer::yes;
        }
      }
      // Buttons are not entered, and nothing below subtreeDepth is looked at, so "no" means none
      // down to that depth.
      if (n->role == "AXButton" || depth >= R::subtreeDepth) continue;
      const std::vector<Element>* kids = children(e);
      if (!kids) return Answer::undecided;
      for (const Element& kid : *kids) {
        if (stack.size() + 1 > R::pendingLimit) return Answer::undecided;
        stack.emplace_back(kid, depth + 1);
      }
    }
    groupsWithClose[group] = false;
    return Answer::no;
  }

  // The smallest closable element under the point inside the container.
  std::optional<Element> anchor(const Element& container, const std::optional<Element>& windowClose, platform::Point p) {
    const Node* cn = node(container);
    if (!cn) return std::nullopt;
    Element best = container;
    // A container without a frame gets the largest area, so any candidate that holds the point
    // beats it.
    double bestArea = cn->frame ? cn->frame->width() * cn->frame->height() : std::numeric_limits<double>::max();
    int bestDepth = 0;
    struct Entry {
      Element element;
      const Node* node;
      int depth;
    };
    std::vector<Entry> stack{{container, cn, 0}};
    std::unordered_set<Element> seen;
    while (!stack.empty()) {
      Entry entry = stack.back();
      stack.pop_back();
      if (!seen.insert(entry.element).second) continue;
      if (entry.depth >= R::chainLimit) return std::nullopt;
      const Node& n = *entry.node;
      bool candidate = isPartByKind(n) || (entry.element != windowClose && R::isCloseControl(n)) ||
                       hasForeignCloseButton(n, windowClose);
      if (!candidate && isGroupLike(n)) {
        Answer a = groupHasClose(entry.element, windowClose);
        if (a == Answer::undecided) return std::nullopt;
        candidate = a == Answer::yes;
      }
      if (candidate && holds(n.frame, p)) {
        const double area = n.frame->width() * n.frame->height();
        // On equal areas the deeper element wins: if a group and a tab inside it both measure 200
        // x 30, the tab is taken.
        if (area < bestArea || (area == bestArea && entry.depth > bestDepth)) {
          best = entry.element;
          bestArea = area;
          bestDepth = entry.depth;
        }
      }
      if (n.role == "AXButton") continue;
      const std::vector<Element>* kids = children(entry.element);
      if (!kids) return std::nullopt;
      for (const Element& kid : *kids) {
        const Node* kn = node(kid);
        // One unreadable child ends the search, as it might have been the smallest part under the
        // point.
        if (!kn) return std::nullopt;
        // Only branches whose frame holds the point are followed, which saves reads.
        if (holds(kn->frame, p)) stack.push_back({kid, kn, entry.depth + 1});
      }
    }
    if (exhausted) return std::nullopt;
    return best;
  }

  // Whether the button lies inside the container and no closable part of its own.
  bool owns(const Element& button, const Element& container, const std::optional<Element>& windowClose) {
    std::unordered_set<Element> seen;
    Element current = button;
    for (int step = 0; step < R::chainLimit; ++step) {
      // Tested before the node is read, so the container itself is never judged as a boundary.
      if (current == container) return true;
      if (!seen.insert(current).second) return false;
      const Node* n = node(current);
      if (!n) return false;
      // The button is exempt from the test; everything between it and the container must not be a
      // closable part of its own.
      if (current != button && (isWindowNode(*n) || isBoundary(*n) || n->role == "AXRadioButton" ||
                                hasForeignCloseButton(*n, windowClose)))
        return false;
      if (!n->parent) return false;
      current = *n->parent;
    }
    return false;
  }

  // Costs one unit; once the walk is exhausted the element is not asked at all.
  bool pressable(const Element& button) { return spend() && access.canPress(button); }

  // Takes the container's own close-button attribute if it applies, otherwise searches the subtree
  // for exactly one enabled close control.
  std::optional<Element> closeControl(const Element& container, const Element& window,
                                      const std::optional<Element>& windowClose) {
    const Node* cn = node(container);
    if (!cn || !cn->enabled) return std::nullopt;
    // A part inside the window may name the window's close button as its own. That one is not
    // accepted here, as pressing it would close the whole window; the search below goes on
    // instead.
    if (cn->closeButton && (container == window || !windowClose || *cn->closeButton != *windowClose)) {
      const Element button = *cn->closeButton;
      const Node* bn = node(button);
      // A named button that cannot be used ends the attempt; no substitute is searched for.
      if (!bn || !bn->enabled || bn->role != "AXButton") return std::nullopt;
      if (!owns(button, container, windowClose) || !pressable(button)) return std::nullopt;
      return button;
    }
    // An ordinary window closes only through its attribute. Searching its contents could return
    // the close button of something inside it.
    if (isWindowNode(*cn) && !isBoundary(*cn)) return std::nullopt;
    std::optional<Element> found;
    std::vector<std::pair<Element, int>> stack{{container, 0}};
    std::unordered_set<Element> seen;
    while (!stack.empty()) {
      auto [e, depth] = stack.back();
      stack.pop_back();
      if (!seen.insert(e).second) continue;
      if (exhausted) return std::nullopt;
      const Node* n = node(e);
      if (!n) return std::nullopt;
      if (e != container) {
        if (isPassedOver(*n, windowClose)) continue;
        // A disabled close control is skipped and does not count as a second one.
        if (e != windowClose && R::isCloseControl(*n) && n->enabled) {
          // A control that is enabled but cannot be pressed, or belongs to a nested part, leaves
          // the answer open, so the whole search fails.
          if (!owns(e, container, windowClose) || !pressable(e)) return std::nullopt;
          if (found) return std::nullopt;  // two close controls: which one is meant is not known
          found = e;
        }
      }
      if (n->role == "AXButton") continue;
      const std::vector<Element>* kids = children(e);
      if (!kids) return std::nullopt;
      if (depth >= R::subtreeDepth) {
        // Stricter than groupHasClose(): children left below the depth limit could hide a second
        // close control, so the result would not be certain.
        if (!kids->empty()) return std::nullopt;
        continue;
      }
      for (const Element& kid : *kids) {
        if (stack.size() + 1 > R::pendingLimit) return std::nullopt;
        stack.emplace_back(kid, depth + 1);
      }
    }
    if (exhausted) return std::nullopt;
    return found;
  }

  // Whether the point lies on a tab of a tab group.
  bool overTab(const Element& container, platform::Point p) {
    const Node* cn = node(container);
    if (!cn || cn->role != "AXTabGroup") return false;
    const std::vector<Element>* kids = children(container);
    if (!kids) return false;
    for (const Element& kid : *kids) {
      const Node* n = node(kid);
      if (!n || !holds(n->frame, p)) continue;
      if (n->role == "AXRadioButton" || n->role == "AXTab" || isTransient(*n) || n->subrole == "AXTabButton") return true;
    }
    return false;
  }

  // A reference, so the Access must outlive the walk.
  const R::Access& access;
  double deadline;
  int remaining{R::readBudget};
  bool exhausted{false};
  // The caches last for one walk, so all its steps judge the same picture of the tree; a new Walk
  // reads everything afresh.
  std::unordered_map<Element, Node> nodes;
  std::unordered_map<Element, std::vector<Element>> childLists;
  std::unordered_map<Element, bool> groupsWithClose;
};

}  // namespace

AXPinchCloseTargetResolver::AXPinchCloseTargetResolver(std::optional<Access> access)
    : access_(access ? std::move(*access) : Access::live()) {}

bool AXPinchCloseTargetResolver::isCloseControl(const Node& node) {
  if (node.role != "AXButton") return false;
  if (node.subrole == "AXCloseButton") return true;
  const std::string title = normalized(node.title);
  // A worded title decides alone: "Save" described as "Close" is no close control, while "×"
  // described as "Close" is one.
  if (!title.empty() && !oneOf(title, kCloseGlyphs)) return isCloseWord(title);
  // A glyph alone, or no title: the description says what the button does.
  const std::string description = normalized(node.description);
  return !description.empty() && isCloseWord(description);
}

Resolution AXPinchCloseTargetResolver::resolve(platform::Point point) const {
  // A coordinate that is not finite cannot be hit-tested or compared with frames.
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return Resolution::none();
  Walk walk(access_);
  if (access_.now() > walk.deadline) return Resolution::none();
  if (!walk.spend()) return Resolution::none();
  const std::optional<Element> hit = access_.hitTest(point);
  if (!hit) return Resolution::none();

  // Found out first, so that a later step that fails can still answer blocked instead of none.
  bool blocked = walk.insideTransient(*hit);
  auto undecided = [&] { return blocked ? Resolution::blocked() : Resolution::none(); };
  const std::optional<Context> context = walk.context(*hit);
  if (!context) return undecided();
  blocked = blocked || context->blocked;
  const std::optional<Element> anchor = walk.anchor(context->container, context->windowClose, point);
  if (!anchor) return undecided();
  // The anchor may be a smaller part than the first container, so container, window and blocked
  // state are worked out again from it.
  const std::optional<Context> anchorContext = walk.context(*anchor);
  if (!anchorContext) return undecided();

  const std::optional<Element> button =
      walk.closeControl(anchorContext->container, anchorContext->window, anchorContext->windowClose);
  // The last unit checks the time once more: a button found after the deadline is not returned.
  if (button && !walk.exhausted && walk.spend())
    return Resolution::of(Target{*anchor, anchorContext->container, anchorContext->window, *button});
  // From here spend() refuses everything, so overTab() sees only nodes and child lists already
  // cached and makes no further reads.
  walk.exhausted = true;
  if (blocked || anchorContext->blocked) return Resolution::blocked();
  return walk.overTab(anchorContext->container, point) ? Resolution::blocked() : Resolution::none();
}

bool AXPinchCloseTargetResolver::press(const Target& target) const {
  Walk walk(access_);
  const std::optional<Context> context = walk.context(target.anchor);
  // The tree may have changed since resolve(); if the anchor now belongs to another container or
  // window, nothing is pressed.
  if (!context || context->container != target.container || context->window != target.window) return false;
  const std::optional<Element> button = walk.closeControl(context->container, context->window, context->windowClose);
  if (!button || *button != target.button) return false;
  if (!walk.spend()) return false;
  // Asked of the elements directly, not through the caches, because permission may have changed
  // during the walk.
  if (!access_.allowsTarget(target.window) || !access_.allowsTarget(target.container) ||
      !access_.allowsTarget(target.button) || !access_.canPress(target.button))
    return false;
  // The checks above take time themselves, so deadline and button are tested once more directly
  // before the press.
  if (!walk.spend() || !access_.allowsTarget(target.button)) return false;
  return access_.press(target.button);
}

}  // namespace quillmere
