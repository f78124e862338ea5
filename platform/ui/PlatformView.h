// PlatformView: an AppKit-style view (NSView): a rectangle in its superview that draws with a
// GraphicsContext, receives mouse and key events, keeps tracking areas and cursor rectangles, and can
// be the first responder of its window. Views are y-up unless isFlipped() says otherwise, as AppKit's.
// Declarative views show platform views (represented views, PlatformViewRepresentable) and platform
// views host declarative ones (HostingView). Main thread.
//
//   class GridCanvas final : public PlatformView {
//     void draw(GraphicsContext& ctx, const Rect& dirty) override { ... }
//     void mouseDown(const MouseEvent& e) override { Point p = convertFromWindow(e.location); ... }
//     bool acceptsFirstResponder() const override { return true; }
//   };
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/runloop/Subscription.h"
#include "platform/ui/Input.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

namespace quillmere::platform::ui {

class GraphicsContext;
class Window;

// Tracking-area options, as AppKit's.
enum TrackingAreaOptions : unsigned {
  kTrackingMouseEnteredAndExited = 0x01,
  kTrackingMouseMoved = 0x02,
  kTrackingCursorUpdate = 0x04,
  kTrackingActiveInKeyWindow = 0x20,
  kTrackingActiveAlways = 0x80,
  kTrackingInVisibleRect = 0x200,
};

struct TrackingArea {
  uint64_t id{0};
  Rect rect;  // local coordinates (ignored with kTrackingInVisibleRect: the bounds)
  unsigned options{0};
  bool inside{false};
};

// Where a platform view represented in declarative views sits (the represented root has no superview):
// the window its host is in, its top-left in that window, and the view that keys go on to when the
// represented views pass them up.
class RepresentedViewPlacement {
 public:
  virtual ~RepresentedViewPlacement() = default;
  virtual Window* hostWindow() const = 0;
  // The platform view that shows the declarative views around it (a hosting view).
  virtual PlatformView* hostingView() const = 0;
  virtual Point originInWindow() const = 0;
  // Sends a key the represented views did not take to the host's view (its declarative shortcuts).
  virtual void passKeyToHost(const KeyEvent& e) = 0;
  // A scroll the represented views did not take: the declarative views around them scroll instead.
  virtual void passScrollToHost(const ScrollEvent& /*e*/) {}
};

class PlatformView {
 public:
  explicit PlatformView(Rect frame = {});
  virtual ~PlatformView();
  PlatformView(const PlatformView&) = delete;
  PlatformView& operator=(const PlatformView&) = delete;

  // ---- Geometry (frame in the superview's coordinates)
  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& frame);
  Rect bounds() const { return Rect{0, 0, frame_.width(), frame_.height()}; }
  virtual bool isFlipped() const { return false; }
  // No intrinsic size in a dimension: -1 (AppKit's no-intrinsic-metric).
  virtual Size intrinsicContentSize() const { return {-1, -1}; }
  // The size for a proposal: the intrinsic size where there is one, else the proposal (10 when none).
  virtual Size sizeThatFits(const ProposedSize& proposal) const;
  double backingScaleFactor() const;

  // ---- Hierarchy
  PlatformView* addSubview(std::unique_ptr<PlatformView> view);
  std::unique_ptr<PlatformView> removeFromSuperview();
  PlatformView* superview() const { return superview_; }
  const std::vector<std::unique_ptr<PlatformView>>& subviews() const { return subviews_; }
  Window* window() const;
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // Whether the view and its subviews draw only inside its bounds (on at first); off, a shadow or a
  // glow may spill into the superview around it.
  void setClipsToBounds(bool clips);

  // ---- Drawing and layout
  virtual void draw(GraphicsContext& /*ctx*/, const Rect& /*dirty*/) {}
  void setNeedsDisplay(bool needs = true);
  // Draws the view and its subviews into `ctx`, whose origin is this view's top-left (y down).
  void display(GraphicsContext& ctx);
  virtual void layout() {}
  void setNeedsLayout() { needsLayout_ = true; }
  void layoutSubtreeIfNeeded();
  virtual void viewDidMoveToWindow() {}
  virtual void viewDidChangeBackingProperties() {}
  // The appearance colours resolve in: the window's, else light.
  Appearance effectiveAppearance() const;
  // Called on every view of a window whose appearance changed.
  virtual void viewDidChangeEffectiveAppearance() {}

