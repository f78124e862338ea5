/*
 * Keeps a node tree for a root view current, laid out and drawable, and gives presentations their
 * key handlers and windows. Changes leave marks (a dirty root, dirty nodes, a dirty layout), and
 * updateIfNeeded turns the marks into passes: rebuild or refresh nodes, lay out, then run the
 * queued callbacks once the pass has closed. Size queries and drawing call it first, so they
 * answer for the changes made so far; otherwise a single posted task on the loop does. inPass_
 * tells work inside a pass, which the running loop picks up, from work that has to post a new one.
 */
#include "platform/ui/ViewHost.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/foundation/DebugCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/EventDelivery.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/PresentationWindow.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Pointer.h"

namespace quillmere::platform::ui {

namespace {
// The place on the key path of each open popover and menu, for as long as its host shows it.
std::map<const Presentation*, std::unique_ptr<TransientSurface>>& surfaces() {
  // One table for all hosts, keyed by the presentation's address, so an entry has to go before
  // that address can be reused.
  static std::map<const Presentation*, std::unique_ptr<TransientSurface>> open;
  return open;
}
void forgetSurface(const Presentation* p) {
  auto it = surfaces().find(p);
  if (it == surfaces().end()) return;
  // Out of the table before it goes: its handlers hold nothing of the table.
  std::unique_ptr<TransientSurface> gone = std::move(it->second);
  surfaces().erase(it);
}
}  // namespace

namespace {
MainLoop* installedLoop() { return Platform::installed() ? Platform::current().mainLoop : nullptr; }
}  // namespace

ViewHost::ViewHost(View root, Options options)
    : rootView_(std::move(root)), options_(std::move(options)), environment_(options_.environment) {
  loop_ = options_.loop ? options_.loop : installedLoop();
  // Here the engine from the options replaces one already in the environment; the later setters
  // fill it in only where the new environment has none.
  if (options_.textEngine) environment_ = environment_.setting(env::textEngine, options_.textEngine);
  press_ = std::make_unique<Press>();
  // The first layout waits for the proposal a window or view sets next, or for whoever asks for a size
  // or a drawing: laid out at once, a window's content would be laid out twice, ideal-sized first.
  mountPass();
}

void ViewHost::mountPass() {
  // With the layout held, needsUpdate ignores layoutDirty_, so the nodes are mounted and the loop
  // ends with the layout still marked for the next caller.
  layoutHeld_ = true;
  updateIfNeeded();
  layoutHeld_ = false;
}

ViewHost::~ViewHost() {
  *alive_ = false;
  // A presentation kept elsewhere for a moment no longer reaches this host.
  for (auto& p : presentations_) {
    p->owner_ = nullptr;
    forgetSurface(p.get());
  }
  presentations_.clear();
  // Teardown needs a pass of its own: disappearTree may queue callbacks in it, and they run while
  // the nodes still exist, before root_ is reset.
  UpdatePass pass;
  pass.host = this;
  if (root_) root_->disappearTree(pass);
  for (auto& fn : pass.after) fn();
  root_.reset();
}

void ViewHost::setRootView(View root) {
  rootView_ = std::move(root);
  rootDirty_ = true;
  updateIfNeeded();
}

void ViewHost::setEnvironment(EnvironmentValues environment) {
  if (options_.textEngine && !environment.has(env::textEngine))
    environment = environment.setting(env::textEngine, options_.textEngine);
  environment_ = std::move(environment);
  rootDirty_ = true;
  updateIfNeeded();
}

void ViewHost::setEnvironmentForNextPass(EnvironmentValues environment) {
  // Nothing would run a posted pass without a loop, so this falls back to the immediate setter.
  if (!loop_) return setEnvironment(std::move(environment));
  if (options_.textEngine && !environment.has(env::textEngine))
    environment = environment.setting(env::textEngine, options_.textEngine);
  environment_ = std::move(environment);
  rootDirty_ = true;
  // Several calls in one turn share a pass: postUpdate does nothing while an update is posted, and
  // that update reads the last environment set.
  postUpdate();
  requestDisplay();
}

void ViewHost::setProposal(ProposedSize proposal) {
  // An equal proposal returns before anything is marked, so setting the same size repeatedly costs
  // no layout.
  if (proposal == proposal_) return;
  proposal_ = proposal;
  layoutDirty_ = true;
  updateIfNeeded();
}

Size ViewHost::size() {
  updateIfNeeded();
  return size_;
}

Size ViewHost::fittingSize() { return sizeThatFits(ProposedSize::unspecified()); }

Size ViewHost::sizeThatFits(const ProposedSize& proposal) {
  updateIfNeeded();
  // Measures without placing: size_ and the current proposal stay as they are.
  return root_ ? root_->sizeThatFits(proposal) : Size{};
}

Duration ViewHost::now() const { return loop_ ? loop_->clock().uptime() : Duration{0}; }

UserDefaults* ViewHost::defaults() const {
  if (options_.defaults) return options_.defaults;
  if (Platform::installed() && Platform::current().defaults) return &Platform::current().defaults->standard();
  return nullptr;
}

TextEngine& ViewHost::textEngine() const { return textEngineOf(environment_); }

Node* ViewHost::nodeWithSerial(uint64_t serial) const {
  Node* node = nodes_.find(serial);
  QUILLMERE_DEBUG_CHECK(!node || (node->serial() == serial && node->host() == this), "the node index holds a node that left the host");
  return node;
}

void ViewHost::NodeIndex::insert(uint64_t serial, Node* node) {
  // The usual case: a serial above the last one is appended without a search. An empty list takes
  // this path too, since back() needs an entry.
  if (entries_.empty() || entries_.back().first < serial) {
    entries_.emplace_back(serial, node);
    return;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), serial, [](const auto& e, uint64_t s) { return e.first < s; });
  if (it != entries_.end() && it->first == serial) {
    // The serial's own hole is filled again, so it no longer counts as one; holes_ has to match
    // the number of null entries for erase to compact at the right time.
    if (!it->second) --holes_;
    it->second = node;
    return;
  }
  entries_.insert(it, {serial, node});
}

