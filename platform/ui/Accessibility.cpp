/*
 * Builds a tree of accessibility elements for a window or a view host, and carries out actions on
 * those elements. build() walks nodes and platformElements() walks platform views; each leads into
 * the other where one kind of view hosts the other, so a single tree results. Modifiers met on the
 * way down collect in Overrides until an element takes them. Elements are snapshots with callbacks
 * attached, so a tree shows the moment it was built. The VoiceOver cursor, the announcements and
 * the action counter are shared by the whole process.
 */
#include "platform/ui/Accessibility.h"

#include <functional>
#include <sstream>
#include <utility>

#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/TitleBarButtons.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Modifiers gathered on the way down to the element they will change. An unset field leaves the
// element's own value alone.
struct Overrides {
  std::optional<std::string> label, value, hint, identifier, role;
  uint32_t add{0}, remove{0};
  std::vector<std::pair<std::string, std::function<void()>>> actions;
  std::function<void()> defaultAction;
  std::function<void(bool)> onFocusChange;
  // Tells whether anything is waiting to be applied; if not, build() can pass child elements up
  // without wrapping them in a group.
  bool any() const {
    return label || value || hint || identifier || role || add || remove || !actions.empty() || defaultAction ||
           onFocusChange;
  }
};

// Outer modifiers win over inner ones: fill only what is not set yet.
void mergeOuter(Overrides& o, const AccessibilityParams& p) {
  if (!o.label && p.label) o.label = p.label;
  if (!o.value && p.value) o.value = p.value;
  if (!o.hint && p.hint) o.hint = p.hint;
  if (!o.identifier && p.identifier) o.identifier = p.identifier;
  if (!o.role && p.role) o.role = p.role;
  // Unlike the fields above, traits from all levels are united, and actions are appended with the
  // outer ones first.
  o.add |= p.addTraits;
  o.remove |= p.removeTraits;
  for (const auto& a : p.actions) o.actions.push_back(a);
  if (!o.defaultAction && p.defaultAction) o.defaultAction = p.defaultAction;
  if (!o.onFocusChange && p.onFocusChange) o.onFocusChange = p.onFocusChange;
}

void apply(AXElement& e, const Overrides& o) {
  if (o.label) e.label = *o.label;
  if (o.value) e.value = *o.value;
  if (o.hint) e.hint = *o.hint;
  if (o.identifier) e.identifier = *o.identifier;
  if (o.role) e.role = *o.role;
  // Removal comes last, so a trait that is both added and removed ends up absent. With traits 01,
  // add 10 and remove 01, the result is 11 without 01, which is 10.
  e.traits = (e.traits | o.add) & ~o.remove;
  // A plain element given the button trait is a button, whatever builds it (a tap target standing in for
  // a control until the pointer reaches it reads as the control it becomes).
  if (!o.role && (o.add & kTraitButton) && (e.traits & kTraitButton) && e.role == "AXGroup") e.role = "AXButton";
  // Names and callbacks are pushed in pairs; perform() depends on both lists using the same index.
  for (const auto& [name, fn] : o.actions) {
    e.actions.push_back(name);
    e.actionCallbacks.push_back(fn);
  }
  if (o.defaultAction) {
    e.pressCallback = o.defaultAction;
    e.hasDefaultAction = true;
  }
  if (o.onFocusChange) e.focusCallback = o.onFocusChange;
}

void build(Node* n, Overrides ov, std::vector<AXElement>& out);
void platformElements(PlatformView& v, std::vector<AXElement>& out);

// Children start with empty overrides, because the parent's modifiers belong to the parent's own
// element.
void buildChildren(Node* n, std::vector<AXElement>& out) {
  for (const auto& c : n->children()) build(c.get(), Overrides{}, out);
}

std::string joinLabels(const std::vector<AXElement>& elements) {
  std::string s;
  for (const auto& e : elements) {
    // An element without a label contributes its value, and one with neither is skipped. A label
    // "Wi-Fi" followed by an unlabelled value "On" reads "Wi-Fi, On".
    const std::string part = e.label.empty() ? e.value : e.label;
    if (part.empty()) continue;
    if (!s.empty()) s += ", ";
    s += part;
  }
  return s;
}

