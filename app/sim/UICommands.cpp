// quillmere-sim and the program's own windows as assistive technology reads them: the accessibility tree
// of a window with its open sheets, popovers, menus and alerts, and pressing, clicking or hovering an
// element of it by identifier or label.
//
//   ui [window "TITLE"]   the key window's tree (or the named window's), one element a line, indented two
//                         spaces a level: ROLE "LABEL" [subrole=SUBROLE] [value="V"] [id=ID] [disabled]
//                         [[ACTION]]... at X,Y,W,H
//                         in global points (y down); then each open presentation, headed sheet, popover,
//                         menu or alert; the open menu of the menu-bar item first; "no window" when
//                         there is none
//   ui press "LABEL|ID" [action "NAME"]   the default action, or the named one, of the first element of
//                         that identifier or label that has it (a row's label does not hide its pop-up)
//   ui click "LABEL|ID"   the pointer to the element's centre and a left click there
//   ui hover "LABEL|ID"   the pointer to the element's centre
//
// An element is looked for first in the open presentations (newest first), then in the key window, then
// in the program's other windows front to back; its identifier is tried before its label everywhere.
// An open menu is read from the window it shows in, at the rows it draws.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/sim/UserInput.h"
#include "app/sim/ScriptHost.h"
#include "app/sim/UIElements.h"
#include "platform/cg/Event.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/PresentationWindow.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