void ViewHost::NodeIndex::erase(uint64_t serial) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), serial, [](const auto& e, uint64_t s) { return e.first < s; });
  // An unknown serial or an existing hole changes nothing, so erasing twice does not count a hole
  // twice.
  if (it == entries_.end() || it->first != serial || !it->second) return;
  it->second = nullptr;
  // Compacts once there are at least 65 holes and they make up more than half of the entries,
  // holes included. With 100 entries the 65th hole triggers it and leaves 35; with 200 entries it
  // waits for the 101st.
  if (++holes_ > 64 && holes_ > entries_.size() / 2) {
    std::erase_if(entries_, [](const auto& e) { return e.second == nullptr; });
    holes_ = 0;
  }
}

Node* ViewHost::NodeIndex::find(uint64_t serial) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), serial, [](const auto& e, uint64_t s) { return e.first < s; });
  // A hole answers null just as an unknown serial does.
  return it != entries_.end() && it->first == serial ? it->second : nullptr;
}

// ---- Updates -----------------------------------------------------------------------------------------

void ViewHost::scheduleUpdate(Node& node) {
  ++marks_;
  dirty_[node.serial()] = &node;
  // The last animating or animation-disabling transaction wins. A plain one leaves the pending one
  // alone, so an animated change followed by a plain change before the same pass still animates.
  const Transaction& t = currentTransaction();
  if (t.animates() || t.disablesAnimations || !pendingTransaction_.animation) {
    if (t.animates() || t.disablesAnimations) pendingTransaction_ = t;
  }
  // Inside a pass the mark is enough: the rounds of runPass or the next iteration of
  // updateIfNeeded find it.
  if (inPass_) return;
  postUpdate();
  requestDisplay();
}

void ViewHost::postUpdate() {
  if (inPass_ || !loop_ || updatePosted_ || held_) return;
  updatePosted_ = true;
  // The posted task may outlive the host, so it checks this token before it touches any member.
  std::weak_ptr<bool> alive = alive_;
  loop_->post([this, alive] {
    if (alive.expired()) return;
    // Cleared before the update, so that a callback run by it can post the next one.
    updatePosted_ = false;
    // The host may have been held after the task was posted; the marks stay, and setHeld posts
    // again on release if nodes or the layout are dirty.
    if (!held_) updateIfNeeded();
  });
}

void ViewHost::setHeld(bool held) {
  held_ = held;
  if (!held_ && (!dirty_.empty() || layoutDirty_)) postUpdate();
}

