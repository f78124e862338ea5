// sim::Desktop's window server: its list of every window (applications', the program's own and the
// system's surfaces) and the window under a point, and the program's own windows and their order.
#include "platform/sim/Desktop.h"

#include <algorithm>
#include <limits>

namespace quillmere::sim {

// ---- The window server ----------------------------------------------------------------------------------

ServerWindow Desktop::serverEntry(const AppWindow& w) const {
  ServerWindow s;
  s.number = w.number;
  s.pid = w.pid;
  // apps_.at throws for an unknown pid, so an application's record has to stay in apps_ for as
  // long as any window in windows_ carries its pid.
  s.ownerName = apps_.at(w.pid).name;
  s.title = w.title;
  s.bounds = w.frame;
  s.layer = w.layer;
  s.alpha = w.alpha;
  s.onScreen = isOnScreen(w);
  return s;
}

ServerWindow Desktop::serverEntry(const OwnWindow& o) const {
  ServerWindow s;
  s.number = o.number;
  s.pid = kOwnPid;
  // The program needs a record of its own in apps_ under kOwnPid before its first window is
  // listed, or this lookup throws.
  s.ownerName = apps_.at(kOwnPid).name;
  s.title = o.title;
  s.bounds = o.frame;
  s.layer = o.level;
  s.alpha = o.alpha;
  // An own window is on screen when its visible flag is set. Minimising, hiding and the current
  // desktop, which isOnScreen weighs for application windows, play no part here.
  s.onScreen = o.visible;
  return s;
}

ServerWindow Desktop::menuBarEntry(const SystemWindows& sys, const Display& d) const {
  ServerWindow bar;
  bar.number = sys.menuBar;
  bar.pid = kWindowServerPid;
  bar.ownerName = "Window Server";
  bar.title = "Menubar";
  bar.bounds = menuBarFrame(d);
  bar.layer = kMainMenuWindowLayer;
  return bar;
}

ServerWindow Desktop::desktopPictureEntry(const SystemWindows& sys, const Display& d) const {
  ServerWindow picture;
  picture.number = sys.desktopPicture;
  picture.pid = dockPid_;
  picture.ownerName = "Dock";
  picture.title = "Desktop Picture";
  picture.bounds = d.frame;
  picture.layer = kDesktopWindowLayer;
  // hitTest reads desktopElement to treat a point over the picture as empty desktop rather than as
  // part of the Dock, whose pid the picture carries.
  picture.desktopElement = true;
  return picture;
}

ServerWindow Desktop::dockStripEntry() const {
  ServerWindow strip;
  strip.number = dockStripNumber_;
  strip.pid = dockPid_;
  strip.ownerName = "Dock";
  strip.title = "Dock";
  // With no strip to show, the entry still goes into the list, with an empty rectangle and
  // onScreen false, so readers that want visible surfaces must test onScreen.
  auto stripFrame = dockStripFrame();
  strip.bounds = stripFrame.value_or(Rect{});
  strip.layer = kDockWindowLayer;
  strip.onScreen = stripFrame.has_value();
  return strip;
}

std::vector<ServerWindow> Desktop::buildWindowServerList() const {
  struct Entry {
    ServerWindow window;
    size_t order;
  };
  std::vector<Entry> entries;
  // Each system record adds at most two entries, a menu bar and a desktop picture, and the last
  // place is for the Dock strip.
  entries.reserve(zOrder_.size() + 2 * systemWindows_.size() + 1);
  // The largest size_t sorts after every real z-order index, so system surfaces come behind the
  // other windows of their own layer. They tie with each other, and the stable sort then keeps the
  // order in which they were added.
  constexpr size_t kBehind = std::numeric_limits<size_t>::max();
  for (size_t i = 0; i < zOrder_.size(); ++i) {
    uint32_t number = zOrder_[i];
    // A number found in neither table is left out. That leaves a gap in the order values, which
    // does no harm because they are only compared.
    if (const AppWindow* w = window(number))
      entries.push_back({serverEntry(*w), i});
    else if (const OwnWindow* o = ownWindow(number))
      entries.push_back({serverEntry(*o), i});
  }
  for (const auto& sys : systemWindows_) {
    const Display* d = display(sys.display);
    // A record whose display cannot be found contributes nothing; windowAt skips it in the same
    // way.
    if (!d) continue;
    entries.push_back({menuBarEntry(sys, *d), kBehind});
    entries.push_back({desktopPictureEntry(sys, *d), kBehind});
  }
  entries.push_back({dockStripEntry(), kBehind});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Layer decides before z-order: a window in layer 3 at index 5 comes ahead of one in layer 0
    // at index 2. Within one layer the lower index is nearer the front.
    if (a.window.layer != b.window.layer) return a.window.layer > b.window.layer;
    return a.order < b.order;
  });
  std::vector<ServerWindow> out;
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(std::move(e.window));
  return out;
}

