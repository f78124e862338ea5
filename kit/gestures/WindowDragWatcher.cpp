/*
 * Watches mouse presses, drags and releases to notice when the user drags a window, and tells the
 * delegate so that the palette can follow; the same events feed linked resizing and its split
 * cursor. Taps copy events on their own thread and the handlers run on the main loop. A press
 * records the pointer and the window there, the first drag steps resolve the window in a posted
 * step, and the drag begins once the pointer has travelled far enough and the frame has really
 * moved. The press record, the pending resolution and the resolved window are shared by these
 * steps and cleared together when the drag ends.
 */
#include "kit/gestures/WindowDragWatcher.h"

#include <cmath>
#include <string>

#include "core/services/ExecutionAvailability.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "core/services/OwnWindowProtection.h"
#include "core/services/ScreenUtility.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/windows/WindowUtil.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/cg/EventSystem.h"

namespace quillmere {

using platform::EventType;
using platform::Point;
using platform::Rect;

// ---- Environment ------------------------------------------------------------------------------------------

WindowDragManager::Environment WindowDragManager::Environment::live() {
  // The closures look up settings, screens and windows on each call, so later changes take effect
  // without rebuilding the manager.
  Environment e;
  e.cocoaPointer = [] { return platform::Platform::current().events->pointerLocationAppKit(); };
  // Converts from AppKit's bottom-left origin by way of the first screen, giving the coordinates
  // that window frames use. With no screens the point is returned unconverted.
  e.pointer = [] {
    const Point cocoa = platform::Platform::current().events->pointerLocationAppKit();
    const std::vector<platform::Screen> screens = platform::Platform::current().screens->screens();
    return screens.empty() ? cocoa : ScreenGeometry::flip(cocoa, screens.front());
  };
  e.paletteEnabled = [] { return LibraryRuntimeSnapshot::current()->triggerSettings.triggerPaletteEnabled; };
  e.linkedResizeActive = [] {
    return FeatureGate::isAvailable(Feature::linkedResize) &&
           LibraryRuntimeSnapshot::current()->behavior.linkedResizeEnabled;
  };
  e.isMonitoringAvailable = [] { return ExecutionAvailabilityController::shared().isUserEnabled(); };
  e.canListen = [] { return ExecutionAvailabilityController::shared().currentEventTapAccess().canListen; };
  e.isPointerProtected = [](Point p) { return OwnWindowProtection::isOverOwnWindow(p); };
  e.windows = [] { return WindowUtil::windowInfos(); };
  e.window = [](std::uint32_t id) -> std::optional<WindowInfo> {
    auto entries = WindowUtil::windowInfos({id});
    if (entries.empty()) return std::nullopt;
    return entries.front();
  };
  e.windowUnderPointer = [] { return Window::getWindowUnderCursor(false); };
  e.frame = [](const WindowRef& w) { return w->frame(); };
  e.isFullscreen = [](const WindowRef& w) { return w->isFullscreen(); };
  return e;
}

// ---- Construction -----------------------------------------------------------------------------------------

WindowDragManager& WindowDragManager::shared() {
  static const std::shared_ptr<WindowDragManager> manager =
      make(Environment::live(), LinkedDragResizeTracker::make({}), nullptr);
  return *manager;
}

// Instances must be owned by a shared_ptr, because the taps and the posted resolution take weak
// references through weak_from_this.
std::shared_ptr<WindowDragManager> WindowDragManager::make(Environment environment,
                                                           std::shared_ptr<LinkedDragTracking> linkedTracker,
                                                           std::shared_ptr<LinkedResizeSplitCursor> splitCursor) {
  return std::make_shared<WindowDragManager>(Passkey{}, std::move(environment), std::move(linkedTracker),
                                             std::move(splitCursor));
}

WindowDragManager::WindowDragManager(Passkey, Environment environment, std::shared_ptr<LinkedDragTracking> linkedTracker,
                                     std::shared_ptr<LinkedResizeSplitCursor> splitCursor)
    : environment_(std::move(environment)),
      linkedTracker_(std::move(linkedTracker)),
      splitCursor_(splitCursor ? std::move(splitCursor) : LinkedResizeSplitCursor::make({})) {}

WindowDragManager::~WindowDragManager() {
  removeTap(dragTap_);
  removeTap(pointerTap_);
}

// ---- Taps -------------------------------------------------------------------------------------------------

WindowDragManager::InstalledTap WindowDragManager::installTap(std::uint64_t mask,
                                                              std::function<bool(const TappedEvent&)> isMergeable,
                                                              Receiver receiver) {
  // The manager owns the tap and, through it, this receiver; a strong reference here would form a
  // cycle and keep the manager alive.
  std::weak_ptr<WindowDragManager> weak = weak_from_this();
  auto handOff = TapEventHandOff<TappedEvent>::make(
      std::move(isMergeable), TapEventHandOff<TappedEvent>::mainQueueEnqueue(), [weak, receiver](TappedEvent event) {
        auto self = weak.lock();
        if (!self) return;
        // Every own-window test made while handling this event shares one pointer snapshot.
        OwnWindowProtection::withSnapshot(&event.cgEvent, OwnWindowProtection::SnapshotFactory(
                                                              OwnWindowProtection::makeDefaultSnapshot),
                                          [&] { ((*self).*receiver)(event); });
      });
  // On the tap thread: only a copy of the event crosses to the main loop.
  auto monitor = std::make_unique<ListeningInputTap>(
      EventTapThread::shared(), platform::TapLocation::session, platform::TapPlacement::tailAppend, mask,
      [handOff](const platform::Event& event) { handOff->submit(TappedEvent{event}); });
  monitor->start();
  return InstalledTap{std::move(monitor), std::move(handOff)};
}

// Does nothing on an empty slot, so callers need not check whether the tap was installed.
void WindowDragManager::removeTap(std::optional<InstalledTap>& tap) {
  if (!tap) return;
  // Cancelled first, under its lock: an event already queued is not delivered after the tap is gone.
  if (tap->handOff) tap->handOff->cancel();
  if (tap->monitor) tap->monitor->stop();
  tap.reset();
}

// Brings the taps in line with the current settings and may be called repeatedly. Unchanged needs
// return early only if the drag tap's presence matches them, so an installation that was refused
// earlier is tried again.
void WindowDragManager::updateObservers(bool paletteAllowed) {
  const bool palette = environment_.paletteEnabled() && paletteAllowed;
  const bool linked = environment_.linkedResizeActive();
  if (palette == needs_.palette && linked == needs_.linkedResize) {
    if (palette && dragTap_) return;
    if (!palette && dragTap_.has_value() == linked) return;
  }
  // The palette was switched off, possibly in the middle of a drag. The delegate hears that the
  // drag ended but gets no mouseUp, unlike in endDrag.
  if (needs_.palette && !palette) {
    const bool wasDragging = press_.isDragging;
    if (wasDragging) {
      if (auto d = delegate()) d->windowDragEnded();
    }
    if (wasDragging || draggingWindow_) {
      draggingWindow_ = nullptr;
      resetPress();
    }
  }
  if (!linked) linkedTracker_->stop();
  // Stored before the installation, which may still be refused; the missing tap, not these flags,
  // is what lets a later call try again.
  needs_ = TapNeeds{palette, linked};
  if (!palette && !linked) {
    if (dragTap_) Logger::info("[WindowDrag] Removed drag taps");
    removeTaps();
    return;
  }
  if (!dragTap_) {
    // Returning here also skips the pointer tap, which needs the same permission to listen.
    if (!environment_.canListen()) {
      Logger::info("[WindowDrag] Event taps not permitted; drag taps not installed");
      return;
    }
    // Only drags may be merged. Presses and releases each arrive, in order, so a drag step is
    // never carried across the press or release that bounds it.
    dragTap_ = installTap(
        dragMask, [](const TappedEvent& e) { return e.cgEvent.type == EventType::leftMouseDragged; },
        &WindowDragManager::handleDragEvent);
  }
  updatePointerTap();
}

// The pointer tap and the split cursor start and stop together, and only linked resizing needs
// them. Every move may be merged, since just the newest position matters.
void WindowDragManager::updatePointerTap() {
  if (needs_.linkedResize && !pointerTap_) {
    pointerTap_ = installTap(
        pointerMask, [](const TappedEvent&) { return true; }, &WindowDragManager::handlePointerMoved);
    splitCursor_->start();
  } else if (!needs_.linkedResize && pointerTap_) {
    removeTap(pointerTap_);
    splitCursor_->stop();
  }
}

void WindowDragManager::removeTaps() {
  removeTap(dragTap_);
  removeTap(pointerTap_);
  splitCursor_->stop();
}

// ---- Events -----------------------------------------------------------------------------------------------

void WindowDragManager::handleDragEvent(const TappedEvent& event) {
  // The handlers read the pointer now, not from the event.
  switch (event.cgEvent.type) {
    case EventType::leftMouseDragged: handleMouseDragged(); break;
    case EventType::leftMouseUp: handleMouseUp(); break;
    case EventType::leftMouseDown: handleMouseDown(); break;
    default: break;
  }
}

void WindowDragManager::handleMouseDown() {
  const Point p = environment_.pointer();
  // Linked resizing is served first and does not depend on the checks that guard the palette's
  // part.
  if (needs_.linkedResize) {
    linkedTracker_->mouseDown(p);
    splitCursor_->setPressed(true);
  }
  if (needs_.palette && environment_.isMonitoringAvailable()) {
    // Also cancels a resolution still queued for an earlier press, which would otherwise run
    // against the new one.
    resetPress();
    if (environment_.isPointerProtected(p)) {
      // Drag steps of this press are then ignored by the palette's part until the press is reset.
      press_.abandoned = true;
    } else {
      press_.origin = p;
      // The window as it was at the press: the first drag step has already moved it.
      press_.pressedWindow = pressedWindow(p, environment_.windows());
    }
  }
}

void WindowDragManager::handleMouseDragged() {
  const Point p = environment_.pointer();
  if (needs_.linkedResize) {
    linkedTracker_->mouseDragged(p);
    const AdjacentEdgeGeometry::EdgeSet edges = linkedTracker_->followedEdges();
    if (!edges.empty()) {
      // Edges along both axes, as when a corner is followed, leave no single cursor direction, so
      // the cursor is not set here.
      const std::set<SplitCursorAxis> axes = followingAxes(edges);
      if (axes.size() == 1) splitCursor_->show(SplitCursorChoice{*axes.begin(), SplitCursorDirections::both()});
    }
  }
  if (!needs_.palette || !environment_.isMonitoringAvailable() || press_.abandoned) return;
  if (!press_.origin) {
    // The press was not seen (the tap came during it): this step only records where the drag is.
    if (!environment_.isPointerProtected(p)) press_.origin = p;
    return;
  }
  if (press_.isDragging) {
    if (auto d = delegate()) d->paletteDragMoved();
    return;
  }
  const Point o = *press_.origin;
  // At most one lookup is pending at a time. A failed one marks the press abandoned, which stops
  // further steps before they get here.
  if (!draggingWindow_ && !resolution_) {
    // Reached without an entry when the press was not seen or no listed window held the point; the
    // list is then read at this later moment.
    if (!press_.pressedWindow) press_.pressedWindow = pressedWindow(o, environment_.windows());
    scheduleResolution();
  }
  if (!press_.travelledFar) {
    // The flag set below is latched: moving back near the origin afterwards does not undo it.
    if (!(std::hypot(p.x - o.x, p.y - o.y) > travelThreshold)) return;
    press_.travelledFar = true;
  }
  // If the window is not resolved yet, resolveDraggedWindow makes this call instead. Whichever of
  // travel and resolution comes last triggers the first check.
  if (draggingWindow_) beginDragIfMoved(draggingWindow_);
}

void WindowDragManager::handleMouseUp() {
  if (needs_.linkedResize) {
    linkedTracker_->mouseUp(environment_.pointer());
    splitCursor_->mouseReleased();
  }
  // With the palette enabled this runs on every release, so the delegate is also told of plain
  // clicks that never became a drag.
  if (needs_.palette || press_.isDragging || draggingWindow_) endDrag();
}

void WindowDragManager::handlePointerMoved(const TappedEvent& event) {
  // Uses the location carried by the event, unlike the drag handlers, which read the pointer anew.
  splitCursor_->pointerMoved(event.cgEvent.location);
}

// ---- The palette's drag -----------------------------------------------------------------------------------

void WindowDragManager::resetPress() {
  press_ = Press{};
  // The queued closure shares this flag. It must be set before the pointer is dropped, or the
  // closure would still resolve a window for a press that is over.
  if (resolution_) *resolution_ = true;
  resolution_.reset();
}

// Defers the window lookup to a later turn of the main loop, so the drag handler does not wait for
// it. A non-null resolution_ means that a lookup is pending.
void WindowDragManager::scheduleResolution() {
  auto cancelled = std::make_shared<bool>(false);
  resolution_ = cancelled;
  std::weak_ptr<WindowDragManager> weak = weak_from_this();
  platform::Platform::current().mainLoop->post([weak, cancelled] {
    auto self = weak.lock();
    // The flag is a plain bool because it is set and read on the main thread only.
    if (!self || *cancelled) return;
    self->resolution_.reset();
    self->resolveDraggedWindow();
  });
}

// Finds the window under the pointer and records the frames that later steps compare against.
// Unsuitable windows abandon the press, so no further lookup is made for it.
void WindowDragManager::resolveDraggedWindow() {
  auto abandon = [this] { press_.abandoned = true; };
  WindowRef w = environment_.windowUnderPointer();
  if (!w || !w->isExternal()) return abandon();
  const Rect f = environment_.frame(w);
  if (!(f.width() > 1.0) || !(f.height() > 1.0)) return abandon();
  if (environment_.isFullscreen(w)) return abandon();
  const std::optional<std::uint32_t> id = w->windowId();
  std::optional<Rect> compositor;
  std::optional<Rect> listedNow;
  if (id) {
    const std::optional<WindowInfo> i = environment_.window(*id);
    if (i) listedNow = i->frame;
    // Being absent from the list is no reason to refuse; only a listed entry that fails these
    // tests is.
    if (i) {
      const bool usable = i->isOnScreen && i->alpha > 0.01 && i->frame.width() > 1.0 && i->frame.height() > 1.0 &&
                          i->level < 501 && !WindowIdentity::isIgnoredOwner(i->processName);
      if (!usable) return abandon();
    }
    // The entry from the press is preferred because it predates the movement; the current one is
    // the next best baseline.
    if (press_.pressedWindow && press_.pressedWindow->id == *id) {
      compositor = press_.pressedWindow->frame;
    } else if (i) {
      compositor = i->frame;
    }
  }
  draggingWindow_ = w;
  // The frame at the press, where the list entry of the press is this window's; the frame read now is
  // already a drag step away from it.
  press_.initialFrame = f;
  // The list shows how far the window has moved since the press, and that offset is taken off the
  // frame just read. If the list had x at 100 and now has 112, a frame read at 112 becomes 100.
  // Unequal sizes mean the two readings do not describe the same state, so the frame is kept as
  // read.
  if (id && press_.pressedWindow && press_.pressedWindow->id == *id && listedNow && listedNow->size == f.size) {
    const Rect& then = press_.pressedWindow->frame;
    press_.initialFrame = Rect{f.minX() - (listedNow->minX() - then.minX()), f.minY() - (listedNow->minY() - then.minY()),
                               f.width(), f.height()};
  }
  press_.initialCompositorFrame = compositor;
  press_.abandoned = false;
  Logger::info("[WindowDrag] Resolved dragged window " + (id ? std::to_string(*id) : std::string("nil")));
  // The pointer passed the threshold while the lookup was pending; without this call the drag
  // would wait for another step.
  if (press_.travelledFar) beginDragIfMoved(w);
}

// Called on each drag step past the threshold until the drag starts, so a window that has not
// moved yet is simply compared again next time.
void WindowDragManager::beginDragIfMoved(const WindowRef& window) {
  if (press_.isDragging || !press_.initialFrame) return;
  const std::optional<std::uint32_t> id = window->windowId();
  std::optional<Rect> now;
  Rect then;
  // Compares list frame with list frame. Mixing the two sources could show a difference between
  // them as movement.
  if (id && press_.initialCompositorFrame) {
    if (std::optional<WindowInfo> entry = environment_.window(*id)) {
      now = entry->frame;
      then = *press_.initialCompositorFrame;
    }
  }
  if (!now) {
    now = environment_.frame(window);
    // An all-zero frame is treated as no reading; the next step tries again.
    if (*now == Rect{}) return;
    then = *press_.initialFrame;
  }
  const FrameChangeKind kind = frameChangeKind(*now, then);
  // A window taking part in a linked resize never opens the palette.
  if (id && linkedTracker_->followedWindowIDs().count(*id)) return;
  // A plain resize does not start the palette, even though the pointer has travelled.
  if (kind == FrameChangeKind::movePosition || kind == FrameChangeKind::moveAndResize) {
    Logger::info(std::string("[WindowDrag] Window drag started (") + name(kind) + ")");
    startDrag(window);
  }
}

void WindowDragManager::startDrag(const WindowRef& window) {
  if (!window->isExternal()) return;  // not marked: later steps try again
  // Set before the delegate is called, so a nested check finds the drag already started.
  press_.isDragging = true;
  if (auto d = delegate()) d->windowDragStarted(window, press_.initialFrame);
  // Gives the palette its first position at once rather than at the next drag step.
  if (auto d = delegate()) d->paletteDragMoved();
}

void WindowDragManager::endDrag() {
  // Must precede the reset, which clears the initial frame passed here. The pointer is in AppKit
  // coordinates, unlike the points used elsewhere in these handlers; the frame is empty if no
  // window was resolved.
  if (auto d = delegate()) d->mouseUp(environment_.cocoaPointer(), press_.initialFrame);
  if (auto d = delegate()) d->windowDragEnded();
  draggingWindow_ = nullptr;
  resetPress();
}

// ---- Pure rules -------------------------------------------------------------------------------------------

WindowDragManager::FrameChangeKind WindowDragManager::frameChangeKind(const Rect& current, const Rect& initial) {
  // Tells a move from a resize by the four corners: a move shifts them all, while pulling an edge
  // or corner leaves at least one in place. Going from 400 by 300 at (0, 0) to 390 by 300 at (10,
  // 0) keeps the right corners, so it is resizeOnly; the same size at (20, 5) is movePosition.
  const Point a[4] = {{current.minX(), current.minY()},
                      {current.maxX(), current.minY()},
                      {current.minX(), current.maxY()},
                      {current.maxX(), current.maxY()}};
  const Point b[4] = {{initial.minX(), initial.minY()},
                      {initial.maxX(), initial.minY()},
                      {initial.minX(), initial.maxY()},
                      {initial.maxX(), initial.maxY()}};
  bool allMoved = true;
  for (int i = 0; i < 4; ++i) {
    // A change on either axis is enough, so a purely horizontal move still counts for every
    // corner.
    const bool moved = std::abs(a[i].x - b[i].x) > frameTolerance || std::abs(a[i].y - b[i].y) > frameTolerance;
    allMoved = allMoved && moved;
  }
  const bool widthChanged = std::abs(current.width() - initial.width()) > frameTolerance;
  const bool heightChanged = std::abs(current.height() - initial.height()) > frameTolerance;
  // All corners moved and the size changed as well, as when a window shrinks while being dragged
  // away, is moveAndResize and still starts a drag.
  if (widthChanged) return allMoved ? FrameChangeKind::moveAndResize : FrameChangeKind::resizeOnly;
  if (allMoved) return heightChanged ? FrameChangeKind::moveAndResize : FrameChangeKind::movePosition;
  return heightChanged ? FrameChangeKind::resizeOnly : FrameChangeKind::unchanged;
}

const char* WindowDragManager::name(FrameChangeKind kind) {
  switch (kind) {
    case FrameChangeKind::unchanged: return "unchanged";
    case FrameChangeKind::movePosition: return "movePosition";
    case FrameChangeKind::resizeOnly: return "resizeOnly";
    case FrameChangeKind::moveAndResize: return "moveAndResize";
  }
  return "unchanged";
}

// The first match wins, so the order of the list decides between overlapping windows.
std::optional<WindowInfo> WindowDragManager::pressedWindow(Point point, const std::vector<WindowInfo>& windows) {
  for (const WindowInfo& w : windows)
    if (w.frame.contains(point)) return w;
  return std::nullopt;
}

// Opposite edges fall into the same axis, so following both still yields one entry and a definite
// cursor.
std::set<SplitCursorAxis> WindowDragManager::followingAxes(AdjacentEdgeGeometry::EdgeSet edges) {
  std::set<SplitCursorAxis> axes;
  for (AdjacentEdgeGeometry::Edge e : edges.members())
    axes.insert(AdjacentEdgeGeometry::isHorizontal(e) ? SplitCursorAxis::horizontal : SplitCursorAxis::vertical);
  return axes;
}

}  // namespace quillmere