void ViewHost::unscheduleUpdate(Node& node) { dirty_.erase(node.serial()); }

void ViewHost::requestLayout() {
  layoutDirty_ = true;
  postUpdate();
}

void ViewHost::requestDisplay() {
  if (options_.onNeedsDisplay) options_.onNeedsDisplay();
}

void ViewHost::registerNode(Node& node) {
  nodes_.insert(node.serial(), &node);
  // Kept in ascending order, which the binary search in unregisterNode relies on.
  if (node.traits() & Node::kKeyboardShortcut)
    shortcuts_.insert(std::lower_bound(shortcuts_.begin(), shortcuts_.end(), node.serial()), node.serial());
}

std::vector<Node*> ViewHost::keyboardShortcutNodes() const {
  std::vector<Node*> out;
  out.reserve(shortcuts_.size());
  for (uint64_t serial : shortcuts_)
    if (Node* n = nodeWithSerial(serial)) out.push_back(n);
  return out;
}

// Clears the node from each place that keeps it by serial or pointer: the index, the dirty map,
// focus, shortcuts, hover and the press. A new member that remembers nodes needs its line here.
void ViewHost::unregisterNode(Node& node) {
  QUILLMERE_DEBUG_CHECK(nodes_.find(node.serial()) == &node || !nodes_.find(node.serial()), "a node unregistered under another's serial");
  nodes_.erase(node.serial());
  dirty_.erase(node.serial());
  if (focused_ == node.serial()) focused_ = 0;
  // By serial alone: a node being destroyed no longer answers its own traits.
  if (auto it = std::lower_bound(shortcuts_.begin(), shortcuts_.end(), node.serial()); it != shortcuts_.end() && *it == node.serial())
    shortcuts_.erase(it);
  hovered_.erase(std::remove(hovered_.begin(), hovered_.end(), node.serial()), hovered_.end());
  if (press_) press_->forget(node.serial());
}

void ViewHost::afterUpdate(std::function<void()> fn) {
  afterPass_.push_back(std::move(fn));
  // Posts nothing during a pass, whose end runs the function anyway. Without a loop the function
  // waits for the next call of updateIfNeeded, which runs a pass for it even if nothing is dirty.
  postUpdate();
}

void ViewHost::whenSettled(std::function<void()> fn) {
  if (!inPass_) return fn();
  whenSettled_.push_back(std::move(fn));
}

void ViewHost::rebuildRoot(UpdatePass& pass) {
  rootDirty_ = false;
  // A root node that accepts the new view is kept and handed the view; otherwise the whole tree is
  // replaced.
  if (root_ && root_->accepts(rootView_)) {
    root_->receive(rootView_, environment_, pass);
    return;
  }
  if (root_) {
    root_->disappearTree(pass);
    // The empty callback exists to own the old tree, which so lives until the pass's callbacks
    // have run. It is a shared_ptr because std::function needs a copyable callable.
    std::shared_ptr<Node> doomed(root_.release());
    pass.after.push_back([doomed] {});
  }
  pass.initialMount = true;
  root_ = rootView_.impl().makeNode();
  root_->mount(*this, nullptr, Element{rootView_, 0}, environment_, pass);
  pass.initialMount = false;
  layoutDirty_ = true;
}

void ViewHost::runPass(UpdatePass& pass) {
  if (rootDirty_ || !root_) rebuildRoot(pass);
  // Refreshing can mark more nodes, which take another round. The bound stops nodes that keep
  // marking each other; what is left stays in dirty_ for the next pass.
  for (int round = 0; round < 64 && !dirty_.empty(); ++round) {
    std::vector<Node*> batch;
    for (auto& [serial, node] : dirty_) batch.push_back(node);
    // Ancestors first: if nodes at depths 2 and 5 are both dirty, refreshing the one at 2 may
    // already take care of the one at 5.
    std::sort(batch.begin(), batch.end(), [](Node* a, Node* b) { return a->depth() < b->depth(); });
    for (Node* n : batch) {
      // An ancestor's update may have refreshed (or removed) it already. A node marked again while it
      // updated schedules itself anew for the next round.
      if (!dirty_.count(n->serial())) continue;
      dirty_.erase(n->serial());
      if (nodes_.find(n->serial())) n->refresh(pass);
    }
  }
}

