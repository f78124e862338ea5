#include "platform/ui/PlatformView.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/SystemUISettings.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/Modifier.h"
#include "platform/ui/internal/Targets.h"

namespace quillmere::platform::ui {

PlatformView::PlatformView(Rect frame) : frame_(frame) {}

PlatformView::~PlatformView() {
  if (Window* w = window()) w->viewWillLeave(this);
}

void PlatformView::setFrame(const Rect& frame) {
  if (frame == frame_) return;
  const bool resized = !(frame.size == frame_.size);
  frame_ = frame;
  if (resized) {
    needsLayout_ = true;
    layoutSubtreeIfNeeded();
    updateTrackingAreas();
    invalidateCursorRects();
  }
  setNeedsDisplay();
}

Size PlatformView::sizeThatFits(const ProposedSize& p) const {
  const Size i = intrinsicContentSize();
  const Size fallback = p.replacingUnspecified({10, 10});
  return {i.width >= 0 ? i.width : fallback.width, i.height >= 0 ? i.height : fallback.height};
}

double PlatformView::backingScaleFactor() const {
  if (Window* w = window()) return w->backingScaleFactor();
  for (const PlatformView* v = this; v; v = v->superview_)
    if (v->hostScale_ > 0) return v->hostScale_;
  // Not yet in a window: the main screen's, which is where a new window would appear.
  if (Platform::installed() && Platform::current().screens)
    if (const auto main = Platform::current().screens->mainScreen()) return std::max(1.0, main->backingScaleFactor);
  return 1;
}

PlatformView* PlatformView::addSubview(std::unique_ptr<PlatformView> view) {
  PlatformView* raw = view.get();
  raw->superview_ = this;
  subviews_.push_back(std::move(view));
  raw->notifyMovedToWindow();
  setNeedsDisplay();
  return raw;
}

std::unique_ptr<PlatformView> PlatformView::removeFromSuperview() {
  if (!superview_) return nullptr;
  if (Window* w = window()) w->viewWillLeave(this);
  auto& list = superview_->subviews_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == this; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<PlatformView> self = std::move(*it);
  list.erase(it);
  PlatformView* old = superview_;
  superview_ = nullptr;
  notifyMovedToWindow();
  old->setNeedsDisplay();
  return self;
}

Window* PlatformView::window() const {
  for (const PlatformView* v = this; v; v = v->superview_) {
    if (v->window_) return v->window_;
    // A represented root is in the window of the declarative views around it.
    if (!v->superview_ && v->placement_) return v->placement_->hostWindow();
  }
  return nullptr;
}

Appearance PlatformView::effectiveAppearance() const {
  if (Window* w = window()) return w->effectiveAppearance();
  return Appearance::aqua;
}

void PlatformView::setWindowDirect(Window* window) {
  window_ = window;
  notifyMovedToWindow();
}

void PlatformView::notifyMovedToWindow() {
  viewDidMoveToWindow();
  for (auto& s : subviews_) s->notifyMovedToWindow();
}

void PlatformView::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  if (superview_) superview_->setNeedsDisplay();
}

void PlatformView::setClipsToBounds(bool clips) {
  if (clipsToBounds_ == clips) return;
  clipsToBounds_ = clips;
  if (superview_) superview_->setNeedsDisplay();
}

void PlatformView::setNeedsDisplay(bool needs) {
  needsDisplay_ = needs;
  if (!needs) return;
  for (PlatformView* v = this; v; v = v->superview_)
    if (v->displayHook_) {
      v->displayHook_();
      break;
    }
}

void PlatformView::layoutSubtreeIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    layout();
  }
  for (auto& s : subviews_) s->layoutSubtreeIfNeeded();
}

