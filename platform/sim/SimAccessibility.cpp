/*
 * Answers accessibility calls from the state of a simulated Desktop. Elements are plain values
 * made of kind, pid, id and part, so each call looks its element up again: enter checks trust,
 * charges the application's latency and fills a Target, from which reads, writes and actions work.
 * Writes and actions change the Desktop, and its change events come back through onChange. From
 * there deliver posts observer callbacks to the Desktop's loop, so clients hear of a change on a
 * later turn and not inside the call that made it.
 */
#include "platform/sim/SimAccessibility.h"

#include <algorithm>
#include <cmath>

namespace quillmere::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXObserver;
using platform::AXValue;
using Kind = AXElement::Kind;

namespace {

// Element parts of the application-level "other" elements (window number 0).
constexpr uint64_t kDockListPart = 1;
// Bit 32 lies just above a 32-bit display id, so tag and id share one part value without
// overlapping: display 5 gives 0x100000005. The tag also keeps these parts apart from
// kDockListPart.
constexpr uint64_t kMenuBarPartTag = uint64_t{1} << 32;  // | display id

// AXChildren lists a window's buttons in this sequence.
constexpr WindowButton kButtonOrder[] = {kCloseButton, kMinimizeButton, kZoomButton, kFullScreenButton};

const char* buttonSubrole(WindowButton button) {
  switch (button) {
    case kCloseButton: return "AXCloseButton";
    case kMinimizeButton: return "AXMinimizeButton";
    case kZoomButton: return "AXZoomButton";
    case kFullScreenButton: return "AXFullScreenButton";
    default: return "";
  }
}

// A part comes from the caller as a 64-bit number, while a window's buttons field is a mask.
// Comparing with each single bit refuses 0 and combinations of buttons, which a plain mask test
// could let through.
bool isSingleButton(uint64_t part) {
  return part == kCloseButton || part == kMinimizeButton || part == kZoomButton || part == kFullScreenButton;
}

AXValue elementList(const std::vector<AXElement>& elements) {
  std::vector<AXValue> list;
  list.reserve(elements.size());
  for (const auto& e : elements) list.emplace_back(e);
  return AXValue(std::move(list));
}

// addNotification refuses names outside this list. A name that onChange delivers must be here too,
// or nobody could register for it.
const std::vector<std::string>& supportedNotifications() {
  static const std::vector<std::string> names{
      "AXWindowCreated",        "AXWindowMoved",          "AXWindowResized",         "AXUIElementDestroyed",
      "AXFocusedWindowChanged", "AXMainWindowChanged",    "AXWindowMiniaturized",    "AXWindowDeminiaturized",
      "AXApplicationActivated", "AXApplicationDeactivated", "AXApplicationHidden",   "AXApplicationShown",
      "AXTitleChanged",         "AXSelectedChildrenChanged", "AXMoved",            "AXResized"};
  return names;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// What an element stands for during one call. The pointers are borrowed from the Desktop and must
// not outlive the call, nor be used after an action that destroys the window. Which fields are set
// depends on the element's kind; the Dock item is held by value.
struct SimAccessibility::Target {
  AXElement element;
  const Application* app{nullptr};
  const AppWindow* window{nullptr};
  WindowButton button{};
  const UIElement* uiElement{nullptr};
  std::optional<DockItem> dockItem;
  bool dockList{false};
  const Display* menuBarDisplay{nullptr};
};

struct SimAccessibility::Observer : platform::AXObserverState {
  struct Registration {
    AXElement element;
    std::string name;
    void* refcon{nullptr};
  };
  // Lets addNotification and removeNotification refuse an observer made by another
  // SimAccessibility.
  const SimAccessibility* owner{nullptr};
  std::vector<Registration> registrations;

  // Matches the exact pair of element and name; the wider rule that an application registration
  // covers its windows lives in deliver. The pointer is good until registrations next changes.
  const Registration* find(const AXElement& element, std::string_view name) const {
    for (const auto& r : registrations)
      if (r.element == element && r.name == name) return &r;
    return nullptr;
  }
};

// ---- Elements ---------------------------------------------------------------------------------------------

Rect SimAccessibility::buttonFrame(const AppWindow& window, WindowButton button) {
  // Buttons are 14 points square, 20 apart, starting 8 in and 4 down from the window's origin. For
  // a window at (100, 50) the minimise button is at 100 + 8 + 20 = 128 and 54.
  int index = 0;
  switch (button) {
    case kCloseButton: index = 0; break;
    case kMinimizeButton: index = 1; break;
    case kZoomButton:
    case kFullScreenButton: index = 2; break;  // one green button serves both
    // An unknown button gets an empty rectangle.
    default: return Rect{};
  }
  return Rect{window.frame.x() + 8 + 20.0 * index, window.frame.y() + 4, 14, 14};
}

// The part stays at its default for the window itself; resolve refuses a window element with any
// other part.
AXElement SimAccessibility::windowElement(const AppWindow& window) {
  return AXElement(Kind::window, window.pid, window.number);
}

// The part holds the button's own bit, which resolve tests against the window's mask.
AXElement SimAccessibility::buttonElement(const AppWindow& window, WindowButton button) {
  return AXElement(Kind::button, window.pid, window.number, button);
}

namespace {

const char* dockItemSubrole(DockItemKind kind) {
  switch (kind) {
    case DockItemKind::folder: return "AXFolderDockItem";
    case DockItemKind::trash: return "AXTrashDockItem";
    case DockItemKind::separator: return "AXSeparatorDockItem";
    case DockItemKind::minimizedWindow: return "AXMinimizedWindowDockItem";
    case DockItemKind::application:
    default: return "AXApplicationDockItem";
  }
}

}  // namespace

// Id 0 marks surfaces that are not windows; the part then tells which one is meant.
AXElement SimAccessibility::dockListElement() const { return AXElement(Kind::other, desktop_.dockPid(), 0, kDockListPart); }

AXElement SimAccessibility::dockItemElement(const DockItem& item) const {
  return AXElement(Kind::dockItem, desktop_.dockPid(), item.id);
}

SimAccessibility::SimAccessibility(Desktop& desktop) : desktop_(desktop) {
  selectedDockItem_ = std::nullopt;
  // Records what the pointer is over at the start, so the first pointer event over the same item
  // is not reported as a change of selection.
  if (auto item = dockItemAtPointer()) selectedDockItem_ = item->id;
  // The callback captures this, so the subscription is held as a member alongside the state it
  // uses.
  subscription_ = desktop_.subscribe([this](const DesktopChange& change) { onChange(change); });
}

SimAccessibility::~SimAccessibility() = default;

AXElement SimAccessibility::systemWide() { return AXElement::systemWide(); }
AXElement SimAccessibility::application(pid_t pid) { return AXElement::application(pid); }

float SimAccessibility::messagingTimeout(const AXElement& element) const {
  if (element.kind() != Kind::systemWide) {
    // The lookup is by this very element: a timeout set on an application does not carry over to
    // its windows or buttons, which use the default until they get their own.
    auto it = timeouts_.find(element);
    if (it != timeouts_.end()) return it->second;
  }
  return defaultTimeout_;
}

// The pid is passed apart from the element because hitTest charges the application it hit while
// using the timeout of the element the caller asked through.
AXError SimAccessibility::exchange(const AXElement& element, pid_t pid) {
  const Application* app = desktop_.application(pid);
  if (!app || app->terminated) return AXError::invalidUIElement;
  // An application that does not answer fails here at once, before any time is charged.
  if (!app->faults.answersAccessibility) return AXError::cannotComplete;
  Duration timeout = platform::seconds(messagingTimeout(element));
  Duration latency = app->faults.latency;
  // A slow element (a busy web area, say) takes longer than the rest of its application.
  if (element.kind() == Kind::other && element.id() != 0 && element.id() <= UINT32_MAX)
    if (const UIElement* e = desktop_.windowElement(static_cast<uint32_t>(element.id()), static_cast<uint32_t>(element.part())))
      latency += e->latency;
  if (element.kind() == Kind::window && element.id() <= UINT32_MAX)
    if (const AppWindow* w = desktop_.window(static_cast<uint32_t>(element.id()))) latency += w->latency;
  // Latencies add up: an application at 0.3 s with a window at 0.4 s needs 0.7 s, so a 0.5 s
  // timeout charges 0.5 s and fails. A latency equal to the timeout still succeeds.
  if (latency > timeout) {
    desktop_.loop().charge(timeout);
    return AXError::cannotComplete;
  }
  desktop_.loop().charge(latency);
  return AXError::success;
}

// Checks every part of the element against the present state, since the caller may hold it long
// after its window, button or application has gone. On success the Target fields for its kind are
// filled in.
AXError SimAccessibility::resolve(const AXElement& element, Target& t) const {
  t.element = element;
  switch (element.kind()) {
    case Kind::none: return AXError::illegalArgument;
    // The system-wide element belongs to no application, so t.app stays null and later code has to
    // allow for that.
    case Kind::systemWide: return AXError::success;
    default: break;
  }
  t.app = desktop_.application(element.pid());
  if (!t.app || t.app->terminated) return AXError::invalidUIElement;
  auto findWindow = [&]() -> bool {
    // The lookup uses the truncated id, but the range test below it rejects an id above 32 bits.
    // The pid must match too, so an element that pairs one application with another's window is
    // invalid.
    t.window = desktop_.window(static_cast<uint32_t>(element.id()));
    return t.window && t.window->pid == element.pid() && element.id() <= UINT32_MAX;
  };
  switch (element.kind()) {
    case Kind::application:
      return element.id() == 0 && element.part() == 0 ? AXError::success : AXError::invalidUIElement;
    case Kind::window:
      return findWindow() && element.part() == 0 ? AXError::success : AXError::invalidUIElement;
    case Kind::button:
      // The button must be a single known one that the window has now. An element for the
      // full-screen button goes invalid once setWindowRules takes that button away.
      if (!findWindow() || !isSingleButton(element.part()) || !(t.window->buttons & element.part()))
        return AXError::invalidUIElement;
      t.button = static_cast<WindowButton>(element.part());
      return AXError::success;
    case Kind::dockItem:
      // Dock items are valid only under the Dock's current pid.
      if (element.pid() != desktop_.dockPid()) return AXError::invalidUIElement;
      for (auto& item : desktop_.dockItems())
        if (item.id == element.id()) {
          // Copied, so the Target does not depend on the container being walked.
          t.dockItem = item;
          return AXError::success;
        }
      return AXError::invalidUIElement;
    case Kind::other:
      if (element.id() == 0) {
        if (element.pid() == desktop_.dockPid() && element.part() == kDockListPart) {
          t.dockList = true;
          return AXError::success;
        }
        // Clearing the low 32 bits leaves the tag alone: 0x100000005 gives 0x100000000, and the
        // low half then yields display 5.
        if ((element.part() & ~uint64_t{UINT32_MAX}) == kMenuBarPartTag) {
          // The display must still exist. The pid may be that of any running application, since
          // the menu bar element carries whichever was frontmost when it was made.
          t.menuBarDisplay = desktop_.display(static_cast<uint32_t>(element.part() & UINT32_MAX));
          return t.menuBarDisplay ? AXError::success : AXError::invalidUIElement;
        }
        return AXError::invalidUIElement;
      }
      if (!findWindow()) return AXError::invalidUIElement;
      for (const auto& e : t.window->elements)
        if (e.id == element.part()) {
          // Points into the window's own elements, so it is valid only while that list is
          // unchanged.
          t.uiElement = &e;
          return AXError::success;
        }
      return AXError::invalidUIElement;
    default: return AXError::invalidUIElement;
  }
}

// ---- Reads ------------------------------------------------------------------------------------------------

namespace {

using NameList = std::initializer_list<std::string_view>;

// Calls `visit` with each attribute name of the target in order until it answers true; answers whether it did.
template <class Target, class Visit>
bool visitAttributeNames(const Target& t, Visit&& visit) {
  // Stops at the first name the visitor accepts, and the || chains below then skip the remaining
  // groups. This lets one table serve both listing and lookup.
  const auto each = [&visit](NameList names) {
    for (std::string_view name : names)
      if (visit(name)) return true;
    return false;
  };
  switch (t.element.kind()) {
    case Kind::systemWide:
      return each({"AXRole", "AXRoleDescription", "AXFocusedApplication", "AXFocusedUIElement"});
    case Kind::application:
      return each({"AXRole", "AXRoleDescription", "AXTitle", "AXWindows", "AXChildren", "AXMainWindow",
                   "AXFocusedWindow", "AXFocusedUIElement", "AXFrontmost", "AXHidden", "AXEnhancedUserInterface"});
    case Kind::window:
      // AXFullScreen is offered only by windows that can go full screen, whereas the four button
      // attributes are listed even when the window lacks the button.
      return each({"AXRole",     "AXSubrole",        "AXRoleDescription", "AXTitle",       "AXPosition",
                   "AXSize",     "AXMinimized",      "AXMain",            "AXFocused",     "AXModal",
                   "AXMinimumSize", "AXParent",      "AXChildren",        "AXWindow",      "AXTopLevelUIElement",
                   "AXIdentifier", "AXDocument",     "AXCloseButton",     "AXMinimizeButton", "AXZoomButton",
                   "AXFullScreenButton"}) ||
             (t.window->rules.fullScreenCapable && each({"AXFullScreen"}));
    case Kind::button:
      return each({"AXRole", "AXSubrole", "AXRoleDescription", "AXPosition", "AXSize", "AXEnabled", "AXParent",
                   "AXWindow", "AXTopLevelUIElement", "AXChildren"});
    case Kind::dockItem:
      return each({"AXRole", "AXSubrole", "AXRoleDescription", "AXTitle", "AXPosition", "AXSize", "AXURL",
                   "AXParent", "AXChildren", "AXIsApplicationRunning"});
    case Kind::other:
      // For this kind resolve sets one of dockList, menuBarDisplay or uiElement. With the first
      // two ruled out, uiElement can be dereferenced below.
      if (t.dockList)
        return each({"AXRole", "AXRoleDescription", "AXParent", "AXChildren", "AXSelectedChildren", "AXPosition", "AXSize"});
      if (t.menuBarDisplay) return each({"AXRole", "AXRoleDescription", "AXParent", "AXChildren", "AXPosition", "AXSize"});
      // AXModal, AXEnabled and AXCloseButton appear only when the element carries a value for
      // them. read depends on this when it dereferences those optionals.
      return each({"AXRole", "AXSubrole", "AXTitle", "AXDescription", "AXIdentifier", "AXPosition", "AXSize",
                   "AXParent", "AXWindow", "AXTopLevelUIElement", "AXChildren"}) ||
             (t.uiElement->modal && each({"AXModal"})) || (t.uiElement->enabled && each({"AXEnabled"})) ||
             (t.uiElement->closeButton && each({"AXCloseButton"}));
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> SimAccessibility::attributeNames(const Target& t) const {
  std::vector<std::string> names;
  visitAttributeNames(t, [&names](std::string_view name) {
    names.emplace_back(name);
    // Answering false keeps the walk going through all the names.
    return false;
  });
  return names;
}

bool SimAccessibility::hasAttribute(const Target& t, std::string_view name) const {
  return visitAttributeNames(t, [name](std::string_view candidate) { return candidate == name; });
}

AXError SimAccessibility::read(const Target& t, std::string_view name, AXValue& out) const {
  out = AXValue{};
  // This test carries weight for everything below: a name that passes is in the target's table, so
  // optionals can be dereferenced and the last name of a group can be answered without comparing
  // it.
  if (!hasAttribute(t, name)) return AXError::attributeUnsupported;
  // Stores the result and returns success, so each attribute can be answered in one return.
  auto value = [&](AXValue v) {
    out = std::move(v);
    return AXError::success;
  };
  // An empty string means the element has the attribute but nothing in it. Titles and roles of
  // windows skip this helper and may be returned empty.
  auto text = [&](const std::string& s) { return s.empty() ? AXError::noValue : value(s); };
  auto windowOf = [&](uint32_t number) -> AXError {
    // Number 0 means no window; it and a window that no longer exists both give noValue.
    const AppWindow* w = number ? desktop_.window(number) : nullptr;
    return w ? value(windowElement(*w)) : AXError::noValue;
  };

  switch (t.element.kind()) {
    case Kind::systemWide: {
      if (name == "AXRole") return value("AXSystemWide");
      if (name == "AXRoleDescription") return value("system wide");
      auto front = desktop_.frontmostPid();
      if (!front) return AXError::noValue;
      if (name == "AXFocusedApplication") return value(AXElement::application(*front));
      // The one name left is AXFocusedUIElement, answered with the frontmost application's focused
      // window.
      return windowOf(desktop_.application(*front)->focusedWindow);
    }
    case Kind::application: {
      const Application& app = *t.app;
      if (name == "AXRole") return value("AXApplication");
      if (name == "AXRoleDescription") return value("application");
      if (name == "AXTitle") return value(app.name);
      if (name == "AXWindows" || name == "AXChildren") {
        // The Dock's only child is its list, through which the items are reached; its AXWindows
        // takes the ordinary path below.
        if (name == "AXChildren" && app.pid == desktop_.dockPid()) return value(elementList({dockListElement()}));
        std::vector<AXElement> list;
        // Windows on a desktop their display does not show are not listed.
        for (const AppWindow* w : desktop_.windowsOf(app.pid))
          if (desktop_.isOnCurrentDesktop(*w)) list.push_back(windowElement(*w));
        return value(elementList(list));
      }
      if (name == "AXMainWindow") return windowOf(app.mainWindow);
      // Focus is tracked per window, so the focused element is the focused window and not a
      // control inside it.
      if (name == "AXFocusedWindow" || name == "AXFocusedUIElement") return windowOf(app.focusedWindow);
      if (name == "AXFrontmost") return value(desktop_.frontmostPid() == app.pid);
      if (name == "AXHidden") return value(app.hidden);
      if (name == "AXEnhancedUserInterface") return value(app.enhancedUserInterface);
      break;
    }
    case Kind::window: {
      const AppWindow& w = *t.window;
      const Application& app = *t.app;
      if (name == "AXRole") return value(w.role);
      if (name == "AXSubrole") return text(w.subrole);
      if (name == "AXRoleDescription")
        return value(w.subrole == "AXStandardWindow" ? "standard window" : w.subrole == "AXDialog" ? "dialog" : "window");
      if (name == "AXTitle") return value(w.title);
      if (name == "AXPosition") return value(w.frame.origin);
      if (name == "AXSize") return value(w.frame.size);
      if (name == "AXMinimized") return value(w.minimized);
      // This flips when the transition ends. After an accepted write to AXFullScreen, reads keep
      // giving the old value until the window's delay has passed.
      if (name == "AXFullScreen") return value(w.fullScreen);
      if (name == "AXMain") return value(app.mainWindow == w.number);
      if (name == "AXFocused") return value(app.focusedWindow == w.number);
      if (name == "AXModal") return value(false);
      if (name == "AXMinimumSize") return value(w.rules.minimumSize);
      if (name == "AXParent") return value(AXElement::application(w.pid));
      if (name == "AXWindow" || name == "AXTopLevelUIElement") return value(t.element);
      if (name == "AXIdentifier") return text(w.identifier);
      if (name == "AXDocument") return text(w.document);
      if (name == "AXChildren") {
        std::vector<AXElement> list;
        // Buttons come first in the fixed order, followed by the elements whose parent is 0,
        // meaning directly in the window. Deeper elements are reached through their own parents.
        for (WindowButton b : kButtonOrder)
          if (w.buttons & b) list.push_back(buttonElement(w, b));
        for (const auto& e : w.elements)
          if (e.parent == 0) list.emplace_back(Kind::other, w.pid, w.number, e.id);
        return value(elementList(list));
      }
      // A window without the button answers noValue, not attributeUnsupported, because the name is
      // in the window's table either way.
      for (WindowButton b : kButtonOrder)
        if (name == buttonSubrole(b)) return (w.buttons & b) ? value(buttonElement(w, b)) : AXError::noValue;
      break;
    }
    case Kind::button: {
      const AppWindow& w = *t.window;
      if (name == "AXRole") return value("AXButton");
      if (name == "AXSubrole") return value(buttonSubrole(t.button));
      if (name == "AXRoleDescription") return value("button");
      if (name == "AXPosition") return value(buttonFrame(w, t.button).origin);
      if (name == "AXSize") return value(buttonFrame(w, t.button).size);
      // Agrees with minimizeWindow, which refuses a full-screen window.
      if (name == "AXEnabled") return value(!(t.button == kMinimizeButton && w.fullScreen));
      if (name == "AXParent" || name == "AXWindow" || name == "AXTopLevelUIElement") return value(windowElement(w));
      if (name == "AXChildren") return value(elementList({}));
      break;
    }
    case Kind::dockItem: {
      const DockItem& item = *t.dockItem;
      if (name == "AXRole") return value("AXDockItem");
      if (name == "AXSubrole") return value(dockItemSubrole(item.kind));
      if (name == "AXRoleDescription") return value("dock item");
      if (name == "AXTitle") return item.title.empty() ? AXError::noValue : value(item.title);
      if (name == "AXPosition") return value(item.frame.origin);
      if (name == "AXSize") return value(item.frame.size);
      if (name == "AXURL") {
        // The same item can give its URL in two shapes: a plain string, or an opaque value tagged
        // with the URL type. Clients have to cope with both, and with no value at all.
        if (item.url.empty() || item.urlForm == DockItemURLForm::absent) return AXError::noValue;
        if (item.urlForm == DockItemURLForm::string) return value(item.url);
        return value(AXValue(platform::AXOpaque{platform::kAXURLTypeID, item.url}));
      }
      if (name == "AXParent") return value(dockListElement());
      if (name == "AXChildren") return value(elementList({}));
      if (name == "AXIsApplicationRunning") return value(item.running);
      break;
    }
    case Kind::other: {
      if (t.dockList) {
        if (name == "AXRole") return value("AXList");
        if (name == "AXRoleDescription") return value("list");
        if (name == "AXParent") return value(AXElement::application(desktop_.dockPid()));
        if (name == "AXChildren" || name == "AXSelectedChildren") {
          std::vector<AXElement> list;
          // The selection is worked out from the pointer at the time of the read and not taken
          // from selectedDockItem_. It holds at most one item and is an empty list when the
          // pointer is over none.
          auto selected = dockItemAtPointer();
          for (const auto& item : desktop_.dockItems())
            if (name == "AXChildren" || (selected && selected->id == item.id)) list.push_back(dockItemElement(item));
          return value(elementList(list));
        }
        // Only AXPosition and AXSize are left here; with no strip on screen neither has a value.
        auto strip = desktop_.dockStripFrame();
        if (!strip) return AXError::noValue;
        return name == "AXPosition" ? value(strip->origin) : value(strip->size);
      }
      if (t.menuBarDisplay) {
        Rect bar = desktop_.menuBarFrame(*t.menuBarDisplay);
        if (name == "AXRole") return value("AXMenuBar");
        if (name == "AXRoleDescription") return value("menu bar");
        // The parent is the application whose pid the element carries, even if another has since
        // come to the front.
        if (name == "AXParent") return value(AXElement::application(t.element.pid()));
        if (name == "AXChildren") return value(elementList({}));
        return name == "AXPosition" ? value(bar.origin) : value(bar.size);
      }
      const UIElement& e = *t.uiElement;
      const AppWindow& w = *t.window;
      if (name == "AXRole") return value(e.role);
      if (name == "AXSubrole") return text(e.subrole);
      if (name == "AXTitle") return text(e.title);
      if (name == "AXDescription") return text(e.description);
      if (name == "AXIdentifier") return text(e.identifier);
      if (name == "AXPosition") return value(e.frame.origin);
      if (name == "AXSize") return value(e.frame.size);
      // The optional is known to be set, because the name is in the table only when it is.
      if (name == "AXModal") return value(*e.modal);
      if (name == "AXEnabled") return value(*e.enabled);
      if (name == "AXCloseButton") {
        // The stored id may name an element that is no longer in the window, so it is looked up
        // before being handed out.
        const UIElement* button = desktop_.windowElement(w.number, e.closeButton);
        return button ? value(AXElement(Kind::other, w.pid, w.number, button->id)) : AXError::noValue;
      }
      if (name == "AXWindow" || name == "AXTopLevelUIElement") return value(windowElement(w));
      // A parent of 0 stands for the window itself.
      if (name == "AXParent")
        return value(e.parent ? AXElement(Kind::other, w.pid, w.number, e.parent) : windowElement(w));
      if (name == "AXChildren") {
        std::vector<AXElement> list;
        for (const auto& child : w.elements)
          if (child.parent == e.id) list.emplace_back(Kind::other, w.pid, w.number, child.id);
        return value(elementList(list));
      }
      break;
    }
    default: break;
  }
  return AXError::attributeUnsupported;
}

// What every element call does first: the trust check, the messaging exchange with the element's
// application (charged to the clock, subject to its faults), then the element's resolution.
AXError SimAccessibility::enter(const AXElement& element, Target& t) {
  // Without trust nothing else is looked at, so even a null or stale element gives apiDisabled.
  if (!desktop_.accessibilityTrusted()) return AXError::apiDisabled;
  if (element.isNull()) return AXError::illegalArgument;
  // The system-wide element has no process to exchange with, so reading it charges no time.
  // resolve follows the exchange, so its pointers reflect the state after time was charged.
  if (element.kind() != Kind::systemWide)
    if (AXError e = exchange(element, element.pid()); e != AXError::success) return e;
  return resolve(element, t);
}

AXError SimAccessibility::copyAttribute(const AXElement& element, std::string_view name, AXValue& out) {
  out = AXValue{};
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  return read(t, name, out);
}

// One exchange covers the whole batch, so ten names cost the same latency as one.
AXError SimAccessibility::copyAttributes(const AXElement& element, std::span<const std::string> names,
                                         std::vector<AXValue>& out) {
  out.clear();
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  out.reserve(names.size());
  for (const auto& name : names) {
    AXValue v;
    AXError e = read(t, name, v);
    // A failed name still takes its slot, as a value holding the error, so out[i] answers
    // names[i]. Asking for a title and an unknown name gives the title, then attributeUnsupported,
    // and success overall.
    out.push_back(e == AXError::success ? std::move(v) : AXValue(e));
  }
  return AXError::success;
}

AXError SimAccessibility::copyAttributeNames(const AXElement& element, std::vector<std::string>& out) {
  out.clear();
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  out = attributeNames(t);
  return AXError::success;
}

// ---- Writes -----------------------------------------------------------------------------------------------

AXError SimAccessibility::settable(const Target& t, std::string_view name, bool& out) const {
  out = false;
  // A name the target lacks is an error, while one it has but cannot change gives success with out
  // false. Callers must look at both.
  if (!hasAttribute(t, name)) return AXError::attributeUnsupported;
  switch (t.element.kind()) {
    case Kind::application:
      out = name == "AXFrontmost" || name == "AXFocusedWindow" || name == "AXMainWindow" ||
            name == "AXEnhancedUserInterface" || name == "AXHidden";
      break;
    case Kind::window: {
      // Four attributes follow the window's rules, so a simulated application can refuse each on
      // its own. Of the rest, only AXMain and AXFocused can be written.
      const WindowRules& r = t.window->rules;
      if (name == "AXPosition") out = r.positionSettable;
      else if (name == "AXSize") out = r.sizeSettable;
      else if (name == "AXMinimized") out = r.minimizedSettable;
      else if (name == "AXFullScreen") out = r.fullScreenSettable;
      else out = name == "AXMain" || name == "AXFocused";
      break;
    }
    // Buttons, Dock items, the system-wide element and elements inside a window have no settable
    // attributes.
    default: break;
  }
  return AXError::success;
}

AXError SimAccessibility::isSettable(const AXElement& element, std::string_view name, bool& out) {
  out = false;
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  return settable(t, name, out);
}

AXError SimAccessibility::write(const Target& t, std::string_view name, const AXValue& value) {
  bool canSet = false;
  if (AXError e = settable(t, name, canSet); e != AXError::success) return e;
  if (!canSet) return AXError::attributeUnsupported;
  // A window's own refusal code takes the place of its application's, and 0 means no refusal. The
  // code is returned before the value is examined, so a refused write gives it even for a value of
  // the wrong type.
  int32_t refusal = t.app ? t.app->faults.refuseWrites : 0;
  if (t.window && t.window->rules.refuseWrites) refusal = t.window->rules.refuseWrites;
  if (refusal) return platform::axErrorFromCode(refusal);

  // Null when the value is not a boolean; the branches that need a flag check it first.
  const bool* flag = value.get<bool>();
  if (t.element.kind() == Kind::window) {
    uint32_t number = t.window->number;
    if (name == "AXPosition") {
      const auto* p = value.get<Point>();
      if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return AXError::illegalArgument;
      // Success means the request was delivered, not that the window is now there: the rules may
      // clamp it, and a full-screen window stays put. Callers learn the outcome by reading the
      // position back.
      desktop_.requestWindowPosition(number, *p);
      return AXError::success;
    }
    if (name == "AXSize") {
      const auto* s = value.get<Size>();
      if (!s || !std::isfinite(s->width) || !std::isfinite(s->height)) return AXError::illegalArgument;
      desktop_.requestWindowSize(number, *s);
      return AXError::success;
    }
    if (!flag) return AXError::illegalArgument;
    if (name == "AXMinimized")
      return desktop_.requestMinimized(number, *flag) ? AXError::success : AXError::cannotComplete;
    if (name == "AXFullScreen")
      return desktop_.setFullScreen(number, *flag) ? AXError::success : AXError::cannotComplete;
    if (name == "AXMain") {
      // Writing false is accepted and changes nothing, since a window stops being main when
      // another one takes over.
      if (*flag) desktop_.setWindowMain(number);
      return AXError::success;
    }
    if (name == "AXFocused") {
      if (*flag) desktop_.setWindowFocused(number);
      return AXError::success;
    }
    return AXError::attributeUnsupported;
  }
  // The application element.
  pid_t pid = t.app->pid;
  if (name == "AXFocusedWindow" || name == "AXMainWindow") {
    const auto* e = value.get<AXElement>();
    // The value must be a window element of this same application; another application's window is
    // refused.
    if (!e || e->kind() != Kind::window || e->pid() != pid) return AXError::illegalArgument;
    const AppWindow* w = desktop_.window(static_cast<uint32_t>(e->id()));
    if (!w || w->pid != pid) return AXError::illegalArgument;
    // Both names end in the same call, which makes the window main and focused. It neither raises
    // the window nor activates the application.
    desktop_.setWindowMain(w->number);
    return AXError::success;
  }
  if (!flag) return AXError::illegalArgument;
  if (name == "AXFrontmost") {
    // Only true has an effect: an application gives up the front when another takes it, so false
    // is accepted and ignored.
    if (*flag && !desktop_.activateApplication(pid)) return AXError::cannotComplete;
    return AXError::success;
  }
  if (name == "AXEnhancedUserInterface") {
    desktop_.setEnhancedUserInterface(pid, *flag);
    return AXError::success;
  }
  if (name == "AXHidden") {
    desktop_.setApplicationHidden(pid, *flag);
    return AXError::success;
  }
  return AXError::attributeUnsupported;
}

AXError SimAccessibility::setAttribute(const AXElement& element, std::string_view name, const AXValue& value) {
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  return write(t, name, value);
}

// ---- Actions ----------------------------------------------------------------------------------------------

AXError SimAccessibility::copyActionNames(const AXElement& element, std::vector<std::string>& out) {
  out.clear();
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  switch (element.kind()) {
    case Kind::window: out = {"AXRaise"}; break;
    case Kind::button:
    case Kind::dockItem: out = {"AXPress"}; break;
    case Kind::other:
      // This condition has to agree with the one in performAction, or a listed action would be
      // refused. Elements of other roles answer success with an empty list.
      if (t.uiElement && t.uiElement->role == "AXButton") out = {"AXPress"};
      break;
    default: break;
  }
  return AXError::success;
}

AXError SimAccessibility::performAction(const AXElement& element, std::string_view action) {
  Target t;
  if (AXError e = enter(element, t); e != AXError::success) return e;
  // t.window is also set for buttons and for elements inside a window, so one refusal code covers
  // all of them. Dock items have no window and are not affected.
  if (t.window && t.window->rules.refuseActions) return platform::axErrorFromCode(t.window->rules.refuseActions);
  switch (element.kind()) {
    case Kind::window:
      if (action != "AXRaise") return AXError::actionUnsupported;
      // Changes the z-order only; a client that also wants focus has to write AXMain or AXFocused.
      desktop_.raiseWindow(t.window->number);
      return AXError::success;
    case Kind::button: {
      if (action != "AXPress") return AXError::actionUnsupported;
      // The number is copied because closeWindow destroys the record behind t.window, which must
      // not be read afterwards.
      uint32_t number = t.window->number;
      bool done = false;
      switch (t.button) {
        case kCloseButton: done = desktop_.closeWindow(number); break;
        case kMinimizeButton: done = desktop_.requestMinimized(number, true); break;
        case kZoomButton:
          // The green button: full screen where the window has it, else zoom.
          done = t.window->rules.fullScreenCapable ? desktop_.setFullScreen(number, !t.window->fullScreen)
                                                   : desktop_.zoomWindow(number);
          break;
        // Asks for the opposite of the present state. During a transition that state is still the
        // old one, so a second press repeats the pending request and succeeds without a new
        // transition.
        case kFullScreenButton: done = desktop_.setFullScreen(number, !t.window->fullScreen); break;
        default: break;
      }
      return done ? AXError::success : AXError::cannotComplete;
    }
    case Kind::dockItem: {
      if (action != "AXPress") return AXError::actionUnsupported;
      const DockItem& item = *t.dockItem;
      // A running application is brought forward and any other is launched, both found through the
      // item's bundle identifier.
      if (const Application* app = desktop_.runningApplication(item.bundleIdentifier))
        return desktop_.activateApplication(app->pid) ? AXError::success : AXError::cannotComplete;
      return desktop_.launchApplication(item.bundleIdentifier) ? AXError::success : AXError::cannotComplete;
    }
    case Kind::other:
      // The application's own buttons inside the window; a close control closes its part.
      if (!t.uiElement || t.uiElement->role != "AXButton" || action != "AXPress") return AXError::actionUnsupported;
      return desktop_.pressWindowElement(t.window->number, t.uiElement->id) ? AXError::success
                                                                              : AXError::cannotComplete;
    default: return AXError::actionUnsupported;
  }
}

// ---- Hit testing --------------------------------------------------------------------------------------------

AXElement SimAccessibility::hitTest(const Target& within, Point p, AXError& error) {
  // Stays noValue unless answer replaces it, so a point with nothing under it reports that along
  // with an empty element.
  error = AXError::noValue;
  // Asked through the system-wide element, the topmost window at the point decides. Asked through
  // an application, only that application's surfaces count, so its window is found even where
  // another application's window covers it.
  const bool onlyApp = within.element.kind() == Kind::application;
  std::optional<ServerWindow> hit;
  if (onlyApp) {
    // The list runs front to back, so the first match is the foremost. The second half of the test
    // leaves out the program's own windows and the desktop picture.
    for (auto& s : desktop_.windowServerList())
      if (s.onScreen && s.alpha > 0 && s.pid == within.app->pid && s.bounds.contains(p) &&
          (desktop_.window(s.number) || (s.pid == desktop_.dockPid() && !s.desktopElement))) {
        hit = s;
        break;
      }
  } else {
    hit = desktop_.windowAt(p);
  }
  if (!hit || hit->desktopElement) return {};

  auto answer = [&](pid_t pid, AXElement e) -> AXElement {
    // The application that was hit is charged, and its failure replaces the element: a point over
    // a hung application gives the error and an empty element.
    error = exchange(within.element, pid);
    return error == AXError::success ? e : AXElement{};
  };
  if (hit->pid == desktop_.dockPid()) {
    // The strip between and around the items belongs to the list element.
    for (const auto& item : desktop_.dockItems())
      if (item.frame.contains(p)) return answer(desktop_.dockPid(), dockItemElement(item));
    return answer(desktop_.dockPid(), dockListElement());
  }
  if (hit->pid == Desktop::kWindowServerPid) {
    // The menu bar is drawn by the window server but answered for by the frontmost application, so
    // without one there is nothing to return.
    auto front = desktop_.frontmostPid();
    const Display* d = desktop_.displayAt(p);
    if (!front || !d) return {};
    return answer(*front, AXElement(Kind::other, *front, 0, kMenuBarPartTag | d->id));
  }
  const AppWindow* w = desktop_.window(hit->number);
  if (!w) return answer(hit->pid, AXElement::application(hit->pid));  // the program's own windows
  // Title bar buttons are tested before the window's contents and not at all in full screen. Zoom
  // and full screen share a frame, and zoom comes first in the list, so it is the one returned
  // when the window has both.
  if (!w->fullScreen)
    for (WindowButton b : {kCloseButton, kMinimizeButton, kZoomButton, kFullScreenButton})
      if ((w->buttons & b) && buttonFrame(*w, b).contains(p)) return answer(w->pid, buttonElement(*w, b));
  // The deepest element under the point: from the window down, at each level the topmost child (the
  // later sibling) that holds the point.
  const UIElement* best = nullptr;
  // Level 0 is the window, so no element may use 0 as its id. Each round narrows to a child of the
  // last match: a point inside a group and a button in it gives the group, then the button. A
  // child that sticks out of its parent is not found on the part outside.
  for (uint32_t level = 0;;) {
    const UIElement* top = nullptr;
    for (const auto& e : w->elements)
      if (e.parent == level && e.frame.contains(p)) top = &e;
    if (!top) break;
    best = top;
    level = top->id;
  }
  if (best) return answer(w->pid, AXElement(Kind::other, w->pid, w->number, best->id));
  return answer(w->pid, windowElement(*w));
}

AXError SimAccessibility::elementAtPosition(const AXElement& element, float x, float y, AXElement& out) {
  out = AXElement{};
  // enter is not used here because the exchange belongs to the application under the point, which
  // is known only inside hitTest. The trust check is therefore made directly.
  if (!desktop_.accessibilityTrusted()) return AXError::apiDisabled;
  if (element.kind() != Kind::systemWide && element.kind() != Kind::application) return AXError::illegalArgument;
  if (!std::isfinite(x) || !std::isfinite(y)) return AXError::illegalArgument;
  Target t;
  if (AXError e = resolve(element, t); e != AXError::success) return e;
  AXError error = AXError::noValue;
  out = hitTest(t, Point{x, y}, error);
  return error;
}

// ---- Local calls ------------------------------------------------------------------------------------------

AXError SimAccessibility::pid(const AXElement& element, pid_t& out) {
  out = 0;
  // Reads the pid from the element itself, without a trust check or an exchange, so it also
  // answers for a process that has ended.
  if (element.isNull() || element.kind() == Kind::systemWide) return AXError::illegalArgument;
  out = element.pid();
  return AXError::success;
}

AXError SimAccessibility::setMessagingTimeout(const AXElement& element, float seconds) {
  // Written as !(seconds >= 0), the test refuses NaN along with negative values.
  if (element.isNull() || !(seconds >= 0) || !std::isfinite(seconds)) return AXError::illegalArgument;
  if (element.kind() == Kind::systemWide) {
    // On the system-wide element 0 restores the built-in default. On any other element it removes
    // that element's own timeout, so the current default applies again.
    defaultTimeout_ = seconds == 0 ? kDefaultMessagingTimeout : seconds;
  } else if (seconds == 0) {
    timeouts_.erase(element);
  } else {
    timeouts_[element] = seconds;
  }
  return AXError::success;
}

bool SimAccessibility::isProcessTrusted(bool prompt) {
  bool trusted = desktop_.accessibilityTrusted();
  // The prompt is noted only when trust is missing and the caller asked for one. The answer stays
  // false for this call.
  if (!trusted && prompt) {
    desktop_.noteAccessibilityPrompt();
    // The system lists the program in the Accessibility pane, switched off, for the user to switch on.
    desktop_.systemSettings().list(PrivacyPane::accessibility, SystemSettings::ownApplicationName);
  }
  return trusted;
}

std::optional<uint32_t> SimAccessibility::windowNumber(const AXElement& element) {
  // Like pid this makes no exchange, but the window must exist and belong to the element's
  // process. The range test comes before the cast so that a large id cannot turn into another
  // window's number.
  if (element.kind() != Kind::window || element.part() != 0 || element.id() > UINT32_MAX) return std::nullopt;
  const AppWindow* w = desktop_.window(static_cast<uint32_t>(element.id()));
  if (!w || w->pid != element.pid()) return std::nullopt;
  return w->number;
}

// ---- Observers --------------------------------------------------------------------------------------------

platform::Expected<AXObserver, AXError> SimAccessibility::createObserver(pid_t pid, platform::AXObserverCallback callback) {
  if (pid <= 0 || !callback) return platform::unexpected(AXError::illegalArgument);
  const Application* app = desktop_.application(pid);
  // A pid that was never known and one whose application has ended give different errors, so the
  // order of these two tests matters.
  if (!app) return platform::unexpected(AXError::illegalArgument);
  if (app->terminated) return platform::unexpected(AXError::invalidUIElement);
  // Lets a configured fault for this process fail the creation after the arguments have proved
  // valid.
  if (auto f = observerFaults_.find(pid); f != observerFaults_.end() && f->second.create != AXError::success)
    return platform::unexpected(f->second.create);
  auto state = std::make_shared<Observer>();
  state->pid = pid;
  state->callback = std::move(callback);
  state->owner = this;
  std::erase_if(observers_, [](const std::weak_ptr<Observer>& o) { return o.expired(); });
  // Only a weak reference is kept, so an observer lives as long as its handles do and delivery
  // ends when the last one goes. Expired entries are swept out at each creation.
  observers_.push_back(state);
  return AXObserver(state);
}

AXError SimAccessibility::addNotification(AXObserver& observer, const AXElement& element, std::string_view notification,
                                          void* refcon) {
  // The cast gives null for a state of another type, and the owner test catches one made by a
  // different SimAccessibility.
  auto* state = dynamic_cast<Observer*>(observer.state());
  if (!state || state->owner != this) return AXError::invalidUIElementObserver;
  if (!desktop_.accessibilityTrusted()) return AXError::apiDisabled;
  // An observer serves the one process it was created for.
  if (element.isNull() || element.kind() == Kind::systemWide || element.pid() != state->pid)
    return AXError::illegalArgument;
  // The same steps as enter, with the element's pid checked between the trust test and the
  // exchange, so a mismatched element costs no time.
  if (AXError e = exchange(element, element.pid()); e != AXError::success) return e;
  Target t;
  if (AXError e = resolve(element, t); e != AXError::success) return e;
  if (!contains(supportedNotifications(), notification)) return AXError::notificationUnsupported;
  if (auto f = observerFaults_.find(state->pid); f != observerFaults_.end() && f->second.add != AXError::success)
    return f->second.add;
  // The refcon is not part of the comparison: the same element and name with another refcon is
  // still a duplicate. To change it, remove the registration first.
  if (state->find(element, notification)) return AXError::notificationAlreadyRegistered;
  state->registrations.push_back({element, std::string(notification), refcon});
  return AXError::success;
}

// Nothing is asked of the application here, so a registration can be removed after its window or
// process has gone.
AXError SimAccessibility::removeNotification(AXObserver& observer, const AXElement& element,
                                             std::string_view notification) {
  auto* state = dynamic_cast<Observer*>(observer.state());
  if (!state || state->owner != this) return AXError::invalidUIElementObserver;
  auto it = std::find_if(state->registrations.begin(), state->registrations.end(), [&](const Observer::Registration& r) {
    return r.element == element && r.name == notification;
  });
  if (it == state->registrations.end()) return AXError::notificationNotRegistered;
  state->registrations.erase(it);
  return AXError::success;
}

void SimAccessibility::deliver(pid_t pid, const AXElement& element, const std::string& notification) {
  // A registration on the application element receives the notification for any of its windows;
  // one on a window receives it for that window only.
  const AXElement app = AXElement::application(pid);
  for (const auto& weak : observers_) {
    auto state = weak.lock();
    if (!state || state->pid != pid) continue;
    for (const auto& r : state->registrations) {
      if (r.name != notification || (r.element != element && r.element != app)) continue;
      // Delivered on a later turn, and only if the registration still stands then.
      std::weak_ptr<Observer> target = state;
      AXElement registered = r.element;
      void* refcon = r.refcon;
      // Deliveries are posted because onChange runs while the Desktop is still in the middle of a
      // change. A callback that calls back in then meets finished state.
      desktop_.loop().post([target, registered, element, notification, refcon] {
        auto s = target.lock();
        if (!s) return;
        const Observer::Registration* still = s->find(registered, notification);
        // The registration must still stand with the same refcon. If it was removed and added
        // again with another one before this turn, the old delivery is dropped and does not reach
        // a stale refcon.
        if (!still || still->refcon != refcon) return;
        auto callback = s->callback;  // the callback may remove its own registration
        AXObserver handle(s);
        // The callback gets the element that changed, which may be a window even when the
        // registration was on the application.
        callback(handle, element, notification, refcon);
      });
    }
  }
}

std::optional<DockItem> SimAccessibility::dockItemAtPointer() const {
  auto strip = desktop_.dockStripFrame();
  Point p = desktop_.pointer();
  // The pointer must be within the strip itself first, so an item's frame counts for nothing while
  // the strip is absent.
  if (!strip || !strip->contains(p)) return std::nullopt;
  for (auto& item : desktop_.dockItems())
    if (item.frame.contains(p)) return item;
  return std::nullopt;
}

void SimAccessibility::onChange(const DesktopChange& c) {
  // Built from the pid and number in the change and not from a window lookup, because a destroyed
  // window can no longer be found.
  auto windowEl = [&]() { return AXElement(Kind::window, c.pid, c.window); };
  switch (c.event) {
    case DesktopEvent::windowCreated: deliver(c.pid, windowEl(), "AXWindowCreated"); break;
    case DesktopEvent::windowDestroyed:
      deliver(c.pid, windowEl(), "AXUIElementDestroyed");
      // Drops the timeouts set on the window, its buttons and its inner elements, all of which
      // carry the window number as id. The kind test spares Dock items, whose ids are a separate
      // numbering and could be equal.
      std::erase_if(timeouts_, [&](const auto& entry) {
        const AXElement& e = entry.first;
        return e.pid() == c.pid && e.id() == c.window &&
               (e.kind() == Kind::window || e.kind() == Kind::button || e.kind() == Kind::other);
      });
      break;
    case DesktopEvent::windowMoved:
      // Each move goes out under two names, the window's and the general one, so a client
      // registered for both is called twice, in this order.
      deliver(c.pid, windowEl(), "AXWindowMoved");
      deliver(c.pid, windowEl(), "AXMoved");
      break;
    case DesktopEvent::windowResized:
      deliver(c.pid, windowEl(), "AXWindowResized");
      deliver(c.pid, windowEl(), "AXResized");
      break;
    case DesktopEvent::windowMinimized: deliver(c.pid, windowEl(), "AXWindowMiniaturized"); break;
    case DesktopEvent::windowDeminimized: deliver(c.pid, windowEl(), "AXWindowDeminiaturized"); break;
    case DesktopEvent::windowTitleChanged: deliver(c.pid, windowEl(), "AXTitleChanged"); break;
    case DesktopEvent::mainWindowChanged:
      // Number 0 means the application has no main window left. There is no element to name, so
      // nothing is sent; the focused window below is treated alike.
      if (c.window) deliver(c.pid, windowEl(), "AXMainWindowChanged");
      break;
    case DesktopEvent::focusedWindowChanged:
      if (c.window) deliver(c.pid, windowEl(), "AXFocusedWindowChanged");
      break;
    case DesktopEvent::applicationActivated: deliver(c.pid, AXElement::application(c.pid), "AXApplicationActivated"); break;
    case DesktopEvent::applicationDeactivated:
      deliver(c.pid, AXElement::application(c.pid), "AXApplicationDeactivated");
      break;
    case DesktopEvent::applicationHidden: deliver(c.pid, AXElement::application(c.pid), "AXApplicationHidden"); break;
    case DesktopEvent::applicationShown: deliver(c.pid, AXElement::application(c.pid), "AXApplicationShown"); break;
    case DesktopEvent::applicationTerminated:
      // Timeouts are keyed by element and would otherwise stay behind for the ended process.
      std::erase_if(timeouts_, [&](const auto& entry) { return entry.first.pid() == c.pid; });
      break;
    case DesktopEvent::pointerMoved:
    // Dock changes can move items under a pointer that stands still, so both events lead to the
    // same comparison.
    case DesktopEvent::dockChanged: {
      auto item = dockItemAtPointer();
      std::optional<uint32_t> selected = item ? std::optional<uint32_t>(item->id) : std::nullopt;
      // Sent only when the item under the pointer differs from the last: moving about on item 7
      // sends nothing, and leaving it for a gap sends one notification, after which
      // AXSelectedChildren reads empty.
      if (selected != selectedDockItem_) {
        selectedDockItem_ = selected;
        deliver(desktop_.dockPid(), dockListElement(), "AXSelectedChildrenChanged");
      }
      break;
    }
    // Changes of order, desktop and full screen have no notification of their own here. Entering
    // full screen still shows through the moves and resizes that setFrame reports.
    default: break;
  }
}

}  // namespace quillmere::sim