// The list is rebuilt when serverGeneration_ has moved on since the last build, so a change to
// anything the entries show must advance that counter or callers keep getting the old list. A
// rebuild replaces the pointer and leaves the old vector untouched, so a snapshot already handed
// out stays valid and constant.
std::shared_ptr<const std::vector<ServerWindow>> Desktop::windowServerSnapshot() const {
  if (!serverList_ || serverListGeneration_ != serverGeneration_) {
    serverList_ = std::make_shared<const std::vector<ServerWindow>>(buildWindowServerList());
    serverListGeneration_ = serverGeneration_;
  }
  return serverList_;
}

// This copies the whole vector; callers that only read can share windowServerSnapshot instead.
std::vector<ServerWindow> Desktop::windowServerList() const { return *windowServerSnapshot(); }

std::optional<ServerWindow> Desktop::windowAt(Point p) const {
  // The list's own order, without building the list: the highest layer wins, then the earliest in the
  // z-order; the system's surfaces follow every z-ordered window of their layer, in the list's order.
  std::optional<ServerWindow> hit;
  // hitLayer and hitOrder mean something only once hit is set, which is why beats looks at hit
  // first.
  int hitLayer = 0;
  size_t hitOrder = 0;
  auto beats = [&](int layer, size_t order) {
    return !hit || layer > hitLayer || (layer == hitLayer && order < hitOrder);
  };
  auto take = [&](ServerWindow s, size_t order) {
    hitLayer = s.layer;
    hitOrder = order;
    hit = std::move(s);
  };
  for (size_t i = 0; i < zOrder_.size(); ++i) {
    uint32_t number = zOrder_[i];
    if (const AppWindow* w = window(number)) {
      // The cheap comparison with the best hit so far comes first and the application lookup in
      // isOnScreen last. Writing the test as !(alpha > 0) also rejects a NaN alpha.
      if (!beats(w->layer, i) || !(w->alpha > 0) || !w->frame.contains(p) || !isOnScreen(*w)) continue;
      take(serverEntry(*w), i);
    } else if (const OwnWindow* o = ownWindow(number)) {
      // Click-through windows of the program are not hit.
      if (!beats(o->level, i) || !o->visible || !(o->alpha > 0) || !o->frame.contains(p) || o->ignoresMouse) continue;
      take(serverEntry(*o), i);
    }
  }
  // Counting on from zOrder_.size() places each system surface behind every z-ordered window of
  // its layer. With 4 windows, the first display's menu bar gets 4, its picture 5, and the next
  // display's pair 6 and 7.
  size_t order = zOrder_.size();
  for (const auto& sys : systemWindows_) {
    const Display* d = display(sys.display);
    if (!d) continue;
    if (beats(kMainMenuWindowLayer, order) && menuBarFrame(*d).contains(p)) take(menuBarEntry(sys, *d), order);
    // The step is taken whether or not the bar was hit, so the values keep the sequence in which
    // buildWindowServerList adds the surfaces.
    ++order;
    if (beats(kDesktopWindowLayer, order) && d->frame.contains(p)) take(desktopPictureEntry(sys, *d), order);
    ++order;
  }
  if (beats(kDockWindowLayer, order))
    if (auto strip = dockStripFrame(); strip && strip->contains(p)) take(dockStripEntry(), order);
  return hit;
}

