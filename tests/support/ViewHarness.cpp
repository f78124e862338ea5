/*
 * Queries settle the host, walk its node tree and hand back NodeRefs, which keep a serial number
 * and not a pointer, so they survive updates that replace nodes. Input goes into the host as
 * mouse, scroll or key events, and the harness settles after each one, so the next call sees its
 * effects. Settling can run work that destroys a presented host, so methods such as
 * accessibility() and render() test alive() once it is done. Presentations are searched from the
 * newest back, and one with a content host of its own is driven through a second harness on the
 * same loop.
 */
#include "tests/support/ViewHarness.h"

#include <functional>
#include <sstream>

#include "platform/ui/EventMonitor.h"
#include "platform/ui/KeyPath.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/MetricsTableTextEngine.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"
#include "platform/ui/internal/Primitives.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Visits parents before children. A false answer skips that node's children but not its siblings,
// so a visitor that wants to end the search must keep answering false. A null start, as from a
// lost NodeRef, visits nothing.
void walk(Node* n, const std::function<bool(Node*)>& visit) {
  if (!n) return;
  if (!visit(n)) return;
  for (const auto& c : n->children()) walk(c.get(), visit);
}

std::string labelOf(Node* n) {
  // A label set explicitly on an accessibility node wins over what the node says of itself.
  if (auto* a = dynamic_cast<AccessibilityNode*>(n); a && a->params().label) return *a->params().label;
  AXNodeInfo info;
  n->describeAccessibility(info);
  // A label without a role is ignored, so the node counts as unlabelled.
  if (!info.role.empty() && info.label) return *info.label;
  return {};
}

}  // namespace

// ---- NodeRef -----------------------------------------------------------------------------------------

Node* NodeRef::node() const { return host_ && !alive_.expired() ? host_->nodeWithSerial(serial_) : nullptr; }

Rect NodeRef::frame() const {
  Node* n = node();
  return n ? n->frameInHost() : Rect{};
}

// Adds up the presented origins of all ancestors, so a parent in mid-animation shifts the result:
// a node at (5, 5) in a parent presented at (10, 0) under a root at the origin is at (15, 5).
Rect NodeRef::presentedFrame() const {
  Node* n = node();
  if (!n) return {};
  Rect r = n->presentedFrame();
  Point origin{0, 0};
  for (Node* p = n->parent(); p; p = p->parent()) {
    const Rect pf = p->presentedFrame();
    origin.x += pf.minX();
    origin.y += pf.minY();
  }
  return r.offsetBy(origin.x, origin.y);
}

std::string NodeRef::text() const {
  std::string out;
  walk(node(), [&](Node* n) {
    // Ends the search once text is found; a Text with an empty string leaves out empty, and the
    // walk goes on to the next one.
    if (!out.empty()) return false;
    if (auto* t = dynamic_cast<TextNode*>(n)) {
      out = t->text();
      return false;
    }
    return true;
  });
  return out;
}

std::string NodeRef::allText() const {
  std::string out;
  walk(node(), [&](Node* n) {
    if (auto* t = dynamic_cast<TextNode*>(n)) {
      if (!out.empty()) out += ' ';
      out += t->text();
    }
    return true;
  });
  return out;
}

bool NodeRef::isEnabled() const {
  Node* n = node();
  return n && n->isEnabled();
}

bool NodeRef::isHidden() const {
  // A node that is gone counts as hidden, while presentedOpacity() answers 1 for it.
  if (!node()) return true;
  for (Node* n = node(); n; n = n->parent())
    if (n->isHidden()) return true;
  // A .hidden() under the node found (between it and its content) hides it too.
  for (Node* n = node(); n && n->children().size() == 1;) {
    n = n->children().front().get();
    if (n->isHidden()) return true;
  }
  return false;
}

double NodeRef::presentedOpacity() const {
  // The view's own opacity modifiers may sit under the node found (between it and its content).
  double o = 1;
  for (Node* n = node(); n; n = n->parent()) o *= n->presentedOpacity();
  Node* n = node();
  // Starts below the node, whose own opacity the loop above has already multiplied in. A parent at
  // 0.5 and an only child at 0.8 give 0.4.
  while (n && n->children().size() == 1) {
    n = n->children().front().get();
    o *= n->presentedOpacity();
  }
  return o;
}

// ---- Harness -----------------------------------------------------------------------------------------

ViewHarness::ViewHarness(VirtualMainLoop& loop, View root, HarnessOptions options) : loop_(&loop), scale_(options.scale) {
  ViewHost::Options o;
  o.loop = &loop;
  EnvironmentValues e = options.environment;
  // The scale option replaces any display scale in the given environment, whereas a text engine
  // already set there is kept over the metrics table.
  e = e.setting(env::displayScale, options.scale);
  if (options.metricsTable && !e.has(env::textEngine)) e = e.setting(env::textEngine, &metricsTableTextEngine());
  o.environment = e;
  owned_ = std::make_unique<ViewHost>(std::move(root), std::move(o));
  host_ = owned_.get();
  // Must be set before settle(), which returns early while the token is empty.
  hostAlive_ = host_->aliveToken();
  // Proposed before the first settle so that the first update already uses this size.
  if (options.size) host_->setProposal(*options.size);
  settle();
}