void PlatformView::display(GraphicsContext& ctx) {
  if (hidden_) return;
  layoutSubtreeIfNeeded();
  ctx.saveGState();
  if (clipsToBounds_) ctx.clipToRect(bounds());
  if (!isFlipped()) {
    // AppKit's default: y up from the bottom-left.
    ctx.concatenate(AffineTransform{1, 0, 0, -1, 0, frame_.height()});
  }
  draw(ctx, bounds());
  needsDisplay_ = false;
  for (auto& s : subviews_) {
    if (s->hidden_) continue;
    ctx.saveGState();
    // The subview's top-left in this view's drawing space.
    const Rect f = s->frame_;
    if (isFlipped()) ctx.translateBy(f.minX(), f.minY());
    else {
      ctx.translateBy(f.minX(), f.maxY());
      ctx.concatenate(AffineTransform{1, 0, 0, -1, 0, 0});
    }
    s->display(ctx);
    ctx.restoreGState();
  }
  ctx.restoreGState();
}

Rect PlatformView::rectInWindow() const {
  if (!superview_) {
    const Point at = placement_ ? placement_->originInWindow() : Point{0, 0};
    return Rect{at.x, at.y, frame_.width(), frame_.height()};
  }
  const Rect s = superview_->rectInWindow();
  const double top = superview_->isFlipped() ? s.minY() + frame_.minY() : s.minY() + (s.height() - frame_.maxY());
  return Rect{s.minX() + frame_.minX(), top, frame_.width(), frame_.height()};
}

Point PlatformView::convertFromWindow(Point p) const {
  const Rect r = rectInWindow();
  const Point rel{p.x - r.minX(), p.y - r.minY()};
  return isFlipped() ? rel : Point{rel.x, r.height() - rel.y};
}

Point PlatformView::convertToWindow(Point local) const {
  const Rect r = rectInWindow();
  return isFlipped() ? Point{r.minX() + local.x, r.minY() + local.y} : Point{r.minX() + local.x, r.minY() + r.height() - local.y};
}