namespace quillmere::simhost {

namespace {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

// One element as the command prints and acts on it; frames are global.
struct Element {
  std::string role, subrole, label, value, identifier;
  bool enabled{true};
  std::vector<std::string> actions;  // "AXPress" first when there is a default action
  Rect frame;
  std::function<bool(const std::string& action)> perform;
  std::vector<Element> children;
};

// A window or one of its presentations: a header line and the elements under it.
struct Surface {
  std::string header;  // "sheet", "popover", "menu", "alert"; empty for the window itself
  std::vector<Element> elements;
};

Element fromAX(const ui::AXElement& ax, Point origin) {
  Element e;
  e.role = ax.role;
  e.subrole = ax.subrole;
  e.label = ax.label;
  e.value = ax.value;
  e.identifier = ax.identifier;
  e.enabled = ax.enabled;
  if (ax.hasDefaultAction) e.actions.push_back("AXPress");
  for (const auto& name : ax.actions) e.actions.push_back(name);
  e.frame = ax.frame.offsetBy(origin.x, origin.y);
  auto element = std::make_shared<ui::AXElement>(ax);
  element->children.clear();
  e.perform = [element](const std::string& action) { return element->perform(action); };
  for (const auto& child : ax.children) e.children.push_back(fromAX(child, origin));
  return e;
}

void collectHostingViews(ui::PlatformView& view, std::vector<ui::HostingView*>& out) {
  if (view.isHidden()) return;
  if (auto* hosting = dynamic_cast<ui::HostingView*>(&view)) out.push_back(hosting);
  for (const auto& sub : view.subviews()) collectHostingViews(*sub, out);
}

// A menu item as the accessibility tree reads it, without its frame or press.
Element menuItemElement(const ui::MenuItem& item) {
  Element e;
  e.role = item.kind == ui::MenuItem::Kind::header ? "AXStaticText" : "AXMenuItem";
  e.label = item.title;
  e.identifier = item.identifier;
  if (item.checked) e.value = *item.checked ? "1" : "0";
  e.enabled = item.enabled;
  return e;
}

void addMenuItems(const std::vector<ui::MenuItem>& items, const std::string& path, std::shared_ptr<ui::MenuPresentation> menu,
                  Point origin, int& row, std::vector<Element>& out) {
  // The rows the menu's window draws; a submenu's items (and a menu outside a window) in rows of the
  // menu's width below the menu's top.
  const ui::MenuWindow* window = path.empty() ? menu->window() : nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ui::MenuItem& item = items[i];
    if (item.kind == ui::MenuItem::Kind::separator) {
      if (window) ++row;
      continue;
    }
    Element e = menuItemElement(item);
    if (window && i < window->rows().size()) {
      const Rect g = window->globalFrame();
      e.frame = window->rows()[i].frame.offsetBy(g.minX(), g.minY());
      ++row;
    } else {
      e.frame = Rect{origin.x, origin.y + ui::kMenuRowHeight * row++, menu->size().width, ui::kMenuRowHeight};
    }
    const std::string itemPath = path.empty() ? item.title : path + "/" + item.title;
    if (item.kind == ui::MenuItem::Kind::action) {
      e.actions.push_back("AXPress");
      std::weak_ptr<ui::MenuPresentation> weak = menu;
      e.perform = [weak, itemPath](const std::string& action) {
        auto m = weak.lock();
        return m && (action.empty() || action == "AXPress") && m->choose(itemPath);
      };
    }
    if (item.kind == ui::MenuItem::Kind::submenu) addMenuItems(item.items, itemPath, menu, origin, row, e.children);
    out.push_back(std::move(e));
  }
}

Surface presentationSurface(ui::ViewHost& owner, const std::shared_ptr<ui::Presentation>& p, Point hostOrigin) {
  Surface s;
  switch (p->kind()) {
    case ui::Presentation::Kind::sheet: s.header = "sheet"; break;
    case ui::Presentation::Kind::popover: s.header = "popover"; break;
    case ui::Presentation::Kind::menu: s.header = "menu"; break;
    case ui::Presentation::Kind::alert:
    case ui::Presentation::Kind::confirmationDialog: s.header = "alert"; break;
  }
  if (ui::ViewHost* content = p->contentHost()) {
    const Rect at = ui::presentationFrame(owner, *p);
    const Point origin{hostOrigin.x + at.minX(), hostOrigin.y + at.minY()};
    s.header += " at " + formatRect(at.offsetBy(hostOrigin.x, hostOrigin.y));
    for (const auto& child : ui::accessibilityTree(*content).children) s.elements.push_back(fromAX(child, origin));
    return s;
  }
  if (auto menu = std::dynamic_pointer_cast<ui::MenuPresentation>(p)) {
    const Point origin{hostOrigin.x + menu->location.x, hostOrigin.y + menu->location.y};
    s.header += " at " + formatNumber(origin.x) + ',' + formatNumber(origin.y);
    int row = 0;
    addMenuItems(menu->items, "", menu, origin, row, s.elements);
    return s;
  }
  // Alerts and dialogs: the title, the message, then one button per action.
  s.header += ' ' + quoted(p->title());
  // One in a window of its own: what that window shows, where it shows it.
  if (ui::Window* window = p->window()) {
    const Rect g = window->globalFrame();
    s.header += " at " + formatRect(g);
    for (const auto& child : ui::accessibilityTree(*window).children) s.elements.push_back(fromAX(child, g.origin));
    return s;
  }
  std::weak_ptr<ui::Presentation> weak = p;
  if (!p->message().empty()) {
    Element text;
    text.role = "AXStaticText";
    text.label = p->message();
    text.frame = Rect{hostOrigin.x, hostOrigin.y, 0, 0};
    s.elements.push_back(std::move(text));
  }
  for (const auto& action : p->actions()) {
    Element button;
    button.role = "AXButton";
    button.label = action.title;
    button.enabled = action.enabled;
    button.actions.push_back("AXPress");
    button.frame = Rect{hostOrigin.x, hostOrigin.y, 0, 0};
    const std::string title = action.title;
    button.perform = [weak, title](const std::string& name) {
      auto alert = weak.lock();
      return alert && (name.empty() || name == "AXPress") && alert->choose(title);
    };
    s.elements.push_back(std::move(button));
  }
  return s;
}

// The menu a menu-bar item of the program has open, read as it draws it; none while none is open.
std::optional<Surface> statusMenuSurface() {
  for (const ui::MenuBarExtra* extra : ui::MenuBarExtra::all()) {
    ui::MenuWindow* menu = extra->menuWindow();
    if (!menu || !menu->isOpen()) continue;
    Surface s;
    const Rect g = menu->globalFrame();
    s.header = "menu at " + formatRect(g);
    const uint32_t number = menu->windowNumber();
    for (std::size_t i = 0; i < menu->rows().size(); ++i) {
      const ui::MenuWindow::Row& row = menu->rows()[i];
      const ui::MenuItem& item = menu->shownItem(i);
      if (item.kind == ui::MenuItem::Kind::separator) continue;
      Element e = menuItemElement(item);
      e.frame = row.frame.offsetBy(g.minX(), g.minY());
      if (item.kind == ui::MenuItem::Kind::action) {
        e.actions.push_back("AXPress");
        const std::string title = item.title;
        e.perform = [number, title](const std::string& action) {
          auto* open = dynamic_cast<ui::MenuWindow*>(ui::Window::withNumber(number));
          return open && open->isOpen() && (action.empty() || action == "AXPress") && open->choose(title);
        };
      }
      s.elements.push_back(std::move(e));
    }
    return s;
  }
  return std::nullopt;
}

// A host's open presentations, oldest first, each followed by those its own content presents.
void addPresentations(ui::ViewHost& host, Point hostOrigin, std::vector<Surface>& out) {
  for (const auto& p : host.presentations()) {
    if (!p->isPresented()) continue;
    out.push_back(presentationSurface(host, p, hostOrigin));
    if (ui::ViewHost* content = p->contentHost()) {
      const Rect at = ui::presentationFrame(host, *p);
      addPresentations(*content, Point{hostOrigin.x + at.minX(), hostOrigin.y + at.minY()}, out);
    }
  }
}

class Reader {
 public:
  explicit Reader(ScriptHost& host) : host_(host) {}

