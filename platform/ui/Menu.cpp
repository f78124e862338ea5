/*
 * Turns a tree of declarative views into a flat list of menu items with nested submenus, and
 * presents that list as a menu. The views are first decomposed under the anchor's environment;
 * openMenu then makes a presentation that owns the items and, when a visible window shows the
 * host, a menu window as well. Choosing by path and dumping as text work on the item list alone,
 * so they need no window. Dismissal closes the window at once but removes the presentation from
 * the host later.
 */
#include "platform/ui/Menu.h"

#include <algorithm>
#include <sstream>

#include "platform/ui/MenuWindow.h"
#include "platform/ui/PlatformView.h"

#include "platform/ui/internal/FormImpl.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace env {
const EnvironmentKey<MenuPlacement> menuPlacement{"menuPlacement", MenuPlacement::pullDown};
}  // namespace env

namespace {

// Appends the items `v` stands for to `out`. The order of the tests matters: modifiers that mean
// something to a menu come before the generic modifier case, which goes straight to the content
// and drops the modifier's effect.
void decompose(const View& v, const EnvironmentValues& env, std::vector<MenuItem>& out) {
  const ViewImpl& impl = v.impl();
  if (auto* src = dynamic_cast<const detail::MenuItemSource*>(&impl)) {
    src->appendMenuItems(out, env);
    return;
  }
  if (auto* e = dynamic_cast<const Mod<EnvironmentNode>*>(&impl)) {
    // Changed on a copy, so the new values reach this content and not its siblings.
    EnvironmentValues inner = env;
    e->params.transform(inner);
    decompose(e->content, inner, out);
    return;
  }
  if (auto* s = dynamic_cast<const Mod<ShortcutNode>*>(&impl)) {
    const std::size_t before = out.size();
    decompose(s->content, env, out);
    // The shortcut goes to the last item the content added. Without the size check, content that
    // adds nothing would put it on the preceding sibling's item.
    if (out.size() > before) out.back().shortcut = s->params.shortcut;
    return;
  }
  if (auto* m = dynamic_cast<const Mod<ModifierKeyAlternateNode>*>(&impl)) {
    const std::size_t before = out.size();
    decompose(m->content, env, out);
    // Alternates need exactly one item to belong to; otherwise the alternate view is not even
    // decomposed. Of what it yields, only actions are kept.
    if (out.size() == before + 1) {
      std::vector<MenuItem> alternate;
      decompose(m->params.alternate, env, alternate);
      for (auto& a : alternate) {
        if (a.kind != MenuItem::Kind::action) continue;
        a.modifiers = m->params.modifiers;
        out.back().alternates.push_back(std::move(a));
      }
    }
    return;
  }
  if (auto* a = dynamic_cast<const Mod<AccessibilityNode>*>(&impl); a && a->params.identifier) {
    // The identifier names the one item its view stands for; a view of several items names none.
    const std::size_t before = out.size();
    decompose(a->content, env, out);
    if (out.size() == before + 1) out.back().identifier = *a->params.identifier;
    return;
  }
  if (auto* m = dynamic_cast<const ModifierImplBase*>(&impl)) {
    decompose(m->content, env, out);
    return;
  }
  if (impl.isList()) {
    ElementList elements;
    impl.appendElements(elements, 0);
    for (const auto& el : elements) decompose(el.view, env, out);
    return;
  }
  if (impl.typeName() == "Divider") {
    out.push_back(MenuItem{MenuItem::Kind::separator});
    return;
  }
  if (auto* sec = dynamic_cast<const SectionImpl*>(&impl)) {
    // A separator only between things: none at the start of the list or after another separator.
    // Item A followed by a section with header H and item B gives A, separator, H, B.
    if (!out.empty() && out.back().kind != MenuItem::Kind::separator) out.push_back(MenuItem{MenuItem::Kind::separator});
    if (sec->header) {
      MenuItem h{MenuItem::Kind::header, sec->header->impl().plainText()};
      h.enabled = false;
      out.push_back(std::move(h));
    }
    for (const auto& c : sec->content) decompose(c, env, out);
    return;
  }
  // Any other view becomes a disabled item showing its text, or nothing when it has no text.
  const std::string text = impl.plainText();
  if (!text.empty()) {
    MenuItem label{MenuItem::Kind::action, text};
    label.enabled = false;
    out.push_back(std::move(label));
  }
}

}  // namespace

namespace internal {
// Returns the outermost symbol found, or an empty string once a view that is no modifier is
// reached.
std::string labelSystemImage(const View& label) {
  const ViewImpl* impl = &label.impl();
  // Through the modifiers around the label (its style, its accessibility) to the label itself.
  while (impl) {
    if (auto* l = dynamic_cast<const Mod<LabelSymbolNode>*>(impl)) return l->params.systemImage;
    auto* m = dynamic_cast<const ModifierImplBase*>(impl);
    impl = m ? &m->content.impl() : nullptr;
  }
  return {};
}
}  // namespace internal

std::vector<MenuItem> menuItems(const std::vector<View>& items, const EnvironmentValues& env) {
  std::vector<MenuItem> out;
  for (const auto& v : items) decompose(v, env, out);
  return out;
}

// A slash selects the first submenu with the title before it, and no later submenu of that title
// is tried. The last part matches this level first, then submenus depth first, so "Edit/Paste"
// also finds Paste in a submenu of Edit. The result points into `items` and lasts only as long as
// they stay unchanged.
const MenuItem* findMenuItem(const std::vector<MenuItem>& items, const std::string& path) {
  const auto slash = path.find('/');
  if (slash != std::string::npos) {
    const std::string head = path.substr(0, slash), rest = path.substr(slash + 1);
    for (const auto& i : items)
      if (i.kind == MenuItem::Kind::submenu && i.title == head) return findMenuItem(i.items, rest);
    return nullptr;
  }
  for (const auto& i : items)
    if (i.kind != MenuItem::Kind::separator && i.title == path) return &i;
  for (const auto& i : items)
    if (i.kind == MenuItem::Kind::submenu)
      if (const MenuItem* f = findMenuItem(i.items, path)) return f;
  return nullptr;
}

