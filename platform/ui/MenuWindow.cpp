#include "platform/ui/MenuWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/cg/EventSystem.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/Path.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Views.h"

namespace quillmere::platform::ui {

namespace {

// The menu's metrics, in points.
constexpr double kPadding = 5;          // above the first row and below the last
constexpr double kSeparatorHeight = 11;
constexpr double kHeaderHeight = 20;
constexpr double kStateColumn = 22;     // the checkmark's column: titles start after it
constexpr double kImageColumn = 22;     // a symbol and its gap, when any item has one
constexpr double kRightInset = 14;
constexpr double kShortcutGap = 28;     // at least between a title and its key equivalent
constexpr double kCornerRadius = 6;
constexpr double kHighlightInset = 5;
constexpr double kMinimumWidth = 80;
constexpr double kScrollArrowHeight = 18;
// A menu cut by its screen keeps at least this much room; with less on its side it takes the screen's.
constexpr double kMinimumCutHeight = 6 * kMenuRowHeight;
// Resting on a scroll arrow scrolls this far every tick.
constexpr double kAutoScrollStep = 8;
constexpr Duration kAutoScrollInterval = seconds(0.04);
// Typed letters add to one prefix while each comes within this of the last.
constexpr Duration kTypeSelectPause = seconds(1);
const Font& titleFont() {
  static const Font f = Font::system(13);
  return f;
}
const Font& headerFont() {
  static const Font f = Font::system(11, FontWeight::semibold);
  return f;
}

MenuWindow*& trackingSlot() {
  static MenuWindow* menu = nullptr;
  return menu;
}

// Text a key types: a printable character, not a control or a function key's private-use character.
bool isTypedText(const std::string& t) {
  if (t.empty()) return false;
  const auto b0 = static_cast<unsigned char>(t[0]);
  if (b0 < 0x20 || b0 == 0x7f) return false;
  // U+E000-U+F8FF: EE xx xx, and EF 80-A3 xx.
  if (b0 == 0xEE) return false;
  if (b0 == 0xEF && t.size() > 1 && static_cast<unsigned char>(t[1]) < 0xA4) return false;
  return true;
}

bool isChoosableItem(const MenuItem& i) {
  return i.enabled && (i.kind == MenuItem::Kind::action || i.kind == MenuItem::Kind::submenu);
}

// "⌃⌥⇧⌘" for the held modifiers, then the key as a menu shows it.
std::string shortcutText(const KeyboardShortcut& s) {
  std::string out;
  if (s.modifiers & modifiers::control) out += "\u2303";
  if (s.modifiers & modifiers::option) out += "\u2325";
  if (s.modifiers & modifiers::shift) out += "\u21e7";
  if (s.modifiers & modifiers::command) out += "\u2318";
  const std::string& c = s.key.character;
  if (s.key == KeyEquivalent::returnKey()) out += "\u21a9";
  else if (s.key == KeyEquivalent::escape()) out += "\u238b";
  else if (s.key == KeyEquivalent::tab()) out += "\u21e5";
  else if (s.key == KeyEquivalent::space()) out += "Space";
  else if (s.key == KeyEquivalent::deleteKey()) out += "\u232b";
  else if (s.key == KeyEquivalent::upArrow()) out += "\u2191";
  else if (s.key == KeyEquivalent::downArrow()) out += "\u2193";
  else if (s.key == KeyEquivalent::leftArrow()) out += "\u2190";
  else if (s.key == KeyEquivalent::rightArrow()) out += "\u2192";
  else {
    for (char ch : c) out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return out;
}

struct MenuLayout {
  std::vector<MenuWindow::Row> rows;
  double titleX{kStateColumn};
  Size size;
};

double rowHeight(const MenuItem& i) {
  switch (i.kind) {
    case MenuItem::Kind::separator: return kSeparatorHeight;
    case MenuItem::Kind::header: return kHeaderHeight;
    default: return kMenuRowHeight;
  }
}

MenuLayout layoutMenu(const std::vector<MenuItem>& items, double minWidth) {
  MenuLayout l;
  bool images = false;
  for (const auto& i : items) {
    images = images || !i.systemImage.empty();
    for (const auto& a : i.alternates) images = images || !a.systemImage.empty();
  }
  l.titleX = kStateColumn + (images ? kImageColumn : 0);
  TextEngine& engine = pangoTextEngine();
  double width = 0;
  // A row is as wide as its widest face: the item or one of its alternates.
  auto faceWidth = [&](const MenuItem& i) {
    if (i.kind == MenuItem::Kind::separator) return 0.0;
    const Font& font = i.kind == MenuItem::Kind::header ? headerFont() : titleFont();
    const double x0 = i.kind == MenuItem::Kind::header ? kStateColumn - 8 : l.titleX;
    double w = x0 + engine.width(i.title, font) + kRightInset;
    if (i.shortcut) w += kShortcutGap + engine.width(shortcutText(*i.shortcut), titleFont());
    if (i.kind == MenuItem::Kind::submenu) w += kShortcutGap;
    return w;
  };
  double y = kPadding;
  for (std::size_t n = 0; n < items.size(); ++n) {
    const MenuItem& i = items[n];
    width = std::max(width, faceWidth(i));
    for (const auto& a : i.alternates) width = std::max(width, faceWidth(a));
    const double h = rowHeight(i);
    l.rows.push_back({Rect{0, y, 0, h}, n});
    y += h;
  }
  const double w = std::ceil(std::max({width, minWidth, kMinimumWidth}));
  for (auto& r : l.rows) r.frame = Rect{0, r.frame.minY(), w, r.frame.height()};
  l.size = Size{w, y + kPadding};
  return l;
}

// The visible frames of the installed platform's screens, global (y down).
std::vector<Rect> visibleScreens(double primaryHeight) {
  std::vector<Rect> out;
  if (!Platform::installed() || !Platform::current().screens) return out;
  for (const Screen& s : Platform::current().screens->screens()) {
    const Rect v = s.visibleFrame;
    out.push_back(Rect{v.minX(), primaryHeight - v.maxY(), v.width(), v.height()});
  }
  return out;
}

// A pop-up's row over its button: the selected item, else the first that can be chosen.
std::optional<std::size_t> popUpRow(const std::vector<MenuItem>& items, const MenuLayout& l) {
  for (std::size_t r = 0; r < l.rows.size(); ++r)
    if (items[l.rows[r].item].checked.value_or(false)) return r;
  for (std::size_t r = 0; r < l.rows.size(); ++r)
    if (isChoosableItem(items[l.rows[r].item])) return r;
  return std::nullopt;
}

// The visible frame of the screen a menu for this anchor opens on; none without screens.
std::optional<Rect> anchorScreen(const Rect& a, double primaryHeight) {
  const auto screens = visibleScreens(primaryHeight);
  const Point probe{a.midX(), a.midY()};
  const Rect* screen = nullptr;
  for (const Rect& s : screens)
    if (s.contains(probe) || (!screen && s.contains(a.origin))) screen = &s;
  if (!screen && !screens.empty()) {
    // The anchor lies in no visible frame (the menu bar): the screen it is over.
    double best = 1e18;
    for (const Rect& s : screens) {
      const double dx = std::max({0.0, s.minX() - probe.x, probe.x - s.maxX()});
      const double dy = std::max({0.0, s.minY() - probe.y, probe.y - s.maxY()});
      if (dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        screen = &s;
      }
    }
  }
  if (!screen) return std::nullopt;
  return *screen;
}

struct Placement {
  Rect frame;         // global, y down
  double offset{0};   // how far its rows start scrolled
};

// Where a menu of the laid-out size goes for its anchor, kept on the anchor's screen: cut at the screen's
// edge, to scroll, when it is taller than the screen's visible frame.
Placement place(const MenuWindow::Options& o, const MenuLayout& l, const std::optional<Rect>& screen) {
  const Rect a = o.anchor;
  const Size s = l.size;
  Point at{a.minX(), a.maxY()};
  switch (o.placement) {
    case MenuPlacement::popUp: {
      // The row lies over the button, its title where the button shows it.
      const std::optional<std::size_t> over = popUpRow(o.items, l);
      const double rowMid = over ? l.rows[*over].frame.midY() : kPadding + kMenuRowHeight / 2;
      at = {a.minX() + 8 - l.titleX, a.midY() - rowMid};
      break;
    }
    case MenuPlacement::pullDown:
      at = {o.alignsTrailing ? a.maxX() - s.width : a.minX(), a.maxY()};
      break;
    case MenuPlacement::context: at = {a.minX(), a.minY()}; break;
  }
  if (!screen) return {Rect{at, s}};
  const Rect& v = *screen;
  if (o.placement == MenuPlacement::context && at.x + s.width > v.maxX()) at.x = a.minX() - s.width;
  at.x = std::round(std::max(v.minX(), std::min(at.x, v.maxX() - s.width)));
  if (s.height <= v.height()) {
    if (o.placement != MenuPlacement::popUp && at.y + s.height > v.maxY() && a.minY() - s.height >= v.minY())
      at.y = a.minY() - s.height;  // no room below: it opens upwards
    at.y = std::max(v.minY(), std::min(at.y, v.maxY() - s.height));
    return {Rect{at.x, std::round(at.y), s.width, s.height}};
  }
  // Taller than the screen: the menu keeps its place and is cut at the screen's edges.
  double top = v.minY(), bottom = v.maxY();
  if (o.placement == MenuPlacement::popUp) {
    top = std::max(v.minY(), at.y);
    bottom = std::min(v.maxY(), at.y + s.height);
  } else {
    const double below = v.maxY() - std::max(at.y, v.minY());
    const double above = std::min(a.minY(), v.maxY()) - v.minY();
    if (below >= kMinimumCutHeight || below >= above) top = std::max(at.y, v.minY());
    else bottom = std::min(a.minY(), v.maxY());
  }
  if (bottom - top < kMinimumCutHeight) top = v.minY(), bottom = v.maxY();
  top = std::round(top);
  bottom = std::floor(bottom);
  const double offset = std::clamp(top - at.y, 0.0, s.height - (bottom - top));
  return {Rect{at.x, top, s.width, bottom - top}, offset};
}

// The content view: draws what its window holds.
class MenuContentView final : public PlatformView {
 public:
  explicit MenuContentView(MenuWindow& menu) : menu_(menu) {}
  bool isFlipped() const override { return true; }
  void draw(GraphicsContext& ctx, const Rect&) override { menu_.drawMenu(ctx); }
  std::string accessibilityRole() const override { return "AXMenu"; }

 private:
  MenuWindow& menu_;
};

}  // namespace

Size menuSize(const std::vector<MenuItem>& items, double minWidth) { return layoutMenu(items, minWidth).size; }

// ---- Opening and closing -------------------------------------------------------------------------------

std::shared_ptr<MenuWindow> MenuWindow::open(Options options) {
  if (MenuWindow* open = tracking()) open->cancel();
  const bool openedByPress = options.openedByPress;
  WindowBridge* bridge = options.bridge ? options.bridge : Window::defaultBridge();
  options.bridge = bridge;
  const double primaryHeight = bridge ? bridge->primaryHeight() : 0;
  const double minWidth = options.placement == MenuPlacement::context ? 0 : options.anchor.width();
  MenuLayout l = layoutMenu(options.items, minWidth);
  const std::optional<Rect> screen = anchorScreen(options.anchor, primaryHeight);
  if (screen && l.size.width > screen->width()) {
    // No wider than the screen: long titles give way.
    l.size.width = std::floor(screen->width());
    for (auto& r : l.rows) r.frame.size.width = l.size.width;
  }
  const Placement placed = place(options, l, screen);
  const Rect g = placed.frame;
  const Rect appKit{g.minX(), primaryHeight - g.maxY(), g.width(), g.height()};
  // A pop-up opens with the item over its button highlighted, under the pointer that opened it.
  const std::optional<std::size_t> lit = options.placement == MenuPlacement::popUp ? popUpRow(options.items, l) : std::nullopt;
  std::shared_ptr<MenuWindow> menu(new MenuWindow(std::move(options), appKit, std::move(l.rows), l.titleX, l.size.height));
  menu->setScrollOffset(placed.offset);
  if (lit && menu->isChoosable(*lit)) menu->highlighted_ = lit;
  menu->orderFrontRegardless();
  trackingSlot() = menu.get();
  // The open menu holds the keyboard, whichever window has it, before the monitors added until now.
  TransientSurface::Handlers keys;
  MenuWindow* raw = menu.get();
  keys.key = [raw](const KeyEvent& e) { return raw->trackKey(e); };
  keys.cancel = [raw] { raw->cancel(); };
  keys.isOpen = [raw] { return raw->open_; };
  menu->keys_ = std::make_unique<TransientSurface>(TransientSurface::Kind::menu, std::move(keys));
  // Opened by a press still down (a pop-up button's mouse-down): its drag and release come here.
  if (openedByPress || Window::handlingMouseDown()) menu->openingPress_ = true;
  return menu;
}

MenuWindow::MenuWindow(Options options, Rect appKitFrame, std::vector<Row> rows, double titleX, double contentHeight)
    : Window(appKitFrame, kBorderless, true, options.bridge),
      items_(std::move(options.items)),
      rows_(std::move(rows)),
      titleX_(titleX),
      appearance_(options.appearance),
      onClose_(std::move(options.onClose)),
      contentHeight_(contentHeight) {
  setLevel(kPopUpMenuWindowLevel);
  setOpaque(false);
  setBackgroundColor(Color::clear());
  setHasShadow(true);
  setAppearance(appearance_);
  setContentView(std::make_unique<MenuContentView>(*this));
}

MenuWindow::~MenuWindow() {
  if (trackingSlot() == this) trackingSlot() = nullptr;
}

MenuWindow* MenuWindow::tracking() { return trackingSlot(); }

void MenuWindow::release(std::shared_ptr<MenuWindow> menu) {
  if (!menu) return;
  if (menu->open_) menu->end();
  EventDelivery::releaseShared(std::move(menu));
}

void MenuWindow::end() {
  if (!open_) return;
  open_ = false;
  keys_.reset();
  autoScroll_.cancel();
  autoScrolling_ = 0;
  if (trackingSlot() == this) trackingSlot() = nullptr;
  highlighted_.reset();
  orderOut();
}

void MenuWindow::cancel() {
  if (!open_) return;
  EventDelivery delivery(this);
  end();
  if (auto done = std::exchange(onClose_, nullptr)) done();
}

void MenuWindow::chooseRow(std::size_t row) {
  // The item runs after the menu closed, as a menu sends its action once it is gone.
  const MenuItem item = shownItem(row);
  cancel();
  if (item.kind == MenuItem::Kind::action && item.perform) item.perform();
}

bool MenuWindow::choose(const std::string& path) {
  EventDelivery delivery(this);
  const MenuItem* item = findMenuItem(items_, path);
  if (!item) {
    for (const auto& i : items_)
      for (const auto& a : i.alternates)
        if (a.title == path || (!a.identifier.empty() && a.identifier == path)) item = &a;
  }
  if (!item || !item->enabled || item->kind != MenuItem::Kind::action || !item->perform) return false;
  const auto perform = item->perform;
  cancel();
  perform();
  return true;
}

// ---- Geometry -----------------------------------------------------------------------------------------

uint64_t MenuWindow::heldModifiers() const {
  uint64_t held = eventModifiers_;
  if (Platform::installed() && Platform::current().events) held |= Platform::current().events->modifierFlags();
  return held & (modifiers::shift | modifiers::control | modifiers::option | modifiers::command);
}

const MenuItem& MenuWindow::shownItem(std::size_t row) const {
  const MenuItem& item = items_[rows_[row].item];
  const uint64_t held = heldModifiers();
  for (const auto& a : item.alternates)
    if (a.modifiers != 0 && (held & a.modifiers) == a.modifiers) return a;
  return item;
}

bool MenuWindow::isChoosable(std::size_t row) const { return row < rows_.size() && isChoosableItem(shownItem(row)); }

std::optional<std::size_t> MenuWindow::choosableRowAt(Point p) const {
  if (p.x < 0 || p.x >= frame().width()) return std::nullopt;
  const Rect band = rowViewport();
  if (p.y < band.minY() || p.y >= band.maxY()) return std::nullopt;
  for (std::size_t r = 0; r < rows_.size(); ++r)
    if (p.y >= rows_[r].frame.minY() && p.y < rows_[r].frame.maxY()) return isChoosable(r) ? std::optional<std::size_t>(r) : std::nullopt;
  return std::nullopt;
}

std::optional<Rect> MenuWindow::globalFrameOfItem(const std::string& name) const {
  const Rect g = globalFrame();
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const MenuItem& item = items_[rows_[r].item];
    bool match = item.kind != MenuItem::Kind::separator && (item.title == name || (!item.identifier.empty() && item.identifier == name));
    for (const auto& a : item.alternates) match = match || a.title == name || (!a.identifier.empty() && a.identifier == name);
    if (match) return rows_[r].frame.offsetBy(g.minX(), g.minY());
  }
  return std::nullopt;
}

void MenuWindow::setHighlight(std::optional<std::size_t> row) {
  if (row == highlighted_) return;
  highlighted_ = row;
  if (PlatformView* v = contentView()) v->setNeedsDisplay();
}

void MenuWindow::moveHighlight(int step) {
  const long n = static_cast<long>(rows_.size());
  if (n == 0) return;
  long r = highlighted_ ? static_cast<long>(*highlighted_) + step : (step > 0 ? 0 : n - 1);
  for (; r >= 0 && r < n; r += step)
    if (isChoosable(static_cast<std::size_t>(r))) {
      setHighlight(static_cast<std::size_t>(r));
      scrollRowIntoView(static_cast<std::size_t>(r));
      return;
    }
}

// ---- Scrolling ---------------------------------------------------------------------------------------

double MenuWindow::maximumScrollOffset() const { return std::max(0.0, contentHeight_ - frame().height()); }

std::optional<Rect> MenuWindow::scrollArrowFrame(bool towardsTop) const {
  const double w = frame().width(), h = frame().height();
  if (towardsTop) {
    if (scrollOffset_ <= 0) return std::nullopt;
    return Rect{0, 0, w, kScrollArrowHeight};
  }
  if (scrollOffset_ >= maximumScrollOffset()) return std::nullopt;
  return Rect{0, h - kScrollArrowHeight, w, kScrollArrowHeight};
}

Rect MenuWindow::rowViewport() const {
  const double w = frame().width(), h = frame().height();
  const double top = scrollArrowFrame(true) ? kScrollArrowHeight : 0;
  const double bottom = scrollArrowFrame(false) ? h - kScrollArrowHeight : h;
  return Rect{0, top, w, bottom - top};
}

void MenuWindow::setScrollOffset(double offset) {
  offset = std::clamp(offset, 0.0, maximumScrollOffset());
  if (offset == scrollOffset_) return;
  const double by = offset - scrollOffset_;
  scrollOffset_ = offset;
  for (auto& r : rows_) r.frame.origin.y -= by;
  if (PlatformView* v = contentView()) v->setNeedsDisplay();
}

void MenuWindow::scrollRowIntoView(std::size_t row) {
  if (row >= rows_.size() || maximumScrollOffset() <= 0) return;
  const Rect f = rows_[row].frame;
  const Rect band = rowViewport();
  // The arrows an end shows once scrolled there are counted: the row clears them.
  if (f.minY() < band.minY()) setScrollOffset(scrollOffset_ + f.minY() - kScrollArrowHeight);
  else if (f.maxY() > band.maxY()) setScrollOffset(scrollOffset_ + f.maxY() - (frame().height() - kScrollArrowHeight));
}

void MenuWindow::pointerAt(std::optional<Point> local) {
  pointer_ = local;
  int towards = 0;
  if (local) {
    if (const auto up = scrollArrowFrame(true); up && up->contains(*local)) towards = -1;
    else if (const auto down = scrollArrowFrame(false); down && down->contains(*local)) towards = 1;
  }
  setHighlight(local ? choosableRowAt(*local) : std::nullopt);
  if (towards == autoScrolling_) return;
  autoScrolling_ = towards;
  autoScroll_.cancel();
  MainLoop* loop = Platform::installed() ? Platform::current().mainLoop : nullptr;
  if (towards != 0 && loop) autoScroll_ = loop->every(kAutoScrollInterval, [this] { autoScroll(); });
}

void MenuWindow::autoScroll() {
  if (!open_ || autoScrolling_ == 0) return;
  setScrollOffset(scrollOffset_ + autoScrolling_ * kAutoScrollStep);
  // At the end its arrow goes, and the pointer rests on a row.
  pointerAt(pointer_);
}

bool MenuWindow::trackScroll(const ScrollEvent& e, Point global) {
  if (!open_) return false;
  const Rect g = globalFrame();
  const Point local{global.x - g.minX(), global.y - g.minY()};
  if (!Rect{0, 0, g.width(), g.height()}.contains(local)) return true;
  setScrollOffset(scrollOffset_ - e.deltaY);
  pointerAt(local);
  return true;
}

void MenuWindow::typeSelect(const std::string& typed) {
  MainLoop* loop = Platform::installed() ? Platform::current().mainLoop : nullptr;
  const Duration now = loop ? loop->clock().uptime() : Duration{0};
  if (now - typedAt_ > kTypeSelectPause) typed_.clear();
  typedAt_ = now;
  auto lowered = [](const std::string& t) {
    std::string out = t;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  typed_ += lowered(typed);
  // The first item that begins with the prefix; one whose whole title it is wins.
  std::optional<std::size_t> found;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (!isChoosable(r)) continue;
    const std::string title = lowered(shownItem(r).title);
    if (title.compare(0, typed_.size(), typed_) != 0) continue;
    if (title.size() == typed_.size()) {
      found = r;
      break;
    }
    if (!found) found = r;
  }
  // The same letter again, where nothing begins with it twice: the next item that begins with it.
  const std::string letter = lowered(typed);
  bool repeated = typed_.size() > letter.size() && typed_.size() % letter.size() == 0;
  for (std::size_t at = 0; repeated && at < typed_.size(); at += letter.size()) repeated = typed_.compare(at, letter.size(), letter) == 0;
  if (!found && repeated) {
    const std::size_t n = rows_.size();
    const std::size_t start = highlighted_ ? *highlighted_ + 1 : 0;
    for (std::size_t k = 0; k < n && !found; ++k) {
      const std::size_t r = (start + k) % n;
      if (isChoosable(r) && lowered(shownItem(r).title).compare(0, letter.size(), letter) == 0) found = r;
    }
  }
  if (!found) return;
  setHighlight(*found);
  scrollRowIntoView(*found);
}

// ---- Tracking ----------------------------------------------------------------------------------------

bool MenuWindow::trackMouse(const MouseEvent& e, Point global) {
  if (!open_) return false;
  EventDelivery delivery(this);
  eventModifiers_ = e.modifierFlags;
  const Rect g = globalFrame();
  const Point local{global.x - g.minX(), global.y - g.minY()};
  const bool inside = Rect{0, 0, g.width(), g.height()}.contains(local);
  switch (e.type) {
    case MouseEvent::Type::moved:
    case MouseEvent::Type::entered:
    case MouseEvent::Type::exited:
      pointerAt(e.type == MouseEvent::Type::exited || !inside ? std::nullopt : std::optional<Point>(local));
      return true;
    case MouseEvent::Type::dragged:
      pressMoved_ = true;
      pointerAt(inside ? std::optional<Point>(local) : std::nullopt);
      return true;
    case MouseEvent::Type::down:
      // A press outside closes the menu, and nothing else sees it.
      if (!inside) {
        cancel();
        return true;
      }
      buttonDown_ = true;
      openingPress_ = false;
      pressMoved_ = false;
      pointerAt(local);
      return true;
    case MouseEvent::Type::up: {
      const bool opening = std::exchange(openingPress_, false);
      const bool moved = std::exchange(pressMoved_, false);
      buttonDown_ = false;
      // The release of the click that opened the menu leaves it open; after a drag it chooses.
      if (opening && !moved) return true;
      if (const auto row = choosableRowAt(local)) {
        if (shownItem(*row).kind == MenuItem::Kind::action) chooseRow(*row);
        return true;
      }
      // A press dragged off the menu and let go there closes it; on a scroll arrow it keeps it open.
      if (opening && !inside) cancel();
      return true;
    }
  }
  return true;
}

bool MenuWindow::trackKey(const KeyEvent& e) {
  if (!open_) return false;
  EventDelivery delivery(this);
  eventModifiers_ = e.modifierFlags;
  if (!e.isDown) return true;
  switch (e.keyCode) {
    case KeyCode::escape: cancel(); return true;
    case KeyCode::downArrow: moveHighlight(1); return true;
    case KeyCode::upArrow: moveHighlight(-1); return true;
    case KeyCode::returnKey:
    case KeyCode::space:
      // With nothing highlighted the menu stays open.
      if (highlighted_ && isChoosable(*highlighted_) && shownItem(*highlighted_).kind == MenuItem::Kind::action)
        chooseRow(*highlighted_);
      return true;
    default: break;
  }
  // An enabled item's key equivalent chooses it.
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const MenuItem& item = shownItem(r);
    if (item.shortcut && isChoosable(r) && item.kind == MenuItem::Kind::action && item.shortcut->matches(e)) {
      chooseRow(r);
      return true;
    }
  }
  // Typed text selects the item that begins with it.
  const std::string& typed = e.characters.empty() ? e.charactersIgnoringModifiers : e.characters;
  if (isTypedText(typed) && !(e.modifierFlags & (modifiers::command | modifiers::control))) typeSelect(typed);
  return true;  // a menu that tracks swallows every other key
}