// Appends the elements of a node's subtree to out. An accessibility modifier either forms an
// element or passes its settings down; other nodes use their platform view, their own description
// or their children, in that order. Hidden nodes and those being removed contribute nothing, and
// neither does anything below them.
void build(Node* n, Overrides ov, std::vector<AXElement>& out) {
  if (!n || n->isHidden() || n->isRemoving()) return;
  if (auto* a = dynamic_cast<AccessibilityNode*>(n)) {
    const auto& p = a->params();
    if (p.hidden && *p.hidden) return;
    if (p.element) {
      mergeOuter(ov, p);
      AXElement e;
      e.role = "AXGroup";
      e.frame = n->frameInHost();
      e.nodeSerial = n->serial();
      std::vector<AXElement> kids;
      buildChildren(n, kids);
      switch (*p.element) {
        // The children's elements are dropped, so the element says only what its modifiers give
        // it.
        case AccessibilityChildBehavior::ignore: break;
        case AccessibilityChildBehavior::combine: {
          e.label = joinLabels(kids);
          // One pressable child makes the combined element pressable.
          int pressable = 0;
          // Each pressable child overwrites the callback and role of the one before, so these are
          // meaningful only when the count ends at one. The lines below reset them in the other
          // cases.
          for (const auto& k : kids)
            if (k.hasDefaultAction) ++pressable, e.pressCallback = k.pressCallback, e.role = k.role;
          e.hasDefaultAction = pressable == 1;
          if (pressable != 1) e.pressCallback = nullptr;
          if (pressable != 1) e.role = "AXGroup";
          for (const auto& k : kids) e.traits |= k.traits;
          break;
        }
        case AccessibilityChildBehavior::contain: e.children = std::move(kids); break;
      }
      // Applied after the children are combined, so an explicit label replaces the joined one.
      apply(e, ov);
      out.push_back(std::move(e));
      return;
    }
    mergeOuter(ov, p);
    // The first child takes the modifiers and the rest get none. The reset after the move puts ov
    // back into a known empty state for the next round.
    for (const auto& c : n->children()) build(c.get(), std::move(ov), out), ov = Overrides{};
    return;
  }
  AXNodeInfo info;
  n->describeAccessibility(info);
  if (info.platformView) {
    // Its elements, placed in the host's coordinates as the node is.
    std::vector<AXElement> kids;
    platformElements(*info.platformView, kids);
    // The view's elements come in window coordinates, so they move by the distance between the
    // node's place in the host and the view's place in its window. With the view at x 40 and the
    // node at x 100, dx is 60, and an element at 50 lands at 110.
    const Rect root = info.platformView->rectInWindow(), at = n->frameInHost();
    const double dx = at.minX() - root.minX(), dy = at.minY() - root.minY();
    std::function<void(AXElement&)> shift = [&](AXElement& e) {
      e.frame = e.frame.offsetBy(dx, dy);
      for (auto& c : e.children) shift(c);
    };
    for (auto& k : kids) shift(k);
    // A single element takes the modifiers itself, with no group around it.
    if (kids.size() == 1) {
      apply(kids.front(), ov);
      out.push_back(std::move(kids.front()));
      return;
    }
    if (kids.size() > 1 && !ov.any()) {
      for (auto& k : kids) out.push_back(std::move(k));
      return;
    }
    // Several elements cannot share one label or action, so a group is made to carry the
    // modifiers.
    if (kids.size() > 1) {
      AXElement group;
      group.role = "AXGroup";
      group.frame = at;
      group.nodeSerial = n->serial();
      group.children = std::move(kids);
      apply(group, ov);
      out.push_back(std::move(group));
      return;
    }
    // Without elements of its own the view stands as one element.
  }
  // A role means that the node describes an element of its own. Without one, the node is passed
  // over in favour of its children below.
  if (!info.role.empty()) {
    AXElement e;
    e.role = info.role;
    e.label = info.label.value_or("");
    e.value = info.value.value_or("");
    e.hint = info.hint.value_or("");
    e.identifier = info.identifier.value_or("");
    e.traits = info.traits;
    e.enabled = info.enabled;
    // A scroll area's own transform is the offset of what scrolls in it: the area itself stays put.
    e.frame = info.frame                                 ? *info.frame
              : e.role == "AXScrollArea" && n->parent() ? n->parent()->transformToHost().apply(n->frame())
                                                         : n->frameInHost();
    e.nodeSerial = n->serial();
    if (info.press) {
      e.pressCallback = info.press;
      e.hasDefaultAction = true;
    }
    for (const auto& [name, fn] : info.actions) {
      e.actions.push_back(name);
      e.actionCallbacks.push_back(fn);
    }
    // Containers hold their elements: groups, radio groups and scroll areas (what scrolls in them).
    if (e.role == "AXRadioGroup" || e.role == "AXGroup" || e.role == "AXScrollArea") buildChildren(n, e.children);
    // Comes last, so modifiers win over what the node says about itself.
    apply(e, ov);
    out.push_back(std::move(e));
    return;
  }
  std::vector<AXElement> kids;
  buildChildren(n, kids);
  // A node with no element of its own leaves no trace unless modifiers are waiting for one.
  if (!ov.any()) {
    for (auto& k : kids) out.push_back(std::move(k));
    return;
  }
  if (kids.size() == 1) {
    apply(kids.front(), ov);
    out.push_back(std::move(kids.front()));
    return;
  }
  // Reached with no child elements or with several. Even an empty group is kept, since the
  // modifiers need an element to sit on.
  AXElement group;
  group.role = "AXGroup";
  group.frame = n->frameInHost();
  group.nodeSerial = n->serial();
  group.children = std::move(kids);
  apply(group, ov);
  out.push_back(std::move(group));
}