// One line an item, indented two spaces a level; a checked, disabled item Wrap reads "[x] Wrap
// (disabled)".
std::string dumpMenu(const std::vector<MenuItem>& items, int indent) {
  std::ostringstream os;
  for (const auto& i : items) {
    os << std::string(indent * 2, ' ');
    switch (i.kind) {
      case MenuItem::Kind::separator: os << "---"; break;
      case MenuItem::Kind::header: os << "[" << i.title << "]"; break;
      default:
        if (i.checked) os << (*i.checked ? "[x] " : "[ ] ");
        os << i.title;
        if (!i.enabled) os << " (disabled)";
        if (i.kind == MenuItem::Kind::submenu) os << " >";
    }
    os << '\n';
    if (i.kind == MenuItem::Kind::submenu) os << dumpMenu(i.items, indent + 1);
  }
  return os.str();
}

MenuPresentation::~MenuPresentation() { MenuWindow::release(std::move(window_)); }

Size MenuPresentation::size() const { return window_ ? window_->frame().size : size_; }

bool MenuPresentation::choose(const std::string& path) {
  const MenuItem* item = findMenuItem(items, path);
  if (!item || !item->enabled || item->kind != MenuItem::Kind::action || !item->perform) return false;
  // Copied before closing, because `item` points into this presentation's own items, which may go
  // with it.
  auto perform = item->perform;
  if (window_) window_->cancel();
  dismiss();
  perform();
  return true;
}

void menuKey(Presentation&, const KeyEvent&) {}

MenuPresentation& openMenu(ViewHost& host, Node& anchor, const std::vector<View>& views, const MenuAnchor& where) {
  return openMenu(host, anchor, menuItems(views, anchor.environment()), where);
}

namespace {
// Where the menu's top-left lies in its host when no window shows it (a bare host): below the button,
// or at the point.
Point bareLocation(const std::vector<MenuItem>& items, const MenuAnchor& where, double room) {
  const Rect& r = where.rect;
  if (where.placement == MenuPlacement::context) return r.origin;
  if (!where.alignsTrailing) return {r.minX(), r.maxY()};
  const double width = menuSize(items, r.width()).width;
  // The menu's right edge meets the anchor's, kept inside the host: with room 800 and width 200, a
  // right edge at 780 gives 580, and one at 150 gives 0 instead of -50. A menu wider than the room
  // starts at 0, since clamp requires its lower bound not to exceed the upper.
  return {width <= room ? std::clamp(r.maxX() - width, 0.0, room - width) : 0, r.maxY()};
}
}  // namespace

MenuPresentation& openMenu(ViewHost& host, Node& anchor, std::vector<MenuItem> items, const MenuAnchor& where) {
  auto p = std::make_shared<MenuPresentation>();
  p->kind_ = Presentation::Kind::menu;
  p->anchorSerial_ = anchor.serial();
  p->items = std::move(items);
  // Location and size for a bare host; with a visible window, the location is replaced below and
  // size() reads the window's frame.
  p->location = bareLocation(p->items, where, host.size().width);
  p->size_ = menuSize(p->items, where.placement == MenuPlacement::context ? 0 : where.rect.width());
  MenuPresentation& ref = *p;
  // The dismiss closure holds a raw pointer, as a shared one stored in the presentation itself
  // would keep it alive for good.
  Presentation* raw = p.get();
  ViewHost* h = &host;
  p->onDismiss_ = [h, raw] {
    // Its window closes at once; the presentation goes after the pass.
    if (auto* menu = static_cast<MenuPresentation*>(raw); menu->window_) menu->window_->cancel();
    h->afterUpdate([h, raw] { h->removePresentation(raw); });
  };
  // Shown in a window of its own over the window that shows the host.
  PlatformView* hosting = host.hostingView();
  Window* window = hosting ? hosting->window() : nullptr;
  if (window && window->isVisible()) {
    const Point origin = host.originInHostingView();
    const Rect inWindow = hosting->rectInWindow();
    const Rect g = window->globalFrame();
    // The host's origin in global coordinates. A window at x 100, its view at 0 and the host 10
    // into the view give dx 110, so an anchor at 20 opens at 130.
    const double dx = g.minX() + inWindow.minX() + origin.x, dy = g.minY() + inWindow.minY() + origin.y;
    MenuWindow::Options o;
    o.items = p->items;
    o.anchor = where.rect.offsetBy(dx, dy);
    o.placement = where.placement;
    o.alignsTrailing = where.alignsTrailing;
    o.appearance = window->effectiveAppearance();
    o.bridge = window->bridge();
    // Weak, because the presentation owns the window that this callback is handed to; a close
    // after the presentation is gone does nothing.
    std::weak_ptr<Presentation> weak = p;
    o.onClose = [weak] {
      if (auto shown = weak.lock()) shown->dismiss();
    };
    p->window_ = MenuWindow::open(std::move(o));
    const Rect m = p->window_->globalFrame();
    // Read back from the opened window and returned to host coordinates, so it tells where the
    // menu really lies, even if that differs from the anchor.
    p->location = {m.minX() - dx, m.minY() - dy};
  }
  host.addPresentation(std::move(p));
  return ref;
}



}  // namespace quillmere::platform::ui