// ---- Own windows ----------------------------------------------------------------------------------------

uint32_t Desktop::addOwnWindow(OwnWindow window) {
  // Whatever number the caller put in the record is overwritten; the returned one is what the
  // other calls expect. The new window starts at the front of the z-order.
  window.number = nextWindowNumber();
  ownWindows_.push_back(window);
  zOrder_.insert(zOrder_.begin(), window.number);
  notify({DesktopEvent::ownWindowsChanged, kOwnPid, window.number});
  return window.number;
}

bool Desktop::updateOwnWindow(const OwnWindow& window) {
  for (auto& o : ownWindows_) {
    if (o.number != window.number) continue;
    // The whole record is replaced, so the caller must pass every field and not just the changed
    // ones. zOrder_ is untouched; a new level takes effect when the lists are next sorted.
    o = window;
    notify({DesktopEvent::ownWindowsChanged, kOwnPid, window.number});
    return true;
  }
  return false;
}

bool Desktop::removeOwnWindow(uint32_t number) {
  auto it = std::find_if(ownWindows_.begin(), ownWindows_.end(), [&](const OwnWindow& o) { return o.number == number; });
  if (it == ownWindows_.end()) return false;
  ownWindows_.erase(it);
  // The number must leave both containers together, since zOrder_ holds bare numbers that are
  // looked up later.
  std::erase(zOrder_, number);
  notify({DesktopEvent::ownWindowsChanged, kOwnPid, number});
  return true;
}

bool Desktop::orderOwnWindowFront(uint32_t number) {
  // orderFront accepts any number in zOrder_, so this test is what keeps the call to the program's
  // own windows.
  if (!ownWindow(number)) return false;
  orderFront(number);
  return true;
}

bool Desktop::orderOwnWindowBelow(uint32_t number, uint32_t relativeTo) {
  if (!ownWindow(number) || number == relativeTo) return false;
  // relativeTo is looked for before anything is erased, so a refused call leaves the order as it
  // was. It may belong to an application window as well.
  if (std::find(zOrder_.begin(), zOrder_.end(), relativeTo) == zOrder_.end()) return false;
  std::erase(zOrder_, number);
  // The erase shifts positions, so relativeTo is searched for again. Index 0 is the front, hence +
  // 1 means directly behind: in {5, 7, 9}, putting 5 below 9 gives {7, 9} and then {7, 9, 5}.
  zOrder_.insert(std::find(zOrder_.begin(), zOrder_.end(), relativeTo) + 1, number);
  notify({DesktopEvent::ownWindowsChanged, kOwnPid, number});
  return true;
}

// The pointer leads into ownWindows_, so do not keep it across a call that adds or removes an own
// window.
const OwnWindow* Desktop::ownWindow(uint32_t number) const {
  for (const auto& o : ownWindows_)
    if (o.number == number) return &o;
  return nullptr;
}

std::vector<const OwnWindow*> Desktop::ownWindowsFrontToBack() const {
  struct Placed {
    const OwnWindow* window;
    size_t order;
  };
  std::vector<Placed> placed;
  placed.reserve(ownWindows_.size());
  // A number missing from zOrder_ gets the end position, which places it last within its level.
  for (const auto& o : ownWindows_)
    placed.push_back({&o, static_cast<size_t>(std::find(zOrder_.begin(), zOrder_.end(), o.number) - zOrder_.begin())});
  // The window server's order restricted to the program's windows: level, then z-order.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.window->level != b.window->level) return a.window->level > b.window->level;
    return a.order < b.order;
  });
  std::vector<const OwnWindow*> out;
  out.reserve(placed.size());
  for (const auto& p : placed) out.push_back(p.window);
  return out;
}

}  // namespace quillmere::sim