std::vector<std::string>& announcements() {
  static std::vector<std::string> list;
  return list;
}

// VoiceOver's cursor: the element it is on (by node) and whom to tell when it leaves.
struct VoiceOverCursor {
  // 0 stands for no node.
  uint64_t node{0};
  std::function<void(bool)> onChange;
};
VoiceOverCursor& voiceOverCursor() {
  static VoiceOverCursor cursor;
  return cursor;
}

bool voiceOverRunning() {
  // The tests run from left to right, so current() is asked only once a platform is installed, and
  // a missing workspace reads as VoiceOver being off.
  return Platform::installed() && Platform::current().workspace && Platform::current().workspace->isVoiceOverEnabled();
}

}  // namespace

// Searches depth first, the element itself before its children, and gives the first match. The
// pointer leads into this tree and is good only as long as the tree is neither changed nor
// destroyed.
const AXElement* AXElement::find(const std::string& id) const {
  if (identifier == id) return this;
  for (const auto& c : children)
    if (const AXElement* f = c.find(id)) return f;
  return nullptr;
}

const AXElement* AXElement::findByLabel(const std::string& l) const {
  if (label == l) return this;
  for (const auto& c : children)
    if (const AXElement* f = c.findByLabel(l)) return f;
  return nullptr;
}

// Lists the element and then its descendants in the order dump() prints them. The pointers lead
// into this tree, so it must outlive the list.
std::vector<const AXElement*> AXElement::all() const {
  std::vector<const AXElement*> out{this};
  for (const auto& c : children)
    for (const AXElement* e : c.all()) out.push_back(e);
  return out;
}

std::string AXElement::dump(int indent) const {
  std::ostringstream os;
  // Two spaces per level: an element at indent 2 starts after four.
  os << std::string(indent * 2, ' ') << role;
  if (!label.empty()) os << " \"" << label << '"';
  if (!value.empty()) os << " value=\"" << value << '"';
  if (!identifier.empty()) os << " id=" << identifier;
  if (!enabled) os << " disabled";
  for (const auto& a : actions) os << " [" << a << ']';
  os << '\n';
  for (const auto& c : children) os << c.dump(indent + 1);
  return os.str();
}

namespace {
uint64_t& actionsPerformed() {
  static uint64_t count = 0;
  return count;
}
}  // namespace

uint64_t accessibilityActionsPerformed() { return actionsPerformed(); }

bool AXElement::perform(const std::string& action) const {
  // Counted before the outcome is known, so an action that the element does not offer counts too.
  ++actionsPerformed();
  // A press may close the sheet its element sits in; the views it runs in stay until it returns.
  EventDelivery delivery;
  if (action.empty() || action == "AXPress") {
    if (!pressCallback) return false;
    pressCallback();
    return true;
  }
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == action) {
      // A listed action without a callback still answers true, as the element does offer it.
      if (actionCallbacks[i]) actionCallbacks[i]();
      return true;
    }
  }
  return false;
}

AXElement accessibilityTree(ViewHost& host) {
  // Layout is brought up to date first, since frames are read straight from the nodes.
  host.updateIfNeeded();
  // Elements a lazy container has not made yet are still the window's elements.
  internal::buildAllLazyContent(host);
  AXElement root;
  root.role = "AXWindow";
  root.frame = Rect{0, 0, host.size().width, host.size().height};
  if (host.root()) build(host.root(), Overrides{}, root.children);
  return root;
}

