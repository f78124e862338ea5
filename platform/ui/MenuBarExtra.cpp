/*
 * Keeps each live menu-bar item in a shared list and turns its content callback into menu items,
 * which are either run directly by path or shown in a tracking window. The content and label
 * callbacks run again for every query, so nothing built from them is cached here. A press toggles
 * the menu through the open and close methods, which share one window pointer. The label's picture
 * and its accessibility text each come from a temporary host around a fresh label view.
 */
#include "platform/ui/MenuBarExtra.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/appkit/MenuTracking.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {

namespace {
// Holds plain pointers and owns nothing: constructors append and the destructor erases. Being a
// function-local static, it exists before the first extra finishes constructing, so it also
// outlives extras with static storage.
std::vector<MenuBarExtra*>& registry() {
  static std::vector<MenuBarExtra*> extras;
  return extras;
}
}  // namespace

MenuBarExtra::MenuBarExtra(std::string title, std::string systemImage, std::function<std::vector<View>()> content, Style style)
    : title_(std::move(title)), systemImage_(std::move(systemImage)), content_(std::move(content)), style_(style) {
  registry().push_back(this);
}

MenuBarExtra::MenuBarExtra(std::string title, std::function<View()> label, std::function<std::vector<View>()> content,
                           Style style)
    : title_(std::move(title)), label_(std::move(label)), content_(std::move(content)), style_(style) {
  registry().push_back(this);
}

MenuBarExtra::~MenuBarExtra() {
  MenuWindow::release(std::move(menu_));
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<MenuBarExtra*>& MenuBarExtra::all() { return registry(); }

std::vector<MenuItem> MenuBarExtra::menuItems() const { return content_ ? ui::menuItems(content_()) : std::vector<MenuItem>{}; }

bool MenuBarExtra::choose(const std::string& path) const {
  // This local list owns the item found below, so the item stays valid while its action runs, even
  // if that action changes what the content would build next.
  const auto items = menuItems();
  const MenuItem* item = findMenuItem(items, path);
  if (!item || !item->enabled || item->kind != MenuItem::Kind::action || !item->perform) return false;
  item->perform();
  return true;
}

void MenuBarExtra::openMenu(Rect itemFrame, Appearance appearance, WindowBridge* bridge, bool byPress) {
  closeMenu();
  MenuWindow::Options o;
  o.openedByPress = byPress;
  o.items = menuItems();
  o.anchor = itemFrame;
  o.placement = MenuPlacement::pullDown;
  o.appearance = appearance;
  o.bridge = bridge;
  menu_ = MenuWindow::open(std::move(o));
}

void MenuBarExtra::closeMenu() {
  if (menu_) menu_->cancel();
  MenuWindow::release(std::move(menu_));
}

bool MenuBarExtra::press(Rect itemFrame) {
  if (style_ != Style::menu) return false;
  if (isMenuOpen()) {
    closeMenu();
    return true;
  }
  // The null bridge makes the window fall back to the default one. Passing true for the press
  // means its release without a drag leaves the menu open.
  openMenu(itemFrame, appearanceFor(SystemUISettings::current().colorScheme, false), nullptr, true);
  if (Platform::installed() && Platform::current().notifications) {
    Notification opened(MenuTracking::didBeginTrackingNotification);
    opened.userInfo.emplace(MenuTracking::currentEventWindowClassKey, std::string(MenuTracking::statusBarWindowClass));
    Platform::current().notifications->post(opened);
  }
  return true;
}

// The pointer can outlast the menu: choosing an item or pressing outside closes the window but
// leaves it held here until the next close or open, so both tests are needed.
bool MenuBarExtra::isMenuOpen() const { return menu_ && menu_->isOpen(); }

View MenuBarExtra::label() const {
  if (label_) return label_();
  return Image::system(systemImage_.empty() ? "square.dashed" : systemImage_);
}

namespace {
// The first element of the tree that has a label, depth first.
const AXElement* labelledElement(const AXElement& e) {
  if (!e.label.empty()) return &e;
  for (const AXElement& c : e.children)
    if (const AXElement* found = labelledElement(c)) return found;
  return nullptr;
}
}  // namespace

Bitmap MenuBarExtra::labelImage(double scale, const RGBA& foreground) const {
  ViewHost host(label());
  const Size size = host.fittingSize();
  if (size.width <= 0 || size.height <= 0) return {};
  host.setProposal(size);
  const Bitmap drawn = host.render(scale);
  if (drawn.isEmpty()) return {};
  // Template rendering: the bar's colour wherever the label covers, as much as it covers.
  Bitmap out = Bitmap::withPixels(drawn.pixelWidth(), drawn.pixelHeight(), drawn.scale());
  GraphicsContext ctx(out);
  const Rect bounds{0, 0, out.size().width, out.size().height};
  // The fill comes first because destination-in then multiplies it by the label's alpha: a
  // foreground of alpha 0.8 under label coverage of 0.5 ends at 0.4.
  ctx.fill(bounds, foreground);
  ctx.setCompositingOperation(CompositingOperation::destinationIn);
  ctx.drawImage(drawn, bounds);
  return out;
}

std::string MenuBarExtra::accessibilityLabel() const {
  if (!label_) return title_;
  ViewHost host(label());
  const AXElement tree = accessibilityTree(host);
  const AXElement* e = labelledElement(tree);
  return e ? e->label : title_;
}

std::string MenuBarExtra::accessibilityValue() const {
  if (!label_) return {};
  ViewHost host(label());
  const AXElement tree = accessibilityTree(host);
  // The value belongs to the first element with a label; an element that has a value but no label
  // is passed over.
  const AXElement* e = labelledElement(tree);
  return e ? e->value : std::string();
}

}  // namespace quillmere::platform::ui