  // The window itself first, then its open presentations, oldest first.
  std::vector<Surface> surfaces(ui::Window& window) const {
    std::vector<Surface> out;
    const Point origin = UserInput::globalOrigin(window);
    Surface own;
    Element root = fromAX(ui::accessibilityTree(window), origin);
    root.label = window.title();
    own.elements.push_back(std::move(root));
    out.push_back(std::move(own));
    std::vector<ui::HostingView*> hosts;
    if (ui::PlatformView* content = window.contentView()) collectHostingViews(*content, hosts);
    for (ui::HostingView* hosting : hosts) {
      ui::ViewHost& host = hosting->host();
      host.updateIfNeeded();
      const Rect at = hosting->rectInWindow();
      const Point hostOrigin{origin.x + at.minX(), origin.y + at.minY()};
      addPresentations(host, hostOrigin, out);
    }
    return out;
  }

  // The program's visible windows, the key window first, then front to back. A presentation's window
  // (a popover, a sheet, an alert of a view) is read with the window that presents it.
  std::vector<ui::Window*> windows() const {
    std::vector<ui::Window*> out;
    ui::Window* key = presenterOf(ui::Window::keyWindow());
    if (key && key->isVisible()) out.push_back(key);
    for (const auto& server : host_.desktop().windowServerList()) {
      if (server.pid != host_.desktop().ownPid()) continue;
      ui::Window* w = ui::Window::withNumber(server.number);
      if (w && w != key && w->isVisible() && !dynamic_cast<ui::PresentationWindow*>(w)) out.push_back(w);
    }
    return out;
  }

  // The window that shows a presentation's window among its presentations: the one presenting it.
  static ui::Window* presenterOf(ui::Window* window) {
    while (auto* presented = dynamic_cast<ui::PresentationWindow*>(window)) window = presented->presenter();
    return window;
  }

  // The search order: an open status menu, every presentation (newest first, the key window's first),
  // then each window's tree.
  std::vector<Surface> searchOrder() const {
    std::vector<Surface> presented, trees;
    if (auto menu = statusMenuSurface()) presented.push_back(std::move(*menu));
    for (ui::Window* w : windows()) {
      auto all = surfaces(*w);
      trees.push_back(std::move(all.front()));
      for (auto it = all.rbegin(); it + 1 != all.rend(); ++it) presented.push_back(std::move(*it));
    }
    for (auto& t : trees) presented.push_back(std::move(t));
    return presented;
  }