namespace {
// The elements of a platform view tree, frames in its window's coordinates.
void platformElements(PlatformView& v, std::vector<AXElement>& out) {
  if (v.isHidden()) return;
  if (auto* hosting = dynamic_cast<HostingView*>(&v)) {
    // The hosted tree arrives with a window element as its root. Only the children of that root
    // are taken over, moved from host to window coordinates, so no window sits inside another.
    AXElement sub = accessibilityTree(hosting->host());
    const Rect at = v.rectInWindow();
    std::function<void(AXElement&)> shift = [&](AXElement& e) {
      e.frame = e.frame.offsetBy(at.minX(), at.minY());
      for (auto& c : e.children) shift(c);
    };
    for (auto& c : sub.children) {
      shift(c);
      out.push_back(std::move(c));
    }
    return;
  }
  // Gathered before the view itself is judged, because they are needed either way: as its
  // children, or passed up in its place.
  std::vector<AXElement> kids;
  for (const auto& s : v.subviews()) platformElements(*s, kids);
  // An identifier or a label is enough to make an element of a view that does not declare itself
  // one.
  if (!v.isAccessibilityElement() && v.accessibilityIdentifier().empty() && v.accessibilityLabel().empty()) {
    for (auto& k : kids) out.push_back(std::move(k));
    return;
  }
  AXElement e;
  e.role = v.accessibilityRole();
  e.label = v.accessibilityLabel();
  e.value = v.accessibilityValue();
  e.identifier = v.accessibilityIdentifier();
  e.frame = v.convertToWindow(v.accessibilityFrame());
  e.hint = v.accessibilityHelp();
  e.enabled = v.isAccessibilityEnabled();
  if (v.hasAccessibilityPress()) {
    e.hasDefaultAction = true;
    // The callback keeps a plain pointer, so a press may be performed only while the view still
    // exists.
    PlatformView* view = &v;
    e.pressCallback = [view] { view->accessibilityPerformPress(); };
  }
  for (const auto& a : v.accessibilityCustomActions()) {
    e.actions.push_back(a.name);
    // Copied so that the callback does not refer to the loop's variable, which is gone when the
    // action runs.
    auto perform = a.perform;
    e.actionCallbacks.push_back([perform] { perform(); });
  }
  e.children = std::move(kids);
  out.push_back(std::move(e));
}
}  // namespace

AXElement accessibilityTree(Window& window) {
  AXElement root;
  root.role = "AXWindow";
  root.label = window.title();
  root.frame = Rect{0, 0, window.frame().width(), window.frame().height()};
  // The title bar's buttons first, as the platform lists them.
  root.children = titleBarButtonElements(window);
  // A window without content still lists its title bar buttons.
  if (PlatformView* content = window.contentView()) platformElements(*content, root.children);
  return root;
}

bool moveAccessibilityFocus(const AXElement& element) {
  if (!voiceOverRunning()) return false;
  ++actionsPerformed();
  VoiceOverCursor& cursor = voiceOverCursor();
  // Moving to the node the cursor is already on succeeds without calling anyone. Elements with
  // serial 0 cannot be told apart this way, so reaching one is always reported.
  if (element.nodeSerial != 0 && cursor.node == element.nodeSerial) return true;
  // The element left hears of it before the one reached, as the focus state changes in one step.
  const auto left = std::exchange(cursor.onChange, element.focusCallback);
  // The cursor is fully updated before any callback runs, so a callback that asks for or clears
  // the focus finds the new position.
  cursor.node = element.nodeSerial;
  if (left) left(false);
  if (cursor.onChange) cursor.onChange(true);
  return true;
}

// Works even when VoiceOver is off, so an element can be told it lost the cursor after VoiceOver
// was switched off. The cursor is emptied before the callback runs, so clearing again from inside
// it does nothing.
void clearAccessibilityFocus() {
  VoiceOverCursor& cursor = voiceOverCursor();
  const auto left = std::exchange(cursor.onChange, nullptr);
  cursor.node = 0;
  if (left) left(false);
}

// Announcements pile up in order until they are cleared; nothing here removes them on reading.
void postAccessibilityAnnouncement(std::string text) { announcements().push_back(std::move(text)); }
const std::vector<std::string>& accessibilityAnnouncements() { return announcements(); }
void clearAccessibilityAnnouncements() { announcements().clear(); }

}  // namespace quillmere::platform::ui
