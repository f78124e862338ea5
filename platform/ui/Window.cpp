#include "platform/ui/Window.h"

#include <utility>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/DebugCheck.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AttachedSheets.h"
#include "platform/ui/HeapAhead.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/MemoryAtRest.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/NativeMenu.h"
#include "platform/ui/TitleBarButtons.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

// ---- Windows -----------------------------------------------------------------------------------------

namespace {
WindowBridge* gDefaultBridge = nullptr;
std::vector<Window*>& registry() {
  static std::vector<Window*> windows;
  return windows;
}
void post(WindowBridge* bridge, const char* name, Window* w) {
  if (bridge && bridge->notifications()) bridge->notifications()->post(name, w);
}
}  // namespace

void Window::setDefaultBridge(WindowBridge* bridge) { gDefaultBridge = bridge; }
WindowBridge* Window::defaultBridge() { return gDefaultBridge; }
const std::vector<Window*>& Window::allWindows() { return registry(); }

Window* Window::withNumber(uint32_t number) {
  if (number == 0) return nullptr;
  for (Window* w : registry())
    if (w->number_ == number) return w;
  return nullptr;
}

Window* Window::keyWindow() {
  for (Window* w : registry())
    if (w->key_) return w;
  return nullptr;
}

namespace {
// The program's windows from the front: in the desktop's order where the bridge knows it, the newest
// first for the rest.
std::vector<Window*> windowsFrontToBack(WindowBridge* bridge) {
  std::vector<Window*> order;
  if (bridge)
    for (uint32_t number : bridge->frontToBack())
      if (Window* w = Window::withNumber(number)) order.push_back(w);
  for (auto it = registry().rbegin(); it != registry().rend(); ++it)
    if (std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
  return order;
}
}  // namespace

Window* Window::mainWindow() {
  if (Window* key = keyWindow(); key && key->isVisible() && key->canBecomeMainWindow()) return key;
  WindowBridge* bridge = gDefaultBridge;
  for (auto it = registry().begin(); !bridge && it != registry().end(); ++it) bridge = (*it)->bridge_;
  for (Window* w : windowsFrontToBack(bridge))
    if (w->isVisible() && w->canBecomeMainWindow()) return w;
  return nullptr;
}

Window::Window(Rect frame, uint64_t styleMask, bool isPanel, WindowBridge* bridge, bool deferred)
    : bridge_(bridge ? bridge : gDefaultBridge), style_(styleMask), panel_(isPanel), frame_(frame),
      hidesOnDeactivate_(isPanel), undo_(std::make_shared<UndoManager>()) {
  static uint32_t localNumbers = 0x20000000;
  if (!bridge_) number_ = ++localNumbers;
  else if (!deferred) enterWindowServer();
  registry().push_back(this);
  backingScale_ = backingScaleFactor();
  if (Platform::installed() && Platform::current().notifications) {
    NotificationCenter& center = *Platform::current().notifications;
    activation_.push_back(center.addObserver(OwnApplication::didResignActiveNotification,
                                             [this](const Notification&) { programDidResignActive(); }));
    activation_.push_back(center.addObserver(OwnApplication::didBecomeActiveNotification,
                                             [this](const Notification&) { programDidBecomeActive(); }));
  }
}

void Window::programDidResignActive() {
  if (!hidesOnDeactivate_ || !visible_) return;
  // Only off the screen: the window keeps its key status and what hangs on it for its return.
  hiddenByDeactivation_ = true;
  visible_ = false;
  push();
}

void Window::programDidBecomeActive() {
  if (!std::exchange(hiddenByDeactivation_, false)) return;
  orderFront();
}

Window::~Window() {
  QUILLMERE_DEBUG_CHECK(!EventDelivery::isDeliveringTo(this),
                        "a window destroyed while an event is delivered to it (let it go through EventDelivery::release)");
  const bool wasKey = key_;
  key_ = false;
  // Whatever is attached lets go: a sheet's completion runs, children stay where they are; a key sheet
  // that goes gives the keys back to its parent.
  visible_ = false;
  if (attachedSheet_) attachedSheet_->detachFromSheetParent();
  if (Window* parent = sheetParent_) {
    detachFromSheetParent();
    if (wasKey && parent->visible_) parent->makeKey();
  }
  for (Window* child : children_) child->parent_ = nullptr;
  children_.clear();
  if (parent_) parent_->removeChildWindow(*this);
  content_.reset();
  contentController_.reset();
  if (bridge_ && number_) bridge_->removeWindow(number_);
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // What its content held (its nodes, their kept drawings) is freed now, after the rest that its close
  // began may have passed: another rest gives it back.
  MemoryAtRest::memoryLetGo();
}

OwnWindow Window::record() const {
  OwnWindow r;
  r.number = number_;
  r.frame = globalFrame();
  r.level = level_;
  r.title = title_;
  r.visible = visible_;
  r.key = key_;
  r.runtimeSurface = runtimeSurface_;
  r.ignoresMouse = ignoresMouse_;
  r.collectionBehavior = collection_;
  r.alpha = alpha_;
  return r;
}

void Window::push() {
  if (bridge_ && number_) bridge_->updateWindow(record());
}

bool Window::enterWindowServer() {
  if (!bridge_ || number_) return false;
  number_ = bridge_->addWindow(record());
  prepareBackingStore();
  return true;
}

void Window::prepareBackingStore() const {
  // The window server makes a window's backing store as it takes the window in and as its size changes
  // on screen: its memory comes in while the content is built, before the first frame is drawn into it.
  // A surface whose backing store nothing kept served is new: the heap its building and drawing take
  // comes in too.
  if (!bridge_ || !number_) return;
  if (const std::size_t bytes = Bitmap::prepare(frame_.size, backingScaleFactor())) HeapAhead::grow(bytes);
}

Rect Window::globalFrame() const {
  const double h = bridge_ ? bridge_->primaryHeight() : 0;
  return Rect{frame_.minX(), h - frame_.maxY(), frame_.width(), frame_.height()};
}

void Window::setGlobalFrame(Rect g) {
  const double h = bridge_ ? bridge_->primaryHeight() : 0;
  setFrame(Rect{g.minX(), h - g.maxY(), g.width(), g.height()});
}

double Window::backingScaleFactor() const { return bridge_ ? bridge_->scaleFor(globalFrame()) : 2; }

void Window::setFrame(Rect frame, bool) {
  const double dx = frame.minX() - frame_.minX(), dy = frame.maxY() - frame_.maxY();
  const bool resized = frame.size.width != frame_.size.width || frame.size.height != frame_.size.height;
  frame_ = frame;
  if (resized && visible_) prepareBackingStore();
  if (content_) content_->setFrame(Rect{0, 0, frame.width(), frame.height()});
  push();
  const double scale = backingScaleFactor();
  if (scale != backingScale_) {
    backingScale_ = scale;
    post(bridge_, kDidChangeBackingPropertiesNotification, this);
  }
  // Sheets and child windows keep their place on the window: they follow its top-left corner.
  if (dx != 0 || dy != 0) moveAttached(dx, dy);
}

void Window::moveAttached(double dx, double dy) {
  auto move = [dx, dy](Window& w) { w.setFrameOrigin(Point{w.frame_.minX() + dx, w.frame_.minY() + dy}); };
  if (attachedSheet_) move(*attachedSheet_);
  for (Window* child : std::vector<Window*>(children_)) move(*child);
}

void Window::setFrameOrigin(Point origin) { setFrame(Rect{origin, frame_.size}); }

void Window::setContentSize(Size size) {
  // AppKit keeps the top edge where it is when the content size changes.
  setFrame(Rect{frame_.minX(), frame_.maxY() - size.height, size.width, size.height});
}

// ---- Sizing, buttons and full screen ------------------------------------------------------------------

namespace {
uint8_t bit(WindowButton b) { return static_cast<uint8_t>(1u << static_cast<unsigned>(b)); }
}  // namespace

Size Window::clampedContentSize(Size size) const {
  return {std::clamp(size.width, contentMinSize_.width, std::max(contentMinSize_.width, contentMaxSize_.width)),
          std::clamp(size.height, contentMinSize_.height, std::max(contentMinSize_.height, contentMaxSize_.height))};
}

void Window::setSize(Size size) { setContentSize(size); }

Size Window::userResize(Size size) {
  if ((style_ & kResizable) && !fullScreen_) setSize(clampedContentSize(size));
  return frame_.size;
}

bool Window::isButtonHidden(WindowButton button) const {
  return !(style_ & kTitled) || (hiddenButtons_ & bit(button)) != 0;
}

void Window::setButtonHidden(WindowButton button, bool hidden) {
  hiddenButtons_ = hidden ? (hiddenButtons_ | bit(button)) : (hiddenButtons_ & ~bit(button));
}

bool Window::isButtonEnabled(WindowButton button) const {
  if (isButtonHidden(button) || (disabledButtons_ & bit(button))) return false;
  switch (button) {
    case WindowButton::close:
      return (style_ & kClosable) != 0;
    case WindowButton::miniaturize:
      return (style_ & kMiniaturizable) != 0;
    case WindowButton::zoom:
      return (style_ & kResizable) != 0;
  }
  return false;
}

void Window::setButtonEnabled(WindowButton button, bool enabled) {
  disabledButtons_ = enabled ? (disabledButtons_ & ~bit(button)) : (disabledButtons_ | bit(button));
}

bool Window::zoom(Rect toFrame) {
  if (!isButtonEnabled(WindowButton::zoom) || fullScreen_) return false;
  if (delegate_ && !delegate_->windowShouldZoom(*this, toFrame)) return false;
  const Size size = clampedContentSize(toFrame.size);
  setFrame(Rect{toFrame.minX(), toFrame.maxY() - size.height, size.width, size.height});
  return true;
}

bool Window::miniaturize() {
  if (!isButtonEnabled(WindowButton::miniaturize)) return false;
  miniaturized_ = true;
  orderOut();
  return true;
}

bool Window::canEnterFullScreen() const {
  if (panel_ || !(style_ & kTitled) || (collection_ & collection::fullScreenNone)) return false;
  if (collection_ & collection::fullScreenPrimary) return true;
  return (style_ & kResizable) && !(collection_ & collection::fullScreenAuxiliary);
}

bool Window::toggleFullScreen() {
  if (fullScreen_) {
    fullScreen_ = false;
    setFrame(frameBeforeFullScreen_);
    return true;
  }
  if (!canEnterFullScreen()) return false;
  const std::optional<Screen> s = screen();
  if (!s) return false;
  frameBeforeFullScreen_ = frame_;
  fullScreen_ = true;
  setFrame(s->frame);
  return true;
}

std::optional<Screen> Window::screen() const {
  if (!Platform::installed() || !Platform::current().screens) return std::nullopt;
  std::optional<Screen> best;
  double bestArea = 0;
  for (const Screen& s : Platform::current().screens->screens()) {
    const Rect overlap = s.frame.intersection(frame_);
    const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  return best;
}

void Window::center() {
  std::optional<Screen> s = screen();
  if (!s && Platform::installed() && Platform::current().screens) s = Platform::current().screens->mainScreen();
  if (!s) return;
  const Rect v = s->visibleFrame;
  // AppKit's centre: a third of the free height above the window, two thirds below (y up).
  const double x = v.minX() + (v.width() - frame_.width()) / 2;
  const double y = v.minY() + (v.height() - frame_.height()) * 2 / 3;
  setFrameOrigin(Point{std::floor(x), std::floor(y)});
}

Point Window::cascadeTopLeftFromPoint(Point topLeft) {
  if (topLeft.x != 0 || topLeft.y != 0) setFrameOrigin(Point{topLeft.x, topLeft.y - frame_.height()});
  return Point{frame_.minX() + cascadeStep, frame_.maxY() - cascadeStep};
}

void Window::setAppearance(std::optional<Appearance> appearance) {
  if (appearance_ == appearance) return;
  appearance_ = appearance;
  std::function<void(PlatformView&)> tell = [&](PlatformView& v) {
    v.viewDidChangeEffectiveAppearance();
    v.setNeedsDisplay();
    for (const auto& child : v.subviews()) tell(*child);
  };
  if (content_) tell(*content_);
}

Appearance Window::effectiveAppearance() const {
  if (appearance_) return *appearance_;
  if (HostingView* h = hostingView()) return appearanceOf(h->host().environment());
  // Platform views (a split view, say) follow the system's appearance.
  return appearanceFor(SystemUISettings::current().colorScheme, false);
}

void Window::setLevel(int level) {
  level_ = level;
  push();
  if (attachedSheet_) attachedSheet_->setLevel(level);
  for (Window* child : children_) child->setLevel(level);
}

void Window::setCollectionBehavior(uint64_t behavior) {
  collection_ = behavior;
  push();
}

void Window::setIgnoresMouseEvents(bool ignores) {
  ignoresMouse_ = ignores;
  push();
}

void Window::setAlphaValue(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  push();
}

void Window::setTitle(std::string title) {
  title_ = std::move(title);
  push();
}

void Window::setRuntimeSurface(bool on) {
  runtimeSurface_ = on;
  push();
}

bool Window::canBecomeKeyWindow() const {
  // Borderless windows cannot be key unless they are panels that ask for it.
  if (panel_) return !keyOnlyIfNeeded_ || firstResponder_ != nullptr || (style_ & kTitled);
  return (style_ & kTitled) != 0;
}

bool Window::hasKeyAppearance() const {
  if (!key_) return false;
  const OwnApplication* application = Platform::installed() ? Platform::current().ownApplication : nullptr;
  return !application || application->isActive();
}

bool Window::canBecomeMainWindow() const { return !panel_ && !sheet_ && (style_ & kTitled) != 0; }

void Window::comeOnScreen() {
  hiddenByDeactivation_ = false;
  const bool shows = !visible_;
  visible_ = true;
  if (!enterWindowServer()) {
    if (shows) prepareBackingStore();
    push();
  }
}

void Window::orderFront() {
  comeOnScreen();
  if (bridge_) bridge_->orderFront(number_);
  orderAttachedFront();
}

void Window::orderAttachedFront() {
  // What hangs on a window stays in front of it.
  if (!bridge_) return;
  if (attachedSheet_ && attachedSheet_->visible_) {
    bridge_->orderFront(attachedSheet_->number_);
    attachedSheet_->orderAttachedFront();
  }
  for (Window* child : children_)
    if (child->visible_) {
      bridge_->orderFront(child->number_);
      child->orderAttachedFront();
    }
}

// ---- Child windows and sheets -------------------------------------------------------------------------

void Window::addChildWindow(Window& child) {
  if (&child == this || child.parent_ == this) return;
  if (child.parent_) child.parent_->removeChildWindow(child);
  child.parent_ = this;
  children_.push_back(&child);
  child.setLevel(level_);
  if (child.visible_ && bridge_) {
    bridge_->orderFront(child.number_);
    child.orderAttachedFront();
  }
}

void Window::removeChildWindow(Window& child) {
  if (child.parent_ != this) return;
  child.parent_ = nullptr;
  children_.erase(std::remove(children_.begin(), children_.end(), &child), children_.end());
}

void Window::beginSheet(Window& sheet, std::function<void()> completion) {
  // Sheets stack: a window with a sheet attaches the new one to that sheet.
  Window* host = this;
  while (host->attachedSheet_ && host->attachedSheet_ != &sheet) host = host->attachedSheet_;
  if (host->attachedSheet_ == &sheet || &sheet == this) return;
  if (sheet.sheetParent_) sheet.detachFromSheetParent();
  const bool hadKeys = host->key_;
  sheet.sheet_ = true;
  sheet.sheetParent_ = host;
  sheet.sheetCompletion_ = std::move(completion);
  host->attachedSheet_ = &sheet;
  // Centred on the parent, its top on the parent's content top, as a sheet drops from the title bar.
  const Rect p = host->frame_;
  sheet.setFrameOrigin(Point{std::round(p.midX() - sheet.frame_.width() / 2), p.maxY() - sheet.frame_.height()});
  sheet.setLevel(host->level_);
  sheet.orderFront();
  if (hadKeys || host->visible_) sheet.makeKey();
}

void Window::endSheet(Window& sheet) {
  if (sheet.sheetParent_ != this) return;
  // A sheet this window owns goes once the call is over (beginSheet of a unique_ptr).
  EventDelivery delivery;
  sheet.detachFromSheetParent();
  if (sheet.visible_) {
    sheet.resignKey();
    sheet.visible_ = false;
    sheet.push();
  }
}

void Window::detachFromSheetParent() {
  Window* parent = std::exchange(sheetParent_, nullptr);
  if (!parent) return;
  parent->attachedSheet_ = nullptr;
  // A sheet on this sheet stays on it.
  std::function<void()> completion = std::move(sheetCompletion_);
  sheetCompletion_ = nullptr;
  if (key_) {
    resignKey();
    if (parent->visible_) parent->makeKey();
  }
  if (completion) completion();
}

Window& Window::rootPresenter() {
  Window* w = this;
  for (;;) {
    if (w->sheetParent_) w = w->sheetParent_;
    else if (w->parent_) w = w->parent_;
    else return *w;
  }
}

void Window::orderFrontRegardless() { orderFront(); }

void Window::makeKey() {
  // A window with a sheet gives the keys to its sheet.
  if (attachedSheet_ && attachedSheet_->visible_) {
    attachedSheet_->makeKey();
    return;
  }
  if (!canBecomeKeyWindow()) return;
  if (key_) return;
  for (Window* w : registry())
    if (w != this && w->key_) w->resignKey();
  key_ = true;
  push();
  post(bridge_, kDidBecomeKeyNotification, this);
}

Window* Window::keyEventTarget(bool programIsActive) {
  // An open menu has the keyboard, whichever application is in front.
  if (MenuWindow* menu = MenuWindow::tracking()) return menu;
  Window* window = keyWindow();
  if (!window || !window->isVisible()) return nullptr;
  if (!programIsActive && !window->receivesKeysWhileInactive()) return nullptr;
  return window;
}

void Window::makeKeyAndOrderFront() {
  orderFront();
  makeKey();
}

void Window::resignKey() {
  if (!key_) return;
  key_ = false;
  push();
  post(bridge_, kDidResignKeyNotification, this);
  didResignKey();
}

void Window::orderBelow(uint32_t relativeTo) {
  comeOnScreen();
  if (!bridge_ || !bridge_->orderBelow(number_, relativeTo)) {
    if (bridge_) bridge_->orderFront(number_);
  }
}

void Window::orderOut() {
  // An owned sheet that ends here goes once the call is over (beginSheet of a unique_ptr).
  EventDelivery delivery;
  hiddenByDeactivation_ = false;
  // A sheet ordered out has ended (its parent takes the keys back); what hangs on a window goes with it.
  if (sheetParent_) detachFromSheetParent();
  bool wasKey = key_;
  for (const Window* sheet = attachedSheet_; sheet; sheet = sheet->attachedSheet_) wasKey = wasKey || sheet->key_;
  // Off screen first: what resigning the keys tells the content is for a window it will not show in.
  visible_ = false;
  resignKey();
  push();
  if (attachedSheet_) attachedSheet_->orderOut();
  for (Window* child : std::vector<Window*>(children_)) child->orderOut();
  // The program's next ordinary window in front takes the keys, as the system makes one key when the
  // key window goes.
  if (!wasKey || keyWindow()) return;
  for (Window* w : windowsFrontToBack(bridge_ ? bridge_ : gDefaultBridge))
    if (w != this && w->isVisible() && !w->isMiniaturized() && w->canBecomeMainWindow() && w->canBecomeKeyWindow()) {
      w->makeKey();
      return;
    }
}

void Window::close() {
  // The delegate may let the window go from here (EventDelivery::release): it goes once the close is over.
  EventDelivery delivery(this);
  if (delegate_) delegate_->windowWillClose(*this);
  post(bridge_, kWillCloseNotification, this);
  orderOut();
}

bool Window::tryToPerform(const std::string& action) {
  if (action == "performClose:") {
    performClose();
    return true;
  }
  if (action == "performMiniaturize:") {
    miniaturize();
    return true;
  }
  if (action == "undo:" && undo_->canUndo()) {
    undo_->undo();
    return true;
  }
  if (action == "redo:" && undo_->canRedo()) {
    undo_->redo();
    return true;
  }
  return false;
}

bool Window::performClose() {
  if (!isButtonEnabled(WindowButton::close)) return false;
  if (delegate_ && !delegate_->windowShouldClose(*this)) return false;
  close();
  return true;
}

void Window::setContentView(std::unique_ptr<PlatformView> view) {
  if (content_) content_->setWindowDirect(nullptr);
  firstResponder_ = nullptr;
  focusHost_ = nullptr;
  focusHostAlive_.reset();
  focusNode_ = 0;
  mouseTarget_ = nullptr;
  // Content replaced from inside its own event goes once the event is over.
  EventDelivery::release(std::exchange(content_, std::move(view)));
  if (content_) {
    content_->setFrame(Rect{0, 0, frame_.width(), frame_.height()});
    content_->setWindowDirect(this);
    content_->invalidateCursorRects();
  }
}

void Window::setContentViewController(std::unique_ptr<ViewController> controller) {
  std::unique_ptr<PlatformView> view = controller ? controller->takeView() : nullptr;
  setContentView(std::move(view));
  contentController_ = std::move(controller);
}

HostingView& Window::setContentRootView(View root) {
  ViewHostOptions options;
  EnvironmentValues e = options.environment;
  e = e.setting(env::displayScale, backingScaleFactor());
  e = e.setting(env::undoManager, undo_);
  options.environment = e;
  auto hosting = std::make_unique<HostingView>(std::move(root), std::move(options));
  HostingView& ref = *hosting;
  setContentView(std::move(hosting));
  return ref;
}

HostingView* Window::hostingView() const { return dynamic_cast<HostingView*>(content_.get()); }

Size Window::fittingSize() {
  if (HostingView* h = hostingView()) return h->fittingSize();
  if (content_) {
    const Size i = content_->intrinsicContentSize();
    return {i.width >= 0 ? i.width : frame_.width(), i.height >= 0 ? i.height : frame_.height()};
  }
  return frame_.size;
}

PlatformView* Window::firstResponder() const {
  QUILLMERE_DEBUG_CHECK(!firstResponder_ || firstResponder_->window() == this, "a first responder outside its window's tree");
  return firstResponder_;
}

namespace {
PlatformView* rootOf(PlatformView* v) {
  while (v && v->superview()) v = v->superview();
  return v;
}
// The node that places a represented view holding `view`; none outside represented views.
Node* representedNodeOf(PlatformView* view) {
  const PlatformView* root = rootOf(view);
  return root ? dynamic_cast<Node*>(root->representedPlacement()) : nullptr;
}
// The host and node the responder counts as the focus of: a declarative view, or the node of the
// represented view holding a platform responder.
// By serial, with the host's token: the views told of the change may change the tree.
struct Held {
  ViewHost* host{nullptr};
  std::weak_ptr<bool> alive;
  uint64_t node{0};
  ViewHost* liveHost() const { return alive.expired() ? nullptr : host; }
  Node* liveNode() const { return liveHost() && node ? host->nodeWithSerial(node) : nullptr; }
};
Held heldBy(PlatformView* view, ViewHost* host, uint64_t node) {
  if (host) return {host, host->aliveToken(), node};
  if (Node* n = representedNodeOf(view); n && n->host()) return {n->host(), n->host()->aliveToken(), n->serial()};
  return {};
}
}  // namespace

bool Window::makeFirstResponder(PlatformView* view) {
  QUILLMERE_DEBUG_CHECK(!view || view->window() == this, "a first responder asked for outside the window's tree");
  // The hosting view of the declarative focus already has the keys.
  if (view && view == firstResponder_ && focusHost()) return true;
  return changeResponder(view, nullptr, 0);
}

Node* Window::focusedNode(const ViewHost& host) const {
  if (ViewHost* h = focusHost()) return h == &host && focusNode_ ? host.nodeWithSerial(focusNode_) : nullptr;
  // A platform responder: the node of the represented view holding it, out through represented views
  // nested in other hosts.
  for (PlatformView* v = firstResponder_; v;) {
    Node* n = representedNodeOf(v);
    if (!n || !n->host()) return nullptr;
    if (n->host() == &host) return n;
    v = n->host()->hostingView();
  }
  return nullptr;
}

bool Window::focusNode(ViewHost& host, Node* node, std::optional<Point> clickedAt) {
  if (auto* represented = dynamic_cast<internal::RepresentedViewTarget*>(node)) {
    PlatformView* key = represented->keyView(clickedAt);
    // A click on a view inside that takes no keys leaves them where they are inside.
    if (!key && clickedAt && representedNodeOf(firstResponder_) == node) return true;
    if (!key) key = represented->keyView(std::nullopt);
    return key && changeResponder(key, nullptr, 0);
  }
  PlatformView* hosting = host.hostingView();
  if (!node && focusedNode(host) == nullptr) return true;
  return changeResponder(hosting && hosting->window() == this ? hosting : nullptr, &host, node ? node->serial() : 0);
}

void Window::adoptFocus(ViewHost& host, Node* node) {
  if (!node || (firstResponder_ && firstResponder_ != host.hostingView()) || focusHost()) return;
  changeResponder(host.hostingView(), &host, node->serial(), false);
}

bool Window::changeResponder(PlatformView* view, ViewHost* host, uint64_t node, bool notify) {
  ViewHost* oldHost = focusHost();
  PlatformView* oldView = firstResponder_;
  if (view == oldView && host == oldHost && node == (oldHost ? focusNode_ : 0)) return true;
  const Held before = heldBy(oldView, oldHost, focusNode_);
  if (view != oldView) {
    if (view && !view->acceptsFirstResponder()) return false;
    if (oldView && !oldView->resignFirstResponder()) return false;
  }
  firstResponder_ = nullptr;
  focusHost_ = nullptr;
  focusHostAlive_.reset();
  focusNode_ = 0;
  bool became = true;
  if (view != oldView && view && !view->becomeFirstResponder()) {
    became = false;
    view = nullptr;
    host = nullptr;
  }
  firstResponder_ = view;
  if (host) {
    focusHost_ = host;
    focusHostAlive_ = host->aliveToken();
    focusNode_ = node;
  }
  if (!notify) return became;
  // The hosts whose focus moved hear of it (their views' focus bindings and looks), the one left first.
  const Held after = heldBy(firstResponder_, focusHost(), focusNode_);
  if (before.host == after.host) {
    if (ViewHost* h = before.liveHost(); h && before.node != after.node) h->focusDidChange(before.liveNode(), after.liveNode());
  } else {
    if (ViewHost* h = before.liveHost(); h && before.node) h->focusDidChange(before.liveNode(), nullptr);
    if (ViewHost* h = after.liveHost(); h && after.node) h->focusDidChange(nullptr, after.liveNode());
  }
  return became;
}

void Window::viewWillLeave(PlatformView* view) {
  for (PlatformView* v = firstResponder_; v; v = v->superview())
    if (v == view) {
      firstResponder_ = nullptr;
      focusHost_ = nullptr;
      focusHostAlive_.reset();
      focusNode_ = 0;
      break;
    }
  for (PlatformView* v = mouseTarget_; v; v = v->superview())
    if (v == view) {
      mouseTarget_ = nullptr;
      break;
    }
}


PlatformView* Window::viewAt(Point windowLocation) const {
  if (!content_) return nullptr;
  PlatformView* hit = hitTestFromRoot(*content_, windowLocation);
  if (auto* hosting = dynamic_cast<HostingView*>(hit))
    if (PlatformView* inner = representedViewAt(hosting->host(), hosting->convertFromWindow(windowLocation))) return inner;
  return hit;
}

void Window::updateTracking(const MouseEvent& m) {
  if (!content_) return;
  sendTrackingEvents(*content_, m, m.type != MouseEvent::Type::exited, key_ || panel_);
  // The cursor: the deepest view's cursor rectangles, or the declarative views'.
  cursor_.reset();
  for (PlatformView* v = hitTestFromRoot(*content_, m.location); v; v = v->superview()) {
    if (auto* h = dynamic_cast<HostingView*>(v)) {
      if (auto c = h->hostCursor()) {
        cursor_ = c;
        break;
      }
    }
    if (auto c = v->cursorAt(v->convertFromWindow(m.location))) {
      cursor_ = c;
      break;
    }
  }
}

namespace {
uint32_t eventTypeNumber(const MouseEvent& e) {
  const bool right = e.button == MouseButton::right;
  switch (e.type) {
    case MouseEvent::Type::down: return right ? 3 : 1;
    case MouseEvent::Type::up: return right ? 4 : 2;
    case MouseEvent::Type::dragged: return right ? 7 : 6;
    default: return 5;
  }
}
}  // namespace

std::optional<uint32_t> Window::currentEventType() { return EventDelivery::currentEventType(); }

namespace {

// Counts an event once its handling is over; made after the event's delivery, so that it ends first,
// while the window still lives.
struct HandledEvent {
  uint64_t& count;
  ~HandledEvent() { ++count; }
};

}  // namespace

bool Window::sendMouse(const MouseEvent& event) {
  // While a menu is open it tracks the mouse: every event goes to it, wherever the pointer is.
  if (MenuWindow* menu = MenuWindow::tracking()) {
    const Rect g = globalFrame();
    if (event.type == MouseEvent::Type::up) {
      // A press that opened the menu here ends in the menu.
      mouseTarget_ = nullptr;
      targetGotDown_ = false;
      drag_.reset();
    }
    return menu->trackMouse(event, Point{g.minX() + event.location.x, g.minY() + event.location.y});
  }
  if (!content_ || ignoresMouse_ || !visible_) return false;
  EventDelivery delivery(eventTypeNumber(event), this);
  const HandledEvent handled{eventsHandled_};
  // The program's local monitors see (and may change or swallow) the event first.
  const std::optional<MouseEvent> passed = LocalEventMonitors::shared().dispatchMouse(event, number_);
  if (!passed) return true;
  const MouseEvent& e = *passed;
  // A press closes the transient windows it does not land in or on a window they hang on (popovers).
  if (e.type == MouseEvent::Type::down) {
    std::vector<uint32_t> outside;
    for (Window* w : registry()) {
      if (!w->visible_ || w == this) continue;
      bool holds = false;
      for (Window* up = this; up && !holds; up = up->sheetParent_ ? up->sheetParent_ : up->parent_) holds = up == w;
      if (!holds) outside.push_back(w->number_);
    }
    // Each is looked up again: closing one may close or destroy others.
    for (uint32_t number : outside)
      if (Window* w = withNumber(number)) w->clickedOutside();
    if (!withNumber(number_)) return true;
  }
  // A window with a sheet takes no new press; a press begun before the sheet came still ends here. Its
  // drag areas still move it, the sheet with it.
  if (attachedSheet_ && attachedSheet_->visible_ &&
      (e.type == MouseEvent::Type::down || (!mouseTarget_ && !drag_ && e.type != MouseEvent::Type::moved &&
                                            e.type != MouseEvent::Type::entered && e.type != MouseEvent::Type::exited))) {
    if (e.type == MouseEvent::Type::down && e.button == MouseButton::left) {
      PlatformView* under = viewAt(e.location);
      if (under && under->mouseDownCanMoveWindow()) {
        mouseTarget_ = nullptr;
        targetGotDown_ = false;
        DownInFlight here{this, e};
        DownInFlight* outer = std::exchange(currentDown(), &here);
        performDrag();
        currentDown() = outer;
      }
    }
    return true;
  }
  if (e.type == MouseEvent::Type::down && (e.button == MouseButton::left || e.button == MouseButton::right))
    mouseDownWillBeHandled(e);
  // The monitors and the panel's report may have closed the window or replaced its content.
  if (!content_ || !visible_) return true;
  // The title bar's buttons lie over the content and take their presses first.
  if (trackTitleBarButton(e)) return true;
  switch (e.type) {
    case MouseEvent::Type::moved:
    case MouseEvent::Type::entered:
    case MouseEvent::Type::exited: {
      if (auto* h = dynamic_cast<HostingView*>(hitTestFromRoot(*content_, e.location))) {
        if (e.type == MouseEvent::Type::exited) h->host().pointerExited();
        else h->mouseMoved(e);
      }
      updateTracking(e);
      return true;
    }
    case MouseEvent::Type::down: {
      drag_.reset();
      targetGotDown_ = false;
      mouseTarget_ = hitTestFromRoot(*content_, e.location);
      if (!mouseTarget_) return false;
      // A click gives keys to a view that wants them; non-activating panels become key only then. A
      // hosting view takes them unless they are inside it already: what in it was clicked takes them
      // as its host routes the press (ViewHost::focusForClick).
      for (PlatformView* v = mouseTarget_; v; v = v->superview())
        if (v->acceptsFirstResponder()) {
          auto* hosting = dynamic_cast<HostingView*>(v);
          if (!hosting || (firstResponder_ != hosting && !focusedNode(hosting->host()))) makeFirstResponder(v);
          break;
        }
      if (!key_ && canBecomeKeyWindow()) makeKey();
      // Read again: the responder and key changes ran observers, which may have replaced the content or
      // closed the window.
      if (!mouseTarget_ || !content_ || !visible_) return true;
      // The press in flight is kept on the stack, not in the window: a handler may close and destroy it.
      DownInFlight here{this, e};
      DownInFlight* outer = std::exchange(currentDown(), &here);
      // A view that can move the window hands the whole press to a window drag.
      if (e.button == MouseButton::left && mouseTarget_->mouseDownCanMoveWindow() && performDrag()) {
        currentDown() = outer;
        return true;
      }
      targetGotDown_ = true;
      e.button == MouseButton::right ? mouseTarget_->rightMouseDown(e) : mouseTarget_->mouseDown(e);
      currentDown() = outer;
      return true;
    }
    case MouseEvent::Type::dragged:
      if (drag_) {
        moveByDrag(e.location);
        return true;
      }
      if (mouseTarget_) mouseTarget_->mouseDragged(e);
      return mouseTarget_ != nullptr;
    case MouseEvent::Type::up: {
      // The last drag placed the window; the release only ends the drag.
      const bool dragged = drag_.has_value();
      drag_.reset();
      PlatformView* t = std::exchange(mouseTarget_, nullptr);
      // A view that saw the press sees its release, so that its press sequence ends.
      if (t && std::exchange(targetGotDown_, false)) t->mouseUp(e);
      updateTracking({MouseEvent::Type::moved, e.button, e.location, 0, e.modifierFlags, e.timestamp});
      return t != nullptr || dragged;
    }
  }
  return false;
}

Window::DownInFlight*& Window::currentDown() {
  static DownInFlight* down = nullptr;
  return down;
}

Window* Window::handlingMouseDown() { return currentDown() ? currentDown()->window : nullptr; }

bool Window::performDrag() {
  const DownInFlight* down = currentDown();
  if (!down || down->window != this || down->event.button != MouseButton::left || !movable_ || fullScreen_) return false;
  const Rect g = globalFrame();
  drag_ = Drag{{g.minX() + down->event.location.x, g.minY() + down->event.location.y}, frame_.origin};
  return true;
}

void Window::moveByDrag(Point windowLocation) {
  // Locations are in the window as it is now, so the pointer's desktop point is found from the current
  // frame; the window keeps the offset it had from the pointer at the press.
  const Rect g = globalFrame();
  const Point pointer{g.minX() + windowLocation.x, g.minY() + windowLocation.y};
  const double dx = pointer.x - drag_->pressPoint.x, dy = pointer.y - drag_->pressPoint.y;
  // AppKit's y grows upwards. As the system does, the window's top never goes under the menu bar.
  Point origin{drag_->startOrigin.x + dx, drag_->startOrigin.y - dy};
  if (const auto s = screen(); s && s->frame.maxY() > s->visibleFrame.maxY())
    origin.y = std::min(origin.y, s->visibleFrame.maxY() - frame_.height());
  setFrameOrigin(origin);
}

bool Window::sendScroll(const ScrollEvent& e) {
  // The open menu takes the wheel: it scrolls when the pointer is over it.
  if (MenuWindow* menu = MenuWindow::tracking()) {
    const Rect g = globalFrame();
    return menu->trackScroll(e, Point{g.minX() + e.location.x, g.minY() + e.location.y});
  }
  if (!content_ || ignoresMouse_) return false;
  EventDelivery delivery(this);
  const HandledEvent handled{eventsHandled_};
  if (PlatformView* v = hitTestFromRoot(*content_, e.location)) {
    v->scrollWheel(e);
    return true;
  }
  return false;
}

bool Window::sendKey(const KeyEvent& event) {
  EventDelivery delivery(this);
  const HandledEvent handled{eventsHandled_};
  // A window with a sheet sends its keys on to the sheet.
  if (attachedSheet_ && attachedSheet_->visible_) return attachedSheet_->sendKey(event);
  return deliverKey(event, this);
}

bool Window::keyDown(const KeyEvent& event) { return keyToResponderChain(*this, event); }

void Window::sendFlagsChanged(uint64_t modifierFlags) {
  if (MenuWindow* menu = MenuWindow::tracking()) {
    menu->trackModifiers(modifierFlags);
    return;
  }
  flagsChanged(modifierFlags);
}

void Window::layoutIfNeeded(bool asShownKey) {
  if (!content_) return;
  content_->layoutSubtreeIfNeeded();
  // A hosted view's changes otherwise wait for its drawing or the loop's next turn.
  if (auto* hosting = dynamic_cast<HostingView*>(content_.get())) {
    if (asShownKey) hosting->takeWindowControlActiveState(true);
    hosting->layout();
    hosting->host().updateIfNeeded();
  }
}

Bitmap Window::render(double scale) {
  // The background follows the appearance the content is drawn in: a window without a background colour
  // of its own takes the window background of that appearance.
  const Appearance appearance = effectiveAppearance();
  const Appearance backgroundAppearance = appearance;
  // A background that covers whole device pixels starts the frame in the pass that would clear it; one
  // that ends inside a pixel is filled over the cleared frame, which shades that edge.
  const double s = scale > 0 ? scale : 1;
  const auto whole = [s](double length) { return std::abs(length * s - std::round(length * s)) < 1e-9; };
  const bool startsFilled = opaque_ && whole(frame_.width()) && whole(frame_.height()) && frame_.width() * s >= 1 &&
                            frame_.height() * s >= 1;
  // Otherwise the frame starts transparent. Either way the context sets the pixels where the first drawing
  // leaves them: content that begins with an opaque fill of the whole window is drawn in one pass.
  const RGBA background = background_.resolve(backgroundAppearance);
  Bitmap b = Bitmap::unset(frame_.size, scale);
  GraphicsContext ctx = startsFilled ? GraphicsContext(b, Appearance::aqua, background) : GraphicsContext(b, Appearance::aqua, TargetPixels::unset);
  if (opaque_ && !startsFilled) ctx.fill(Rect{0, 0, frame_.width(), frame_.height()}, background);
  if (content_) {
    ctx.setAppearance(appearance);
    content_->display(ctx);
  }
  // A full-size content view runs under the title bar: the system draws the buttons over it.
  drawTitleBarButtons(ctx, appearance);
  return b;
}

}  // namespace quillmere::platform::ui