 private:
  ScriptHost& host_;
};

// The element and its ancestors, innermost first; empty when none matches.
std::vector<const Element*> findIn(const std::vector<Element>& elements, const std::string& text, bool byIdentifier) {
  for (const auto& e : elements) {
    if (!text.empty() && (byIdentifier ? e.identifier : e.label) == text) return {&e};
    auto chain = findIn(e.children, text, byIdentifier);
    if (!chain.empty()) {
      chain.push_back(&e);
      return chain;
    }
  }
  return {};
}

// Every element of that identifier or label, each with its ancestors, in the order findIn meets them.
void findAllIn(const std::vector<Element>& elements, const std::string& text, bool byIdentifier,
               std::vector<const Element*>& ancestors, std::vector<std::vector<const Element*>>& chains) {
  for (const auto& e : elements) {
    if (!text.empty() && (byIdentifier ? e.identifier : e.label) == text) {
      std::vector<const Element*> chain{&e};
      chain.insert(chain.end(), ancestors.rbegin(), ancestors.rend());
      chains.push_back(std::move(chain));
    }
    ancestors.push_back(&e);
    findAllIn(e.children, text, byIdentifier, ancestors, chains);
    ancestors.pop_back();
  }
}

void print(std::ostream& out, const Element& e, int depth) {
  out << std::string(depth * 2, ' ') << e.role << ' ' << quoted(e.label);
  if (!e.subrole.empty()) out << " subrole=" << e.subrole;
  if (!e.value.empty()) out << " value=" << quoted(e.value);
  if (!e.identifier.empty()) out << " id=" << e.identifier;
  if (!e.enabled) out << " disabled";
  for (const auto& a : e.actions) out << " [" << a << ']';
  out << " at " << formatRect(e.frame) << '\n';
  for (const auto& c : e.children) print(out, c, depth + 1);
}

ui::Window* windowTitled(const Reader& reader, ScriptHost& host, const std::string& title) {
  ui::Window* found = nullptr;
  for (ui::Window* w : reader.windows()) {
    if (w->title() != title) continue;
    if (found) throw ScriptError("more than one of the program's windows is titled " + quoted(title));
    found = w;
  }
  (void)host;
  if (!found) throw ScriptError("no window of the program titled " + quoted(title));
  return found;
}

const Element* firstScrollArea(const std::vector<Element>& elements) {
  for (const auto& e : elements) {
    if (e.role == "AXScrollArea") return &e;
    if (const Element* inner = firstScrollArea(e.children)) return inner;
  }
  return nullptr;
}

}  // namespace

std::optional<UIElementPlace> findUIElement(ScriptHost& host, const std::string& identifier) {
  host.loop().runUntilIdle();
  for (const auto& s : Reader(host).searchOrder()) {
    const auto chain = findIn(s.elements, identifier, true);
    if (chain.empty()) continue;
    UIElementPlace place;
    place.frame = chain.front()->frame;
    for (std::size_t i = 1; i < chain.size(); ++i) {
      if (chain[i]->role != "AXScrollArea") continue;
      place.scrollArea = chain[i]->frame;
      break;
    }
    if (const Element* inner = firstScrollArea(chain.front()->children)) place.innerScrollArea = inner->frame;
    return place;
  }
  return std::nullopt;
}