  // ---- Events (locations in window coordinates; convert with convertFromWindow)
  // The deepest view under `pointInSuperview` (superview coordinates), or null.
  virtual PlatformView* hitTest(Point pointInSuperview);
  virtual void mouseDown(const MouseEvent& e) { forwardMouse(e); }
  virtual void mouseDragged(const MouseEvent& e) { forwardMouse(e); }
  virtual void mouseUp(const MouseEvent& e) { forwardMouse(e); }
  virtual void rightMouseDown(const MouseEvent& e) { forwardMouse(e); }
  virtual void mouseMoved(const MouseEvent&) {}
  virtual void mouseEntered(const MouseEvent&, const TrackingArea&) {}
  virtual void mouseExited(const MouseEvent&, const TrackingArea&) {}
  virtual void scrollWheel(const ScrollEvent& e);
  virtual void keyDown(const KeyEvent& e);
  virtual void keyUp(const KeyEvent& e);
  // A key nothing focused took, offered to the whole tree for its buttons' key equivalents (a sheet's
  // Return and Escape): true when a view took it. By default each visible subview is asked, front first.
  virtual bool performKeyEquivalent(const KeyEvent& e);
  virtual bool acceptsFirstResponder() const { return false; }
  // A menu action ("copy:", "selectAll:") on its way along the responder chain: true when taken.
  virtual bool tryToPerform(const std::string& /*action*/) { return false; }
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }
  // Whether the first click on a panel that is not key, while the program is inactive, reaches this view
  // (off: that click only makes the panel key).
  virtual bool acceptsFirstMouse() const { return false; }
  // Whether a press on this view moves the window (a drag of the window, see Window::performDrag).
  virtual bool mouseDownCanMoveWindow() const { return false; }

  uint64_t addTrackingArea(Rect rect, unsigned options);
  void removeTrackingArea(uint64_t id);
  std::vector<TrackingArea>& trackingAreas() { return trackingAreas_; }
  virtual void updateTrackingAreas() {}

  // Cursor rectangles, rebuilt by resetCursorRects when the window asks (invalidateCursorRects).
  virtual void resetCursorRects() {}
  void addCursorRect(Rect rect, Cursor cursor);
  void discardCursorRects() { cursorRects_.clear(); }
  void invalidateCursorRects();
  std::optional<Cursor> cursorAt(Point local) const;

  // ---- Coordinates
  // This view's rectangle in window coordinates (y down from the content's top-left).
  Rect rectInWindow() const;
  Point convertFromWindow(Point windowPoint) const;
  Point convertToWindow(Point local) const;
  Rect convertToWindow(const Rect& local) const;

  // ---- Accessibility
  virtual std::string accessibilityRole() const { return "AXGroup"; }
  virtual std::string accessibilityLabel() const { return accessibilityLabel_; }
  virtual std::string accessibilityValue() const { return {}; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  struct CustomAction {
    std::string name;
    std::function<bool()> perform;
  };
  virtual std::vector<CustomAction> accessibilityCustomActions() const { return {}; }
  virtual bool isAccessibilityElement() const { return false; }
  // The default action (AXPress) of a view that has one, as a button's click; false: none was taken.
  virtual bool hasAccessibilityPress() const { return false; }
  virtual bool accessibilityPerformPress() { return false; }
  virtual bool isAccessibilityEnabled() const { return true; }
  virtual std::string accessibilityHelp() const { return {}; }
  // Where the element lies, in this view's own coordinates: its bounds, or the part that takes a click
  // for a view whose hit test leaves the rest through.
  virtual Rect accessibilityFrame() const { return bounds(); }

  // Internal: the window (for the content view) and the hosting node (for represented views).
  void setWindowDirect(Window* window);
  void setDisplayHook(std::function<void()> hook) { displayHook_ = std::move(hook); }
  void setHostScale(double scale) { hostScale_ = scale; }
  // Internal: the placement of a represented root view (null: none); the views hear of a new window.
  void setRepresentedPlacement(RepresentedViewPlacement* placement) { placement_ = placement; }
  RepresentedViewPlacement* representedPlacement() const { return placement_; }
  void hostWindowDidChange() { notifyMovedToWindow(); }

 protected:
  void forwardMouse(const MouseEvent& e);

 private:
  void notifyMovedToWindow();
  Rect frame_;
  PlatformView* superview_{nullptr};
  std::vector<std::unique_ptr<PlatformView>> subviews_;
  Window* window_{nullptr};
  bool hidden_{false};
  bool clipsToBounds_{true};
  bool needsDisplay_{true};
  bool needsLayout_{true};
  std::vector<TrackingArea> trackingAreas_;
  uint64_t nextTrackingId_{1};
  struct CursorRect {
    Rect rect;
    Cursor cursor;
  };
  std::vector<CursorRect> cursorRects_;
  std::string accessibilityLabel_;
  std::string accessibilityIdentifier_;
  std::function<void()> displayHook_;
  double hostScale_{0};
  RepresentedViewPlacement* placement_{nullptr};
};