// Borrows the host: owned_ stays empty and the token tells when the host has gone. Without a loop,
// settling only updates the host and the clock cannot be moved.
ViewHarness::ViewHarness(ViewHost& host, VirtualMainLoop* loop) : hostAlive_(host.aliveToken()), loop_(loop), host_(&host) {
  scale_ = host.environment().get(env::displayScale);
}

ViewHarness::~ViewHarness() = default;

NodeRef ViewHarness::find(const std::string& query) {
  settle();
  for (auto& r : findAll(query)) return r;
  // Serial 0 stands for no match and must never resolve to a node; the search in findText relies
  // on that too. The query is kept for messages.
  return NodeRef(host_, 0, query);
}

std::vector<NodeRef> ViewHarness::findAll(const std::string& query) {
  if (!alive()) return {};
  host_->updateIfNeeded();
  // Built before the walk, which can only see nodes that exist.
  internal::buildAllLazyContent(*host_);
  std::vector<NodeRef> byId, byLabel, byText;
  walk(host_->root(), [&](Node* n) {
    // A view on its way out is skipped with everything inside it, so it is no longer found while
    // its removal is still running.
    if (n->isRemoving()) return false;
    // A match's own insides (a button's label text) are not matches of their own.
    if (auto* a = dynamic_cast<AccessibilityNode*>(n); a && a->params().identifier == query) {
      byId.emplace_back(host_, n->serial(), query);
      return false;
    }
    if (labelOf(n) == query) {
      byLabel.emplace_back(host_, n->serial(), query);
      return false;
    }
    if (auto* t = dynamic_cast<TextNode*>(n); t && t->text() == query) byText.emplace_back(host_, n->serial(), query);
    return true;
  });
  // The three kinds are never mixed: one identifier match hides all label and text matches.
  if (!byId.empty()) return byId;
  if (!byLabel.empty()) return byLabel;
  return byText;
}

// Compares shown text only, ignoring identifiers and labels, and takes the first match in tree
// order.
NodeRef ViewHarness::findText(const std::string& text) {
  settle();
  if (!alive()) return NodeRef(nullptr, 0, text);
  internal::buildAllLazyContent(*host_);
  NodeRef out(host_, 0, text);
  walk(host_->root(), [&](Node* n) {
    if (out.exists()) return false;
    if (auto* t = dynamic_cast<TextNode*>(n); t && t->text() == text) out = NodeRef(host_, n->serial(), text);
    return true;
  });
  return out;
}

AXElement ViewHarness::accessibility() {
  settle();
  if (!alive()) return {};
  return accessibilityTree(*host_);
}

void ViewHarness::dispatchMouse(MouseEvent e) {
  if (!alive()) return;
  // Stamped from the virtual clock, so that times between events follow advance() and not the real
  // clock.
  if (loop_) e.timestamp = loop_->uptime();
  // Monitors come first and may change the event or swallow it, in which case the host gets
  // nothing.
  if (auto passed = LocalEventMonitors::shared().dispatchMouse(e)) host_->sendMouse(*passed);
  settle();
}

// The frame is read once, before any event. For a lost node it is empty and the click still goes
// out at its centre, so test exists() where that matters.
void ViewHarness::click(const NodeRef& node, uint64_t flags) {
  const Rect f = node.frame();
  click(f.center(), flags);
}

void ViewHarness::click(Point at, uint64_t flags, int clickCount) {
  moveMouse(at);
  dispatchMouse({MouseEvent::Type::down, MouseButton::left, at, clickCount, flags});
  dispatchMouse({MouseEvent::Type::up, MouseButton::left, at, clickCount, flags});
}

void ViewHarness::doubleClick(const NodeRef& node) {
  // Read once for both clicks, since the first may move or remove the view.
  const Point at = node.frame().center();
  click(at, 0, 1);
  click(at, 0, 2);
}

void ViewHarness::rightClick(const NodeRef& node) {
  const Point at = node.frame().center();
  moveMouse(at);
  dispatchMouse({MouseEvent::Type::down, MouseButton::right, at, 1, 0});
  dispatchMouse({MouseEvent::Type::up, MouseButton::right, at, 1, 0});
}

void ViewHarness::press(Point at) {
  moveMouse(at);
  dispatchMouse({MouseEvent::Type::down, MouseButton::left, at, 1, 0});
}

void ViewHarness::release(Point at) { dispatchMouse({MouseEvent::Type::up, MouseButton::left, at, 1, 0}); }

void ViewHarness::hover(const NodeRef& node) { moveMouse(node.frame().center()); }

void ViewHarness::moveMouse(Point to) {
  pointer_ = to;
  dispatchMouse({MouseEvent::Type::moved, MouseButton::left, to, 0, 0});
}

void ViewHarness::exitMouse() {
  if (!alive()) return;
  host_->pointerExited();
  settle();
}