void addUICommands(ScriptHost& host) {
  ScriptHost* h = &host;  // the host outlives its command table
  // The element named by the argument, with the surfaces that keep its callbacks alive.
  struct Found {
    std::vector<Surface> surfaces;
    const Element* element{nullptr};
    // The nearest of the element and its ancestors with a default action: pressing a row's text presses
    // the row, as a click on it would.
    const Element* pressable{nullptr};
  };
  auto pressableOf = [](const std::vector<const Element*>& chain) -> const Element* {
    for (const Element* e : chain)
      if (!e->actions.empty() && e->actions.front() == "AXPress") return e;
    return nullptr;
  };
  auto find = [h, pressableOf](const Word& word) {
    h->loop().runUntilIdle();
    Found f;
    f.surfaces = Reader(*h).searchOrder();
    for (bool byIdentifier : {true, false}) {
      for (const auto& s : f.surfaces) {
        const auto chain = findIn(s.elements, word.text, byIdentifier);
        if (chain.empty()) continue;
        f.element = chain.front();
        f.pressable = pressableOf(chain);
        return f;
      }
    }
    throw ScriptError("no element " + quoted(word.text) + " in the program's windows");
  };
  // For a press: the first element of that identifier or label (identifiers first) that has the action,
  // the default one through itself or an ancestor, so that a row's label does not hide its pop-up of the
  // same name. None has it: the first, as find gives it.
  auto findWithAction = [h, find, pressableOf](const Word& word, const std::string& action) {
    h->loop().runUntilIdle();
    Found f;
    f.surfaces = Reader(*h).searchOrder();
    for (bool byIdentifier : {true, false}) {
      for (const auto& s : f.surfaces) {
        std::vector<const Element*> ancestors;
        std::vector<std::vector<const Element*>> chains;
        findAllIn(s.elements, word.text, byIdentifier, ancestors, chains);
        for (const auto& chain : chains) {
          const Element* pressable = pressableOf(chain);
          const auto& actions = chain.front()->actions;
          const bool has = action == "AXPress" ? pressable != nullptr
                                               : std::find(actions.begin(), actions.end(), action) != actions.end();
          if (!has) continue;
          f.element = chain.front();
          f.pressable = pressable;
          return f;
        }
      }
    }
    return find(word);
  };
  auto centre = [](const Element& e) { return Point{e.frame.midX(), e.frame.midY()}; };

  host.addCommand("ui", "ui [window \"TITLE\"]  (the accessibility tree of the key window, or of the named one, with its open sheets, popovers and menus)",
                  [h](const Args& a) {
                    if (!a.empty() && (a.size() != 2 || a[0].text != "window" || a[0].quoted))
                      throw ScriptError("expected nothing or window \"TITLE\"");
                    h->loop().runUntilIdle();
                    Reader reader(*h);
                    ui::Window* window = a.empty() ? Reader::presenterOf(ui::Window::keyWindow()) : windowTitled(reader, *h, a[1].text);
                    // The menu of the menu-bar item is in front of every window while it is open.
                    const std::optional<Surface> menu = a.empty() ? statusMenuSurface() : std::nullopt;
                    if (menu) {
                      h->out() << menu->header << '\n';
                      for (const auto& e : menu->elements) print(h->out(), e, 1);
                    }
                    if (!window || !window->isVisible()) {
                      if (!menu) h->out() << "no window\n";
                      return;
                    }
                    for (const auto& s : reader.surfaces(*window)) {
                      const int depth = s.header.empty() ? 0 : 1;
                      if (!s.header.empty()) h->out() << s.header << '\n';
                      for (const auto& e : s.elements) print(h->out(), e, depth);
                    }
                  });
  host.addCommand("ui press", "ui press \"LABEL|ID\" [action \"NAME\"]  (the default action, or the named one, of the first element of that identifier or label that has it)",
                  [h, findWithAction](const Args& a) {
                    if (a.size() != 1 && (a.size() != 3 || a[1].text != "action"))
                      throw ScriptError("expected \"LABEL|ID\" [action \"NAME\"]");
                    const std::string action = a.size() == 3 ? a[2].text : "AXPress";
                    Found f = findWithAction(a[0], action);
                    const Element& e = action == "AXPress" && f.pressable ? *f.pressable : *f.element;
                    if (!e.enabled) throw ScriptError("the element " + quoted(a[0].text) + " is disabled");
                    if (!e.perform || !e.perform(action))
                      throw ScriptError("the element " + quoted(a[0].text) + " has no action " + quoted(action));
                    h->loop().runUntilIdle();
                  });
  host.addCommand("ui click", "ui click \"LABEL|ID\"  (the pointer to the element's centre, and a left click there)",
                  [h, find, centre](const Args& a) {
                    if (a.size() != 1) throw ScriptError("expected \"LABEL|ID\"");
                    Found f = find(a[0]);
                    const Element& e = *f.element;
                    const bool passed = h->input().click(centre(e));
                    h->out() << "click left" << (passed ? ": passed on" : ": taken") << '\n';
                  });
  host.addCommand("ui hover", "ui hover \"LABEL|ID\"  (the pointer to the element's centre)", [h, find, centre](const Args& a) {
    if (a.size() != 1) throw ScriptError("expected \"LABEL|ID\"");
    Found f = find(a[0]);
    h->input().movePointer(centre(*f.element));
  });
}

}  // namespace quillmere::simhost