void MenuWindow::trackModifiers(uint64_t modifierFlags) {
  eventModifiers_ = modifierFlags;
  if (highlighted_ && !isChoosable(*highlighted_)) highlighted_.reset();
  if (PlatformView* v = contentView()) v->setNeedsDisplay();
}

// ---- Drawing -----------------------------------------------------------------------------------------

void MenuWindow::drawMenu(GraphicsContext& ctx) const {
  const Appearance ap = appearance_;
  const bool dark = isDark(ap);
  const Size s = frame().size;
  const Rect bounds{0, 0, s.width, s.height};
  const Path outline = Path::roundedRect(bounds.insetBy(0.25, 0.25), kCornerRadius);
  ctx.fill(outline, dark ? RGBA{0.17, 0.17, 0.18, 0.98} : RGBA{0.95, 0.95, 0.95, 0.98});
  ctx.stroke(outline, dark ? RGBA{1, 1, 1, 0.16} : RGBA{0, 0, 0, 0.14}, StrokeStyle(0.5));
  TextEngine& engine = pangoTextEngine();
  const RGBA label = Color::system(SystemColor::label).resolve(ap);
  const RGBA disabled = Color::system(SystemColor::tertiaryLabel).resolve(ap);
  const RGBA secondary = Color::system(SystemColor::secondaryLabel).resolve(ap);
  const RGBA selected{1, 1, 1, 1};
  auto drawText = [&](const std::string& text, const Font& font, double x, double midY, const RGBA& color, std::optional<double> width) {
    TextAttributes a;
    a.font = font;
    a.lineLimit = 1;
    const TextLayout l = engine.layout(text, a, width, std::nullopt);
    engine.draw(ctx, l, text, a, {x, midY - l.size.height / 2}, color);
    return l.size.width;
  };
  // Only the rows between the scroll arrows show.
  const Rect band = rowViewport();
  ctx.saveGState();
  ctx.clipToRect(band);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const Rect f = rows_[r].frame;
    if (f.maxY() <= band.minY() || f.minY() >= band.maxY()) continue;
    const MenuItem& item = shownItem(r);
    if (item.kind == MenuItem::Kind::separator) {
      ctx.fill(Rect{10, std::round(f.midY()) - 0.5, s.width - 20, 1}, dark ? RGBA{1, 1, 1, 0.12} : RGBA{0, 0, 0, 0.1});
      continue;
    }
    if (item.kind == MenuItem::Kind::header) {
      drawText(item.title, headerFont(), kStateColumn - 8, f.midY() + 1, secondary, s.width - kStateColumn);
      continue;
    }
    const bool lit = highlighted_ == r;
    if (lit) ctx.fill(Path::roundedRect(Rect{kHighlightInset, f.minY(), s.width - 2 * kHighlightInset, f.height()}, 4), Color::accent().resolve(ap));
    const RGBA ink = lit ? selected : item.enabled ? label : disabled;
    const RGBA keyInk = lit ? selected : item.enabled ? secondary : disabled;
    if (item.checked.value_or(false)) {
      ImageSource check;
      check.name = "checkmark";
      Image::drawSource(ctx, check, Rect{8, f.midY() - 5.5, 11, 11}, ink);
    }
    if (!item.systemImage.empty()) {
      ImageSource symbol;
      symbol.name = item.systemImage;
      Image::drawSource(ctx, symbol, Rect{kStateColumn, f.midY() - 7.5, 15, 15}, ink);
    }
    double right = s.width - kRightInset;
    if (item.kind == MenuItem::Kind::submenu) {
      ImageSource chevron;
      chevron.name = "chevron.right";
      Image::drawSource(ctx, chevron, Rect{right - 8, f.midY() - 5, 8, 10}, ink);
      right -= kShortcutGap;
    } else if (item.shortcut) {
      const std::string keys = shortcutText(*item.shortcut);
      const double w = engine.width(keys, titleFont());
      drawText(keys, titleFont(), right - w, f.midY(), keyInk, std::nullopt);
      right -= w + kShortcutGap;
    }
    // A title too long for the menu ends in an ellipsis before its key equivalent.
    drawText(item.title, titleFont(), titleX_, f.midY(), ink, std::max(0.0, right - titleX_));
  }
  ctx.restoreGState();
  // A cut end shows its arrow, pointing the way the menu scrolls while the pointer rests on it.
  for (const bool top : {true, false}) {
    const auto arrow = scrollArrowFrame(top);
    if (!arrow) continue;
    const double cx = arrow->midX(), cy = arrow->midY(), half = 5, rise = top ? -3 : 3;
    Path triangle;
    triangle.move({cx - half, cy - rise});
    triangle.addLine({cx + half, cy - rise});
    triangle.addLine({cx, cy + rise});
    triangle.closeSubpath();
    ctx.fill(triangle, label);
  }
}

}  // namespace quillmere::platform::ui