void ViewHost::updateIfNeeded() {
  // A call from inside a pass returns at once, so code running there can still see the old size.
  if (inPass_) return;
  // One iteration is one pass. Callbacks may leave new marks, which the next iteration takes; the
  // limit ends a cycle that never settles.
  for (int iteration = 0; iteration < 32; ++iteration) {
    if (!needsUpdate() && afterPass_.empty()) {
      if (whenSettled_.empty()) break;
      // Taken out before running: inPass_ is false here, so a callback may call updateIfNeeded
      // again, and the nested call must not find the same functions.
      std::vector<std::function<void()>> settled = std::exchange(whenSettled_, {});
      for (auto& fn : settled) fn();
      if (!needsUpdate() && afterPass_.empty()) break;
    }
    inPass_ = true;
    UpdatePass pass;
    pass.host = this;
    pass.now = now();
    pass.id = ++passId_;
    // Taken at the start, so changes made during this pass collect their transaction for the next
    // one.
    pass.transaction = std::exchange(pendingTransaction_, Transaction());
    withoutTracking([&] {
      runPass(pass);
      if (layoutDirty_ && !layoutHeld_) layout(&pass);
    });
    // Closed before the callbacks, so that they can change state, post updates or ask for a size
    // as any outside code can.
    inPass_ = false;
    std::vector<std::function<void()>> after = std::move(pass.after);
    // Moved out first, since a callback may call afterUpdate; what it adds goes to the next
    // iteration instead of growing the list being walked.
    std::vector<std::function<void()>> extra = std::move(afterPass_);
    afterPass_.clear();
    for (auto& fn : after) fn();
    for (auto& fn : extra) fn();
    if (pass.transaction.completion) {
      auto completion = pass.transaction.completion;
      // Read after the layout, so animations noted in this pass count. It covers the host's
      // longest animation, not just this transaction's: ending at 5.3 s with the clock at 5.0 s,
      // the completion waits 0.3 s.
      const Duration until = remainingAnimationTime();
      if (loop_ && until > Duration{0}) {
        // A one-shot timer: dropping its handle does not cancel it.
        loop_->after(until, [completion] { (*completion)(); });
      } else if (loop_) {
        // With nothing to wait for, the completion still comes on a later turn, not inside the
        // caller's update; without a loop it runs at once.
        loop_->post([completion] { (*completion)(); });
      } else {
        (*completion)();
      }
    }
    collectPreferences();
  }
  // Passes that never settled leave nothing waiting for them.
  for (auto& fn : std::exchange(whenSettled_, {})) fn();
  requestDisplay();
  if (!presentations_.empty() || presentedBy_) updatePresentationWindows();
}

void ViewHost::layout(UpdatePass* pass) {
  // Cleared before measuring, so a layout requested while this one runs stays marked and gets
  // another pass.
  layoutDirty_ = false;
  if (!root_) return;
  // The root chooses its size and is placed at that, not at the proposal: offered 400 by 300 and
  // answering 250 by 40, it gets the frame 0, 0, 250, 40.
  size_ = root_->sizeThatFits(proposal_);
  root_->place(Rect{0, 0, size_.width, size_.height}, pass);
  // The content may have moved under a resting pointer, so hover is worked out again without a
  // mouse event.
  if (lastPointer_) updateHover(*lastPointer_);
}

// ---- Animation bookkeeping -------------------------------------------------------------------------

void ViewHost::noteAnimation(Duration until) {
  // The argument is a time on the host's clock, not a length; a shorter animation noted later does
  // not cut the end short.
  animationsUntil_ = std::max(animationsUntil_, until);
  requestDisplay();
}

bool ViewHost::isAnimating() { return now() < animationsUntil_; }

Duration ViewHost::remainingAnimationTime() {
  const Duration n = now();
  return animationsUntil_ > n ? animationsUntil_ - n : Duration{0};
}

void ViewHost::scheduleRemovalSweep(Duration at) {
  if (!loop_) {
    sweepRemovals();
    return;
  }
  // An earlier or equal timer serves this request too, because its sweep looks for what is still
  // pending. With one set for 2.0 s, a request for 2.5 s returns here and one for 1.5 s replaces
  // it.
  if (removalAt_ && *removalAt_ <= at && removalTimer_.isActive()) return;
  removalAt_ = at;
  std::weak_ptr<bool> alive = alive_;
  removalTimer_ = loop_->after(at - now(), [this, alive] {
    if (alive.expired()) return;
    // Reset first, so the sweep can schedule the next removal without being compared to the time
    // just reached.
    removalAt_.reset();
    sweepRemovals();
  });
}