Rect PlatformView::convertToWindow(const Rect& local) const {
  const Point a = convertToWindow(local.origin);
  const Point b = convertToWindow(Point{local.maxX(), local.maxY()});
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

PlatformView* hitTestFromRoot(PlatformView& root, Point yDown) {
  const Point p = root.isFlipped() ? yDown : Point{yDown.x, root.frame().height() - yDown.y};
  return root.hitTest(p);
}

PlatformView* PlatformView::hitTest(Point pointInSuperview) {
  if (hidden_) return nullptr;
  // The point in this view's own coordinates: measured from the frame's origin corner, turned over
  // when this view and its superview run their y axes differently. A root view takes its own space.
  Point local = pointInSuperview;
  if (superview_) {
    local = {pointInSuperview.x - frame_.minX(), pointInSuperview.y - frame_.minY()};
    if (superview_->isFlipped() != isFlipped()) local.y = frame_.height() - local.y;
  }
  const bool inside = local.x >= 0 && local.y >= 0 && local.x < frame_.width() && local.y < frame_.height();
  if (!inside) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (PlatformView* hit = (*it)->hitTest(local)) return hit;
  return this;
}

void PlatformView::forwardMouse(const MouseEvent& e) {
  if (!superview_) return;
  switch (e.type) {
    case MouseEvent::Type::down: e.button == MouseButton::right ? superview_->rightMouseDown(e) : superview_->mouseDown(e); break;
    case MouseEvent::Type::dragged: superview_->mouseDragged(e); break;
    case MouseEvent::Type::up: superview_->mouseUp(e); break;
    default: break;
  }
}

void PlatformView::scrollWheel(const ScrollEvent& e) {
  if (superview_) superview_->scrollWheel(e);
  else if (placement_) placement_->passScrollToHost(e);
}

void PlatformView::keyDown(const KeyEvent& e) {
  if (superview_) superview_->keyDown(e);
  else if (placement_) placement_->passKeyToHost(e);
  else keyFellThrough();
}

void PlatformView::keyUp(const KeyEvent& e) {
  if (superview_) superview_->keyUp(e);
  else if (placement_) placement_->passKeyToHost(e);
  else keyFellThrough();
}

bool PlatformView::performKeyEquivalent(const KeyEvent& e) {
  // By index, front first: a view that declines may still change the list; one that takes the key may
  // have closed what holds this view, so nothing of it is touched after.
  for (std::size_t i = subviews_.size(); i-- > 0;) {
    if (i >= subviews_.size()) continue;
    PlatformView* sub = subviews_[i].get();
    if (!sub->isHidden() && sub->performKeyEquivalent(e)) return true;
  }
  return false;
}

uint64_t PlatformView::addTrackingArea(Rect rect, unsigned options) {
  const uint64_t id = nextTrackingId_++;
  trackingAreas_.push_back({id, rect, options, false});
  return id;
}

void PlatformView::removeTrackingArea(uint64_t id) {
  trackingAreas_.erase(std::remove_if(trackingAreas_.begin(), trackingAreas_.end(), [id](const auto& t) { return t.id == id; }),
                       trackingAreas_.end());
}

void PlatformView::addCursorRect(Rect rect, Cursor cursor) { cursorRects_.push_back({rect, cursor}); }

void PlatformView::invalidateCursorRects() {
  discardCursorRects();
  resetCursorRects();
}

std::optional<Cursor> PlatformView::cursorAt(Point local) const {
  for (auto it = cursorRects_.rbegin(); it != cursorRects_.rend(); ++it)
    if (it->rect.contains(local)) return it->cursor;
  return std::nullopt;
}

// ---- HostingView -------------------------------------------------------------------------------------

HostingView::HostingView(View root, ViewHostOptions options, std::optional<Size> initialSize) {
  auto hook = options.onNeedsDisplay;
  options.onNeedsDisplay = [this, hook] {
    setNeedsDisplay();
    if (hook) hook();
  };
  ownEnvironment_ = options.environment;
  options.environment = SystemUISettings::applied(options.environment, ownEnvironment_);
  host_ = std::make_unique<ViewHost>(std::move(root), std::move(options));
  host_->setHostingView(this);
  systemSettings_ = SystemUISettings::observe([this] {
    host_->setEnvironment(SystemUISettings::applied(host_->environment(), ownEnvironment_));
    setNeedsDisplay();
  });
  if (Platform::installed() && Platform::current().notifications) {
    NotificationCenter& center = *Platform::current().notifications;
    for (const char* name : {OwnApplication::didBecomeActiveNotification, OwnApplication::didResignActiveNotification,
                             Window::kDidBecomeKeyNotification, Window::kDidResignKeyNotification})
      activation_.push_back(center.addObserver(name, [this](const Notification&) { updateControlActiveState(); }));
  }
  const Size s = initialSize ? *initialSize : host_->fittingSize();
  setFrame(Rect{0, 0, s.width, s.height});
}

HostingView::HostingView(std::shared_ptr<ViewHost> shown) : host_(std::move(shown)) {
  host_->setHostingView(this);
  if (Platform::installed() && Platform::current().notifications) {
    NotificationCenter& center = *Platform::current().notifications;
    for (const char* name : {OwnApplication::didBecomeActiveNotification, OwnApplication::didResignActiveNotification,
                             Window::kDidBecomeKeyNotification, Window::kDidResignKeyNotification})
      activation_.push_back(center.addObserver(name, [this](const Notification&) { updateControlActiveState(); }));
  }
}


std::optional<ControlActiveState> HostingView::windowControlActiveState(bool asKey) const {
  const Window* w = window();
  if (!w || ownEnvironment_.has(env::controlActiveState)) return std::nullopt;
  // While another application is in front no window of the program is active; a window under the
  // program's key window (a sheet's parent, say) stays active.
  const OwnApplication* application = Platform::installed() ? Platform::current().ownApplication : nullptr;
  const bool programActive = !application || application->isActive();
  // A key window looks key while the program is active. A child window (a popover) looks as key as the
  // window it hangs on.
  bool key = asKey && programActive;
  for (const Window* x = w; x && !key; x = x->parentWindow()) key = x->hasKeyAppearance();
  return key ? ControlActiveState::key : !programActive ? ControlActiveState::inactive : ControlActiveState::active;
}

void HostingView::updateControlActiveState() {
  // A window off screen that may become key shows no state yet: opened, it is mostly made key at once,
  // and its content is not updated for the moment between; it takes the state it has when drawn.
  const Window* w = window();
  if (!w || (!w->isVisible() && w->canBecomeKeyWindow())) return;
  const std::optional<ControlActiveState> state = windowControlActiveState();
  if (!state || host_->environment().get(env::controlActiveState) == *state) return;
  host_->setEnvironmentForNextPass(host_->environment().setting(env::controlActiveState, *state));
  setNeedsDisplay();
}

void HostingView::setRootView(View root) {
  host_->setRootView(std::move(root));
  setNeedsDisplay();
}

Size HostingView::fittingSize() { return host_->fittingSize(); }

void HostingView::viewDidMoveToWindow() {
  host_->hostingViewDidMoveToWindow();
  notifyRepresentedViewsOfWindow(*host_);
  host_->updatePresentationWindows();
  Window* w = window();
  updateControlActiveState();
  if (!w || host_->environment().get(env::undoManager)) return;
  host_->setEnvironmentForNextPass(host_->environment().setting(env::undoManager, w->undoManagerPointer()));
}
Size HostingView::intrinsicContentSize() const { return host_->fittingSize(); }

void HostingView::layout() { host_->setProposal(frame().size); }

void HostingView::takeWindowControlActiveState(bool asKey) {
  if (const std::optional<ControlActiveState> state = windowControlActiveState(asKey);
      state && host_->environment().get(env::controlActiveState) != *state)
    host_->setEnvironment(host_->environment().setting(env::controlActiveState, *state));
}

void HostingView::draw(GraphicsContext& ctx, const Rect&) {
  // A state the window came to while off screen is taken before the content is drawn.
  takeWindowControlActiveState();
  host_->setProposal(frame().size);
  host_->draw(ctx);
}

PlatformView* HostingView::hitTest(Point pointInSuperview) { return PlatformView::hitTest(pointInSuperview); }

MouseEvent HostingView::local(const MouseEvent& e) const {
  MouseEvent m = e;
  m.location = convertFromWindow(e.location);
  return m;
}

void HostingView::mouseDown(const MouseEvent& e) { host_->sendMouse(local(e)); }
void HostingView::mouseDragged(const MouseEvent& e) { host_->sendMouse(local(e)); }
void HostingView::mouseUp(const MouseEvent& e) { host_->sendMouse(local(e)); }
void HostingView::rightMouseDown(const MouseEvent& e) { host_->sendMouse(local(e)); }
void HostingView::mouseMoved(const MouseEvent& e) { host_->sendMouse(local(e)); }
void HostingView::scrollWheel(const ScrollEvent& e) {
  ScrollEvent s = e;
  s.location = convertFromWindow(e.location);
  host_->sendScroll(s);
}
void HostingView::keyDown(const KeyEvent& e) {
  if (!host_->sendKey(e)) PlatformView::keyDown(e);
}
void HostingView::keyUp(const KeyEvent& e) { host_->sendKey(e); }

HostingView::~HostingView() {
  // Nothing reaches the view while its host goes (the host's presentations' windows post key changes).
  activation_.clear();
  systemSettings_ = Subscription();
  // A host shown elsewhere too stops reaching this view; an own one goes now, its represented views
  // leaving the window before the host goes, so that it forgets them as responders.
  if (host_->hostingView_ == this) host_->setHostingView(nullptr);
  host_.reset();
}
std::optional<Cursor> HostingView::hostCursor() const { return host_->cursor(); }

// ---- Represented views: platform views in declarative views ------------------------------------------

namespace {

using namespace internal;

struct RepresentableParams {
  std::function<std::unique_ptr<PlatformView>()> make;
  std::function<void(PlatformView&)> update;
  std::function<void(PlatformView&)> dismantle;
};

class RepresentableImpl final : public ViewImpl {
 public:
  RepresentableParams params;
  const void* kind() const override { return &typeid(RepresentableImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "PlatformView"; }
};


class RepresentableNode final : public Node, public RepresentedViewTarget, public KeyTarget, public RepresentedViewPlacement {
 public:
  ~RepresentableNode() override {
    if (!view_) return;
    if (viewAs<RepresentableImpl>().params.dismantle) viewAs<RepresentableImpl>().params.dismantle(*view_);
    // The windows forget the view (a first responder, the view under a press): the node has left its
    // host by now, so its window is not known any more.
    for (Window* w : Window::allWindows()) w->viewWillLeave(view_.get());
    // Nothing of the view points back at this node or its host any more: an event under way through it
    // (the key whose handler closed its sheet) still finishes in it before it goes.
    view_->setRepresentedPlacement(nullptr);
    view_->setDisplayHook(nullptr);
    EventDelivery::release(std::move(view_));
  }
  unsigned traits() const override { return kRepresentedView; }
  PlatformView* platformView() const { return view_.get(); }

  // ---- RepresentedViewPlacement
  PlatformView* hostingView() const override {
    ViewHost* h = host();
    return h ? h->hostingView() : nullptr;
  }
  Window* hostWindow() const override {
    ViewHost* h = host();
    PlatformView* hosting = h ? h->hostingView() : nullptr;
    return hosting ? hosting->window() : nullptr;
  }
  Point originInWindow() const override {
    ViewHost* h = host();
    PlatformView* hosting = h ? h->hostingView() : nullptr;
    // Outside a hosting view the represented view's window coordinates are this node's own space.
    if (!hosting) return {0, 0};
    const Rect at = hosting->rectInWindow();
    const Point inHosting = h->originInHostingView();
    const Rect f = frameInHost();
    return {at.minX() + inHosting.x + f.minX(), at.minY() + inHosting.y + f.minY()};
  }
  void passKeyToHost(const KeyEvent& e) override {
    ViewHost* h = host();
    if (!h) return keyFellThrough();
    // The chain goes on in the declarative views around this one; the host's update on the way may
    // remove this node (the key closed the sheet it is in).
    EventDelivery delivery;
    if (!keyFromNode(*h, this, e)) keyFellThrough();
  }

  void passScrollToHost(const ScrollEvent&) override { scrollPassed_ = true; }
  bool scrollEvent(const ScrollEvent& e, Point local) override {
    if (!view_) return false;
    PlatformView* target = hitTestFromRoot(*view_, local);
    if (!target) return false;
    const std::weak_ptr<bool> alive = alive_;
    EventDelivery delivery;
    ScrollEvent s = e;
    const Point origin = originInWindow();
    s.location = {local.x + origin.x, local.y + origin.y};
    scrollPassed_ = false;
    target->scrollWheel(s);
    // Gone with the scroll: nothing more of it is this node's.
    if (alive.expired()) return true;
    return !std::exchange(scrollPassed_, false);
  }
  bool mouseEvent(const MouseEvent& e, Point local) override {
    if (!view_) return false;
    EventDelivery delivery;
    // The represented views read window coordinates.
    MouseEvent m = e;
    const Point origin = originInWindow();
    m.location = {local.x + origin.x, local.y + origin.y};
    switch (e.type) {
      case MouseEvent::Type::down: {
        target_ = hitTestFromRoot(*view_, local);
        if (!target_) return false;
        // A view that can move the window starts a drag of the window the press landed in.
        if (e.button == MouseButton::left && target_->mouseDownCanMoveWindow())
          if (Window* w = Window::handlingMouseDown(); w && w->performDrag()) return true;
        e.button == MouseButton::right ? target_->rightMouseDown(m) : target_->mouseDown(m);
        return true;
      }
      case MouseEvent::Type::dragged:
        if (target_) target_->mouseDragged(m);
        return target_ != nullptr;
      case MouseEvent::Type::up: {
        PlatformView* t = std::exchange(target_, nullptr);
        if (t) t->mouseUp(m);
        return t != nullptr;
      }
      case MouseEvent::Type::moved:
      case MouseEvent::Type::entered:
        track(m, true);
        return true;
      case MouseEvent::Type::exited: track(m, false); return true;
    }
    return false;
  }
  std::optional<Cursor> cursorAt(Point local) override {
    if (!view_) return std::nullopt;
    PlatformView* v = hitTestFromRoot(*view_, local);
    const Point origin = originInWindow();
    const Point inWindow{local.x + origin.x, local.y + origin.y};
    for (; v; v = v->superview())
      if (auto c = v->cursorAt(v->convertFromWindow(inWindow))) return c;
    return std::nullopt;
  }
  // A represented view with a view inside that takes keys takes the host's keyboard focus (by a click or
  // Tab): the window's responder goes to that view (keyView), and the host's focus reads as this node
  // while it is there.
  bool acceptsFocus() const override { return isEnabled() && firstKeyView(view_.get()); }
  // The keys reach the view through the responder chain that starts at it (keyToFocus), not here.
  bool handleKey(const KeyEvent&) override { return false; }
  PlatformView* keyView(std::optional<Point> local) override {
    if (!view_) return nullptr;
    if (local) {
      for (PlatformView* v = hitTestFromRoot(*view_, *local); v; v = v->superview())
        if (v->acceptsFirstResponder()) return v;
      return nullptr;
    }
    return firstKeyView(view_.get());
  }
  PlatformView* representedView() const override { return view_.get(); }
  bool performKeyEquivalent(const KeyEvent& e) override {
    if (!view_ || view_->isHidden()) return false;
    const std::weak_ptr<bool> alive = alive_;
    EventDelivery delivery;
    const bool taken = view_->performKeyEquivalent(e);
    if (!alive.expired() && host()) host()->requestDisplay();
    return taken;
  }
  // In a host in no window the view itself takes the keys while this node is focused (a window's
  // responder tells its views itself).
  void focusChanged(bool focused) override {
    if (!view_ || (host() && host()->focusWindow())) return;
    focused ? view_->becomeFirstResponder() : view_->resignFirstResponder();
  }
  void describeAccessibility(AXNodeInfo& info) override {
    if (!view_) return;
    info.platformView = view_.get();
    info.role = view_->accessibilityRole();
    info.label = view_->accessibilityLabel();
    info.value = view_->accessibilityValue();
    if (!view_->accessibilityIdentifier().empty()) info.identifier = view_->accessibilityIdentifier();
    for (const auto& a : view_->accessibilityCustomActions()) {
      auto perform = a.perform;
      info.actions.push_back({a.name, [perform] { perform(); }});
    }
  }

 protected:
  void update(UpdatePass&) override {
    const auto& p = viewAs<RepresentableImpl>().params;
    if (!view_ && p.make) {
      view_ = p.make();
      if (view_) {
        view_->setRepresentedPlacement(this);
        if (hostWindow()) view_->hostWindowDidChange();
        view_->setHostScale(environment().get(env::displayScale));
        ViewHost* h = host();
        view_->setDisplayHook([h] {
          if (h) h->requestDisplay();
        });
      }
    }
    if (view_ && p.update) p.update(*view_);
  }
  Size measure(const ProposedSize& p) override { return view_ ? view_->sizeThatFits(p) : p.replacingUnspecified({10, 10}); }
  void layoutContents(Size size, UpdatePass*) override {
    if (!view_) return;
    view_->setFrame(Rect{0, 0, size.width, size.height});
    if (!laidOut_) {
      laidOut_ = true;
      view_->invalidateCursorRects();
    }
  }
  void draw(GraphicsContext& ctx, Size) override {
    if (view_) view_->display(ctx);
  }
  bool hitsSelf(Point local, Size) const override { return view_ && hitTestFromRoot(*view_, local) != nullptr; }

 private:
  // The first shown view, `v` itself first and then depth first, that accepts first responder.
  static PlatformView* firstKeyView(PlatformView* v) {
    if (!v || v->isHidden()) return nullptr;
    if (v->acceptsFirstResponder()) return v;
    for (const auto& s : v->subviews())
      if (PlatformView* k = firstKeyView(s.get())) return k;
    return nullptr;
  }
  void track(const MouseEvent& m, bool inside) { sendTrackingEvents(*view_, m, inside); }
  std::unique_ptr<PlatformView> view_;
  PlatformView* target_{nullptr};
  bool laidOut_{false};
  bool scrollPassed_{false};  // the represented views let the scroll under way go by
  // Expires with the node, which a key or click passed on from its view may remove.
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

std::unique_ptr<Node> RepresentableImpl::makeNode() const { return std::make_unique<RepresentableNode>(); }

void visitRepresented(Node* n, const std::function<void(RepresentableNode&)>& fn) {
  if (!n || !n->subtreeHas(Node::kRepresentedView)) return;
  if (auto* r = dynamic_cast<RepresentableNode*>(n)) fn(*r);
  for (const auto& c : n->children()) visitRepresented(c.get(), fn);
}
}  // namespace

PlatformView* representedViewAt(ViewHost& host, Point hostPoint) {
  Node* hit = host.root() ? host.root()->hitTest(hostPoint) : nullptr;
  for (Node* n = hit; n; n = n->parent())
    if (auto* r = dynamic_cast<RepresentableNode*>(n)) {
      if (!r->platformView()) return nullptr;
      return hitTestFromRoot(*r->platformView(), n->convertFromHost(hostPoint));
    }
  return nullptr;
}

void notifyRepresentedViewsOfWindow(ViewHost& host) {
  visitRepresented(host.root(), [](RepresentableNode& r) {
    if (PlatformView* v = r.platformView()) v->hostWindowDidChange();
  });
  for (const auto& p : host.presentations())
    if (p->contentHost()) notifyRepresentedViewsOfWindow(*p->contentHost());
}

View PlatformViewRepresentable(std::function<std::unique_ptr<PlatformView>()> make, std::function<void(PlatformView&)> update,
                               std::function<void(PlatformView&)> dismantle) {
  auto impl = std::make_shared<RepresentableImpl>();
  impl->params = {std::move(make), std::move(update), std::move(dismantle)};
  return View(std::move(impl));
}

void sendTrackingEvents(PlatformView& root, const MouseEvent& m, bool inside, bool keyActive) {
  std::function<void(PlatformView&)> visit = [&](PlatformView& v) {
    const Point local = v.convertFromWindow(m.location);
    for (auto& area : v.trackingAreas()) {
      if ((area.options & kTrackingActiveInKeyWindow) && !(area.options & kTrackingActiveAlways) && !keyActive) continue;
      const Rect r = (area.options & kTrackingInVisibleRect) ? v.bounds() : area.rect;
      const bool now = inside && r.contains(local);
      if (now && !area.inside) {
        area.inside = true;
        v.mouseEntered(m, area);
      } else if (!now && area.inside) {
        area.inside = false;
        v.mouseExited(m, area);
      }
      if (now && (area.options & kTrackingMouseMoved)) v.mouseMoved(m);
    }
    for (const auto& s : v.subviews()) visit(*s);
  };
  visit(root);
}

}  // namespace quillmere::platform::ui