// Hosts a declarative view inside a platform view (NSHostingView): flipped, fitting size = the root's
// ideal size, events and keys passed to its ViewHost.
class HostingView : public PlatformView {
 public:
  // The view starts at its fitting size, or at `initialSize` with nothing laid out yet.
  explicit HostingView(View root, ViewHostOptions options = {}, std::optional<Size> initialSize = std::nullopt);
  // Shows a host made elsewhere (a presentation's content, whose presenter follows the system's settings
  // for it); the host may outlive the view.
  explicit HostingView(std::shared_ptr<ViewHost> shown);
  ~HostingView() override;
  ViewHost& host() { return *host_; }
  void setRootView(View root);
  Size fittingSize();
  bool isFlipped() const override { return true; }
  Size intrinsicContentSize() const override;
  void draw(GraphicsContext& ctx, const Rect& dirty) override;
  void layout() override;
  PlatformView* hitTest(Point pointInSuperview) override;
  void mouseDown(const MouseEvent& e) override;
  void mouseDragged(const MouseEvent& e) override;
  void mouseUp(const MouseEvent& e) override;
  void rightMouseDown(const MouseEvent& e) override;
  void mouseMoved(const MouseEvent& e) override;
  void scrollWheel(const ScrollEvent& e) override;
  void keyDown(const KeyEvent& e) override;
  void keyUp(const KeyEvent& e) override;
  bool acceptsFirstResponder() const override { return true; }
  // Hosted deeper than a window's content view (a split view's pane, say), the views still find the
  // window's undo manager.
  void viewDidMoveToWindow() override;
  std::optional<Cursor> hostCursor() const;
  // Gives the content the control-active state its window and the program give it now, as a drawing
  // takes it; with `asKey`, the state it would have were its window key now (a content view laid out
  // ahead of the show that makes its window key).
  void takeWindowControlActiveState(bool asKey = false);

 private:
  MouseEvent local(const MouseEvent& e) const;
  std::shared_ptr<ViewHost> host_;
  // The environment its creator gave: the system's settings fill the keys it leaves unset.
  EnvironmentValues ownEnvironment_;
  Subscription systemSettings_;
  // The control-active state follows the window's key state and the program's activation.
  void updateControlActiveState();
  // The state the window and the program give the content now (as if the window were key, with `asKey`);
  // none without a window, or where the creator set the state.
  std::optional<ControlActiveState> windowControlActiveState(bool asKey = false) const;
  std::vector<ObserverToken> activation_;
};

// A represented view, a platform view inside declarative views (NSViewRepresentable): `make` builds it once per identity,
// `update` runs on every update of the view, `dismantle` when it leaves.
View PlatformViewRepresentable(std::function<std::unique_ptr<PlatformView>()> make,
                               std::function<void(PlatformView&)> update = nullptr,
                               std::function<void(PlatformView&)> dismantle = nullptr);

// The deepest platform view represented in `host` (or in its presented sheets and popovers) under a point
// in the host's coordinates; null where none is.
PlatformView* representedViewAt(ViewHost& host, Point hostPoint);
// Tells the views represented in `host` and its presentations that their window may have changed.
void notifyRepresentedViewsOfWindow(ViewHost& host);

// Sends entered/exited (and moved, where asked) to the tracking areas of `root` and its subviews for the
// pointer at `m.location`; `inside` is false when the pointer left the window. Areas active only in the
// key window are skipped unless `keyActive`.
void sendTrackingEvents(PlatformView& root, const MouseEvent& m, bool inside, bool keyActive = true);

// The deepest view under a point given in `root`'s own y-down space (a window's content, a represented
// view's root), or null: hitTest reads superview coordinates, of which a root has none.
PlatformView* hitTestFromRoot(PlatformView& root, Point yDown);

}  // namespace quillmere::platform::ui