void ViewHost::sweepRemovals() {
  if (!root_) return;
  UpdatePass pass;
  pass.host = this;
  pass.now = now();
  pass.id = ++passId_;
  if (root_->removalsBelow_ > 0 && root_->sweepRemoved(pass.now, pass)) {
    layoutDirty_ = true;
    // Marked as a pass so that requests made during the layout post nothing and cannot re-enter
    // it; the updateIfNeeded at the end handles them.
    inPass_ = true;
    layout(&pass);
    inPass_ = false;
  }
  for (auto& fn : pass.after) fn();
  // Later removals still pending get their own sweep.
  std::optional<Duration> next;
  std::function<void(Node*)> scan = [&](Node* n) {
    // Finds the earliest removal time left, going down only into subtrees whose count says they
    // hold removals.
    for (const auto& c : n->children()) {
      if (c->isRemoving() && c->removeAt_ && (!next || *c->removeAt_ < *next)) next = c->removeAt_;
      if (c->removalsBelow_ > 0) scan(c.get());
    }
  };
  scan(root_.get());
  if (next) scheduleRemovalSweep(*next);
  requestDisplay();
  updateIfNeeded();
}

// ---- Drawing -----------------------------------------------------------------------------------------

void ViewHost::draw(GraphicsContext& ctx) {
  updateIfNeeded();
  if (root_) root_->render(ctx);
}

Bitmap ViewHost::render(double scale) {
  updateIfNeeded();
  Size s = size_;
  // Each side is at least 1 point, so an empty root still gives a bitmap that can be drawn into: 0
  // by 20 becomes 1 by 20.
  Bitmap bitmap(Size{std::max(1.0, s.width), std::max(1.0, s.height)}, scale);
  GraphicsContext ctx(bitmap, appearanceOf(environment_));
  draw(ctx);
  return bitmap;
}

// ---- Presentations -----------------------------------------------------------------------------------

PlatformView* ViewHost::hostingView() const {
  // A presented host has no view of its own and asks its presenter, through as many levels as
  // presentations are nested.
  if (hostingView_) return hostingView_;
  return presentedBy_ && presentedBy_->owner_ ? presentedBy_->owner_->hostingView() : nullptr;
}

Point ViewHost::originInHostingView() {
  if (hostingView_ || !presentedBy_ || !presentedBy_->owner_) return {0, 0};
  ViewHost& owner = *presentedBy_->owner_;
  const Point outer = owner.originInHostingView();
  const Rect r = presentationFrame(owner, *presentedBy_);
  // Offsets add up level by level: a popover at 40, 60 in a sheet whose content starts at 100, 20
  // gives 140, 80.
  return {outer.x + r.minX(), outer.y + r.minY()};
}

void ViewHost::addPresentation(std::shared_ptr<Presentation> p) {
  p->owner_ = this;
  // A menu shown in a window of its own stands on the key path itself (MenuWindow).
  const auto* menu = dynamic_cast<const MenuPresentation*>(p.get());
  if (p->kind() == Presentation::Kind::popover || (p->kind() == Presentation::Kind::menu && !(menu && menu->window()))) {
    // Open popovers and menus take keys before the key window.
    const std::weak_ptr<Presentation> weak = p;
    // The handlers hold the presentation weakly, so its entry in the table does not keep it alive;
    // once it is gone they answer false or null or do nothing.
    TransientSurface::Handlers h;
    if (p->kind() == Presentation::Kind::popover) {
      h.key = [weak](const KeyEvent& e) {
        const auto shown = weak.lock();
        return shown && shown->contentHost() && shown->contentHost()->sendKey(e);
      };
    } else {
      h.key = [weak](const KeyEvent& e) {
        const auto shown = weak.lock();
        // Escape is left untaken; any other key counts as taken, whether or not menuKey had a use
        // for it.
        if (!shown || e.keyCode == KeyCode::escape) return false;
        menuKey(*shown, e);
        return true;
      };
    }
    h.cancel = [weak] {
      if (const auto shown = weak.lock()) shown->dismiss();
    };
    h.isOpen = [weak] {
      const auto shown = weak.lock();
      // False from the moment of dismissal, even while the entry is still in the table.
      return shown && shown->isPresented() && shown->owner_;
    };
    h.window = [weak]() -> Window* {
      const auto shown = weak.lock();
      PlatformView* hosting = shown && shown->owner_ ? shown->owner_->hostingView() : nullptr;
      return hosting ? hosting->window() : nullptr;
    };
    const auto kind = p->kind() == Presentation::Kind::menu ? TransientSurface::Kind::menu : TransientSurface::Kind::popover;
    surfaces()[p.get()] = std::make_unique<TransientSurface>(kind, std::move(h));
  }
  if (p->content_) {
    // Set before the notification below, because the content host reaches the hosting view and its
    // window through this pointer.
    p->content_->presentedBy_ = p.get();
    // Its represented views are now in this host's window.
    notifyRepresentedViewsOfWindow(*p->content_);
  }
  presentations_.push_back(std::move(p));
  requestDisplay();
}