void ViewHarness::drag(Point from, Point to, int steps) {
  press(from);
  for (int i = 1; i <= steps; ++i) {
    // The cast avoids integer division, which would give 0 until the last step. From 0 to 100 in
    // four steps the moves land on 25, 50, 75 and 100, so the last is already at the release
    // point.
    const double t = static_cast<double>(i) / steps;
    const Point p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    dispatchMouse({MouseEvent::Type::dragged, MouseButton::left, p, 1, 0});
  }
  release(to);
}

// Goes straight to the host, past the local event monitors that mouse events pass through.
void ViewHarness::scroll(Point at, double dx, double dy) {
  if (!alive()) return;
  ScrollEvent e;
  e.location = at;
  e.deltaX = dx;
  e.deltaY = dy;
  host_->sendScroll(e);
  settle();
}

// Key presses, releases and typed text all end here. Settling after each means that a release
// meets the tree as the press left it.
void ViewHarness::keyEvent(const KeyEvent& event) {
  if (!alive()) return;
  deliverKey(event, nullptr, host_);
  settle();
}

void ViewHarness::key(const std::string& name, uint64_t flags) {
  KeyEvent e = KeyEvent::named(name, flags);
  keyEvent(e);
  e.isDown = false;
  keyEvent(e);
}

void ViewHarness::keyUp(const std::string& name, uint64_t flags) {
  KeyEvent e = KeyEvent::named(name, flags);
  e.isDown = false;
  keyEvent(e);
}

void ViewHarness::type(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Tested from the highest lead byte down, because each lower bound also holds for longer
    // sequences. Every code point becomes one event: "é" is two bytes, sent together.
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    keyEvent(KeyEvent::typing(text.substr(i, n)));
    i += n;
  }
}

void ViewHarness::settle() {
  // Two rounds, because an update can post work to the loop that in turn calls for another update.
  // The host is tested between the two steps, as work on the loop may have dismissed it.
  for (int i = 0; i < 2; ++i) {
    if (loop_) loop_->runUntilIdle();
    if (!alive()) return;
    host_->updateIfNeeded();
  }
}

void ViewHarness::advance(double s) {
  if (loop_) loop_->advance(seconds(s));
  settle();
}

void ViewHarness::finishAnimations() {
  // The end of one animation can start another, hence several rounds; the bound keeps an endlessly
  // repeating one from hanging the test.
  for (int i = 0; i < 8 && alive(); ++i) {
    const Duration rest = host_->remainingAnimationTime();
    if (rest <= Duration{0}) break;
    // The extra millisecond carries the clock past the end and not just up to it.
    if (loop_) loop_->advance(rest + std::chrono::milliseconds(1));
    settle();
  }
  settle();
}

Presentation* ViewHarness::presented(Presentation::Kind kind) {
  settle();
  if (!alive()) return nullptr;
  // Searched from the back, so the newest of that kind wins. The pointer belongs to the host's
  // list; do not keep it past a dismissal.
  for (auto it = host_->presentations().rbegin(); it != host_->presentations().rend(); ++it)
    if ((*it)->kind() == kind && (*it)->isPresented()) return it->get();
  return nullptr;
}

MenuPresentation* ViewHarness::menu() { return dynamic_cast<MenuPresentation*>(presented(Presentation::Kind::menu)); }

bool ViewHarness::choose(const std::string& title) {
  settle();
  if (!alive()) return false;
  for (auto it = host_->presentations().rbegin(); it != host_->presentations().rend(); ++it) {
    Presentation& p = **it;
    // Sheets and popovers with their own content are passed over, even when they lie on top.
    if (!p.isPresented() || p.contentHost()) continue;
    // The answer is stored before settling, which may destroy the presentation p refers to. A
    // title that is not accepted gives false without trying those beneath.
    const bool ok = p.choose(title);
    settle();
    return ok;
  }
  return false;
}

// The caller owns the new harness but not the host under it; once that content is dismissed, the
// harness's input calls do nothing.
std::unique_ptr<ViewHarness> ViewHarness::presentedContent() {
  settle();
  if (!alive()) return nullptr;
  for (auto it = host_->presentations().rbegin(); it != host_->presentations().rend(); ++it)
    if ((*it)->isPresented() && (*it)->contentHost()) return std::make_unique<ViewHarness>(*(*it)->contentHost(), loop_);
  return nullptr;
}

Bitmap ViewHarness::render() {
  settle();
  if (!alive()) return {};
  return host_->render(scale_);
}

bool ViewHarness::writePNG(const std::string& path) { return render().writePNG(path); }

std::string ViewHarness::dumpTree() {
  settle();
  if (!alive()) return "(host gone)\n";
  std::ostringstream os;
  std::function<void(Node*, int)> dump = [&](Node* n, int depth) {
    // This is the node's own frame(), not the host coordinates that NodeRef::frame() reports, so
    // the two can differ for nested nodes.
    const Rect f = n->frame();
    os << std::string(depth * 2, ' ') << n->debugName() << ' ' << f << '\n';
    for (const auto& c : n->children()) dump(c.get(), depth + 1);
  };
  if (host_->root()) dump(host_->root(), 0);
  return os.str();
}

}  // namespace quillmere::platform::ui