void ViewHost::removePresentation(const Presentation* p) {
  forgetSurface(p);
  auto it = std::find_if(presentations_.begin(), presentations_.end(), [&](const auto& x) { return x.get() == p; });
  if (it == presentations_.end()) return;
  // Keeps the presentation alive past its removal from the list, which may have held the last
  // reference, until its window is released.
  const std::shared_ptr<Presentation> gone = *it;
  presentations_.erase(it);
  gone->releaseWindow();
  requestDisplay();
}

void ViewHost::updatePresentationWindows() {
  // Updating a window can run an update that ends here again; the inner call returns and the outer
  // one finishes the placing.
  if (placingWindows_) return;
  placingWindows_ = true;
  PlatformView* hosting = hostingView();
  Window* window = hosting ? hosting->window() : nullptr;
  // A copy: placing a window may run updates that change the list.
  const std::vector<std::shared_ptr<Presentation>> shown = presentations_;
  for (const auto& p : shown) {
    if (!p->isPresented() || p->kind() == Presentation::Kind::menu) continue;
    // Made once, and not before this host is in a window; a sheet or popover also needs content,
    // while alerts and dialogs do without.
    if (!p->window_ && window && (p->content_ || p->kind() == Presentation::Kind::alert ||
                                  p->kind() == Presentation::Kind::confirmationDialog))
      p->window_ = std::make_unique<PresentationWindow>(p, *window);
    if (auto* w = dynamic_cast<PresentationWindow*>(p->window_.get())) w->update();
  }
  // This host's own window follows its size.
  if (presentedBy_)
    if (auto* w = dynamic_cast<PresentationWindow*>(presentedBy_->window_.get())) w->update();
  placingWindows_ = false;
}

Presentation::Presentation() = default;

Presentation::~Presentation() {
  releaseWindow();
  // The content host may outlive its presentation, so the pointer back is cleared, unless it
  // already names another.
  if (content_ && content_->presentedBy_ == this) content_->presentedBy_ = nullptr;
}

void Presentation::releaseWindow() {
  if (!window_) return;
  // window_ is emptied first, so a call that comes back here while the window is ordered out finds
  // nothing to do.
  std::unique_ptr<Window> window = std::move(window_);
  window->orderOut();
  // Its own click may be under way.
  EventDelivery::release(std::move(window));
}

Node* Presentation::anchor() const { return owner_ ? owner_->nodeWithSerial(anchorSerial_) : nullptr; }

bool Presentation::choose(const std::string& title) {
  for (const auto& a : actions_) {
    if (a.title != title) continue;
    // The first action with the title decides: if it is disabled the answer is false, even if a
    // later one shares the title.
    if (!a.enabled) return false;
    // Copied because dismiss runs onDismiss_, which may let go of the actions this reference
    // points into.
    auto perform = a.perform;
    dismiss();
    if (perform) perform();
    return true;
  }
  return false;
}

void Presentation::dismiss() {
  if (!presented_) return;
  // Cleared before the window and the callback are touched, so a nested dismiss returns early and
  // onDismiss_ runs once.
  presented_ = false;
  // Off the screen at once; the window goes when the presenter lets the presentation go.
  if (window_) window_->orderOut();
  if (onDismiss_) onDismiss_();
}

// ---- Preferences -------------------------------------------------------------------------------------

}  // namespace quillmere::platform::ui
