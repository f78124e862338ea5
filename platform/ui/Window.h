// Window: the program's own windows and panels (NSWindow, NSPanel) on the simulated desktop: frame in
// AppKit coordinates, level, collection behaviour, visibility, key state, ignoring the mouse, alpha, the
// runtime-surface marker, a content view (a platform view, or a declarative view in a HostingView) with
// its fitting size, the first responder, an undo manager, and drawing its content with cairo.
//
// Each window shows on the window server through a WindowBridge (WindowBridge.h), which whoever builds
// the program installs process-wide with Window::setDefaultBridge, or passes. Window notifications
// ("NSWindowDidBecomeKeyNotification", "NSWindowDidResignKeyNotification", "NSWindowWillCloseNotification")
// are posted with the window as object on the bridge's notification centre. Main thread.
//
//   Window panel(Rect{100, 100, 300, 52}, kBorderless | kNonactivatingPanel, true);
//   panel.setLevel(kStatusWindowLevel);
//   panel.setContentRootView(ToastView{...});
//   panel.setContentSize(panel.fittingSize());
//   panel.orderFrontRegardless();
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Screens.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/UndoManager.h"
#include "platform/ui/WindowBridge.h"

namespace quillmere::platform::ui {

inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kFloatingWindowLevel = 3;
inline constexpr int kModalPanelWindowLevel = 8;
inline constexpr int kMainMenuWindowLevel = 24;
inline constexpr int kStatusWindowLevel = 25;
inline constexpr int kPopUpMenuWindowLevel = 101;
inline constexpr int kScreenSaverWindowLevel = 1000;

// Style mask bits, as AppKit's.
enum WindowStyle : uint64_t {
  kBorderless = 0,
  kTitled = 1 << 0,
  kClosable = 1 << 1,
  kMiniaturizable = 1 << 2,
  kResizable = 1 << 3,
  kUtilityWindow = 1 << 4,
  kNonactivatingPanel = 1 << 7,
  kHUDWindow = 1 << 13,
  kFullSizeContentView = 1 << 15,
};

// Collection behaviour bits, as AppKit's.
namespace collection {
inline constexpr uint64_t canJoinAllSpaces = 1 << 0;
inline constexpr uint64_t moveToActiveSpace = 1 << 1;
inline constexpr uint64_t managed = 1 << 2;
inline constexpr uint64_t transient = 1 << 3;
inline constexpr uint64_t stationary = 1 << 4;
inline constexpr uint64_t participatesInCycle = 1 << 5;
inline constexpr uint64_t ignoresCycle = 1 << 6;
inline constexpr uint64_t fullScreenPrimary = 1 << 7;
inline constexpr uint64_t fullScreenAuxiliary = 1 << 8;
inline constexpr uint64_t fullScreenNone = 1 << 9;
inline constexpr uint64_t fullScreenAllowsTiling = 1 << 11;
inline constexpr uint64_t fullScreenDisallowsTiling = 1 << 12;
inline constexpr uint64_t canJoinAllApplications = 1 << 18;
}  // namespace collection

class Window;
class ViewController;
class GraphicsContext;
class Node;
class ViewHost;

// What a window asks of its owner (NSWindowDelegate). Every answer defaults to what a window does alone.
class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  // The user (or performClose) asks to close.
  virtual bool windowShouldClose(Window& /*window*/) { return true; }
  // Before the window closes; the delegate may drop its window here (it is destroyed after the close).
  virtual void windowWillClose(Window& /*window*/) {}
  virtual bool windowShouldZoom(Window& /*window*/, const Rect& /*toFrame*/) { return true; }
};

// The title bar's buttons.
enum class WindowButton : uint8_t { close, miniaturize, zoom };
enum class TitleVisibility : uint8_t { visible, hidden };

class Window {
 public:
  static constexpr const char* kDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
  static constexpr const char* kDidResignKeyNotification = "NSWindowDidResignKeyNotification";
  static constexpr const char* kWillCloseNotification = "NSWindowWillCloseNotification";
  // Posted when a frame change puts the window on a display of another scale.
  static constexpr const char* kDidChangeBackingPropertiesNotification = "NSWindowDidChangeBackingPropertiesNotification";

  // `frame` in AppKit coordinates (the content rectangle; titled windows add no title bar height here).
  // A window is numbered and listed by the window server as it is made; a `deferred` one only when it is
  // first ordered in: until then it has no number (0) and no place in any of the desktop's lists, however
  // often it is drawn.
  Window(Rect frame, uint64_t styleMask, bool isPanel = false, WindowBridge* bridge = nullptr, bool deferred = false);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static void setDefaultBridge(WindowBridge* bridge);
  static WindowBridge* defaultBridge();
  // Every window that exists, in creation order; the one with a window number (none for 0).
  static const std::vector<Window*>& allWindows();
  static Window* withNumber(uint32_t number);
  static Window* keyWindow();
  // The main window: the key window when it can become main, else the frontmost visible window that
  // can (panels and sheets never are); none without one. A panel made key leaves the main window as it is.
  static Window* mainWindow();

  // 0 for a deferred window until it is first ordered in.
  uint32_t windowNumber() const { return number_; }
  // Where the window shows on the desktop (null: nowhere).
  WindowBridge* bridge() const { return bridge_; }
  uint64_t styleMask() const { return style_; }
  bool isPanel() const { return panel_; }

  // ---- Geometry (AppKit coordinates)
  Rect frame() const { return frame_; }
  void setFrame(Rect frame, bool display = true);
  void setFrameOrigin(Point origin);
  void setContentSize(Size size);
  Rect globalFrame() const;  // y down, for the desktop
  void setGlobalFrame(Rect globalFrame);
  double backingScaleFactor() const;

  // Not owned; the delegate clears itself before it goes.
  WindowDelegate* delegate() const { return delegate_; }
  void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

  // ---- Sizing by the user (programmatic frames are taken as given, as AppKit's)
  Size contentMinSize() const { return contentMinSize_; }
  void setContentMinSize(Size size) { contentMinSize_ = size; }
  Size contentMaxSize() const { return contentMaxSize_; }
  void setContentMaxSize(Size size) { contentMaxSize_ = size; }
  // The user drags the resize corner to `size`: a resizable window takes it within its minimum and
  // maximum content size, keeping its top edge; answers the size it took.
  Size userResize(Size size);
  // The zoom button: asks the delegate, then takes `toFrame` (within the size limits); false when
  // refused or the window has no enabled zoom button.
  bool zoom(Rect toFrame);
  // The miniaturise button: false when the window has no enabled miniaturise button.
  bool miniaturize();
  bool isMiniaturized() const { return miniaturized_; }
  // Resizable windows go full screen unless their collection behaviour says none (or auxiliary only).
  bool canEnterFullScreen() const;
  bool isFullScreen() const { return fullScreen_; }
  // Enters full screen on its screen, or leaves it back to the frame it had; false when it cannot.
  bool toggleFullScreen();
  // Horizontally centred on its screen's visible frame, a little above the middle (as AppKit's).
  void center();
  // Places the window's top-left corner at `topLeft` (AppKit coordinates; the zero point leaves the
  // window where it is) and answers the point the next window cascades from: the corner stepped right
  // and down by `cascadeStep` (as cascadeTopLeftFromPoint:).
  static constexpr double cascadeStep = 22;
  Point cascadeTopLeftFromPoint(Point topLeft);
  // The installed platform's screen that holds most of the window.
  std::optional<Screen> screen() const;

  // ---- Title bar
  bool isButtonHidden(WindowButton button) const;
  void setButtonHidden(WindowButton button, bool hidden);
  // A button is enabled when the style mask allows it (closable, miniaturisable, resizable) and it was
  // not disabled.
  bool isButtonEnabled(WindowButton button) const;
  void setButtonEnabled(WindowButton button, bool enabled);
  bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
  void setTitlebarAppearsTransparent(bool on) { titlebarTransparent_ = on; }
  TitleVisibility titleVisibility() const { return titleVisibility_; }
  void setTitleVisibility(TitleVisibility v) { titleVisibility_ = v; }
  // The buttons drawn over a full-size content view's title bar (TitleBarButtons.h): shown ones take
  // the press where they lie, highlight while it is held inside, and act on its release there.
  bool showsTitleBarButtons() const;
  std::optional<WindowButton> titleBarButtonAt(Point windowLocation) const;
  // The button a press holds down with the pointer inside it, drawn highlighted; none.
  std::optional<WindowButton> highlightedTitleBarButton() const;
  // A button's click: close is performClose, miniaturise and zoom the window's own. False when the
  // button is hidden or disabled, or a sheet is up (the window refuses as Command-W does then).
  bool pressTitleBarButton(WindowButton button);
  bool isMovable() const { return movable_; }
  void setMovable(bool on) { movable_ = on; }
  // Whether the window may join a tab group (NSWindowTabbingMode).
  enum class TabbingMode : uint8_t { automatic, preferred, disallowed };
  TabbingMode tabbingMode() const { return tabbingMode_; }
  void setTabbingMode(TabbingMode mode) { tabbingMode_ = mode; }

  // ---- Appearance: none follows the content's (a hosting view's colour scheme), else light.
  std::optional<Appearance> appearance() const { return appearance_; }
  void setAppearance(std::optional<Appearance> appearance);
  Appearance effectiveAppearance() const;

  // ---- State
  int level() const { return level_; }
  void setLevel(int level);
  uint64_t collectionBehavior() const { return collection_; }
  void setCollectionBehavior(uint64_t behavior);
  bool isVisible() const { return visible_; }
  bool isKeyWindow() const { return key_; }
  bool ignoresMouseEvents() const { return ignoresMouse_; }
  void setIgnoresMouseEvents(bool ignores);
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  bool isRuntimeSurface() const { return runtimeSurface_; }
  void setRuntimeSurface(bool on);
  bool hasShadow() const { return hasShadow_; }
  void setHasShadow(bool on) { hasShadow_ = on; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool on) { opaque_ = on; }
  void setBackgroundColor(Color c) { background_ = std::move(c); }
  const Color& backgroundColor() const { return background_; }
  // Panels: become key only when a view that wants keys is clicked.
  bool becomesKeyOnlyIfNeeded() const { return keyOnlyIfNeeded_; }
  void setBecomesKeyOnlyIfNeeded(bool on) { keyOnlyIfNeeded_ = on; }
  // Whether the window leaves the screen while the program is inactive (on for panels, off for other
  // windows, as AppKit's): when the program deactivates, a visible window that hides is taken off the
  // screen, and it comes back in front when the program is active again, unless it was ordered out or
  // shown meanwhile.
  bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
  void setHidesOnDeactivate(bool on) { hidesOnDeactivate_ = on; }
  // Whether the content draws as in the key window of the active program (its control-active state
  // reads key): the key window while the program is active; a subclass that answers true draws so
  // whichever window is key and whether or not the program is active.
  virtual bool hasKeyAppearance() const;
  bool isMovableByWindowBackground() const { return movableByBackground_; }
  void setMovableByWindowBackground(bool on) { movableByBackground_ = on; }
  virtual bool canBecomeKeyWindow() const;
  // Titled windows that are neither panels nor sheets.
  virtual bool canBecomeMainWindow() const;
  // A window shown as a sheet over another one (beginSheet says so): it can be key, never main.
  bool isSheet() const { return sheet_; }
  void setSheet(bool on) { sheet_ = on; }

  // ---- Child windows and sheets. Neither window owns the other; one that goes takes itself out of the
  // other's lists.
  // A child window stays directly above its parent, moves with it, and is ordered out with it
  // (addChildWindow:ordered: above). It takes the parent's level.
  void addChildWindow(Window& child);
  void removeChildWindow(Window& child);
  Window* parentWindow() const { return parent_; }
  const std::vector<Window*>& childWindows() const { return children_; }
  // Shows `sheet` as this window's sheet: its top on the content's top, centred, at this window's level,
  // key. Until it ends, this window refuses clicks and sends its keys to the sheet, and the sheet moves
  // with it. A window that has a sheet already attaches the new one to that sheet, as sheets stack.
  // `completion` runs when the sheet ends (endSheet, or the sheet ordered out or destroyed).
  void beginSheet(Window& sheet, std::function<void()> completion = nullptr);
  // The one presenter of a sheet that is nobody's presentation: shows `sheet` as above and owns it. Once
  // it ends (endSheet, ordered out or closed, or the window it hangs on gone) the completion runs and the
  // sheet is let go through EventDelivery::release. Answers the sheet, which lives until then: hold its
  // number (windowNumber, withNumber), not the reference, past that. Defined in SheetWindow.cpp.
  Window& beginSheet(std::unique_ptr<Window> sheet, std::function<void()> completion = nullptr);
  // Takes the sheet off (ordered out), gives the keys back to this window and runs the completion.
  void endSheet(Window& sheet);
  Window* attachedSheet() const { return attachedSheet_; }
  Window* sheetParent() const { return sheetParent_; }
  // The window at the bottom of the chain of sheet parents and parent windows (itself when it has none).
  Window& rootPresenter();
  const Window& rootPresenter() const { return const_cast<Window*>(this)->rootPresenter(); }
  // A key non-activating panel gets the keys also while another application is frontmost.
  bool receivesKeysWhileInactive() const { return panel_ && (style_ & kNonactivatingPanel) && key_ && visible_; }
  // The window that a key typed now reaches: the key window while the program is active; while another
  // application is frontmost, only a key non-activating panel; else none.
  static Window* keyEventTarget(bool programIsActive);

  // ---- Ordering
  void orderFront();
  void orderFrontRegardless();
  virtual void makeKeyAndOrderFront();
  void makeKey();
  void resignKey();
  // Directly behind the window numbered `relativeTo`; to the front when the bridge cannot place it.
  void orderBelow(uint32_t relativeTo);
  virtual void orderOut();
  // Tells the delegate and posts the will-close notification, then hides; the window object stays until
  // destroyed.
  virtual void close();
  // The Escape key reached the window unhandled (cancelOperation:); true when the window acted on it.
  virtual bool cancelOperation() { return false; }
  // Step 4 of the key path (KeyPath.h): a key without Command that nothing focused took presses the
  // default or cancel button of the window's front content (a view with the default or cancel action's
  // keyboard shortcut, or a represented view it shows answering for its own); a popover's, sheet's or
  // alert's window answers as its kind does. True when something took the key.
  virtual bool performDefaultOrCancel(const KeyEvent& event);
  // A press landed in another window of the program that does not hang on this one (a transient popover
  // closes); the press still goes on to where it landed.
  virtual void clickedOutside() {}
  // The close button or Command-W: refused (false) without an enabled close button or when the delegate
  // says no.
  bool performClose();
  // The window's part of the responder chain: "performClose:", "performMiniaturize:", and "undo:" and
  // "redo:" through its undo manager.
  bool tryToPerform(const std::string& action);

  // ---- Content
  void setContentView(std::unique_ptr<PlatformView> view);
  PlatformView* contentView() const { return content_.get(); }
  // The controller's view becomes the content view; the window keeps the controller.
  void setContentViewController(std::unique_ptr<ViewController> controller);
  // A declarative root in a HostingView as the content view.
  HostingView& setContentRootView(View root);
  HostingView* hostingView() const;
  // The content's ideal size (a hosting view's fitting size, else the content view's intrinsic size).
  Size fittingSize();

  // The window's one responder, which gets its keys first: none; a platform view in this window's tree
  // (under the content view, or represented inside a declarative host of it); or a declarative view of a
  // host shown in this window, whose hosting view then reads as the first responder. A view that leaves
  // the tree stops being it (viewWillLeave). Debug builds check it at every read.
  PlatformView* firstResponder() const;
  // False when the view refuses (or the current one will not resign). `view` is none or in this window;
  // the hosting view that shows the declarative focus keeps it.
  bool makeFirstResponder(PlatformView* view);
  // The declarative side of the same responder: the view of `host` (shown in this window) that has the
  // keyboard focus, the node of a represented view when a platform view inside it is the responder;
  // none. ViewHost::focusedNode reads it.
  Node* focusedNode(const ViewHost& host) const;
  // Gives the keys to `node` of `host` (null: to the host's content with nothing focused); a represented
  // view's node gives them to its key view, the one under `clickedAt` (its node's space) when a click
  // gave it the focus. False when the current responder will not resign. ViewHost::focus calls it.
  bool focusNode(ViewHost& host, Node* node, std::optional<Point> clickedAt = std::nullopt);
  // A host shown in this window from now on, that had a focus of its own before (a presentation's
  // content mounted before its window): the window takes it over while its responder is none or the
  // host's hosting view.
  void adoptFocus(ViewHost& host, Node* node);
  UndoManager& undoManager() { return *undo_; }
  const std::shared_ptr<UndoManager>& undoManagerPointer() const { return undo_; }
  // Shares another window's undo stack (a presented sheet undoes in its presenter's).
  void setUndoManager(std::shared_ptr<UndoManager> undo) {
    if (undo) undo_ = std::move(undo);
  }

  // ---- Input (window coordinates: points, y down from the content's top-left). The application-local
  // event monitors see every event first.
  bool sendMouse(const MouseEvent& event);
  // How many mouse, scroll and key events the window has handled to the end (one that closes it is not
  // over while it closes): whether any reached it between two moments.
  uint64_t eventsHandled() const { return eventsHandled_; }
  // A left or right mouse-down is about to be handled (sendEvent: of panels that report clicks).
  virtual void mouseDownWillBeHandled(const MouseEvent& /*event*/) {}
  bool sendScroll(const ScrollEvent& event);
  bool sendKey(const KeyEvent& event);
  // The combined modifier state changed while the window is key (flagsChanged:).
  void sendFlagsChanged(uint64_t modifierFlags);
  // Overridable steps of key handling, as a window subclass overrides them: a Command key down is offered
  // here after the content's own shortcuts (true: handled, nobody else sees it); a key down for the
  // window's views, which the default offers along the responder chain from the focused view (true when
  // something took it; false leaves it to the default and cancel buttons, then Escape's cancel); a
  // modifier change; the window just resigned key status.
  virtual bool performKeyEquivalent(const KeyEvent& /*event*/) { return false; }
  virtual bool keyDown(const KeyEvent& event);
  virtual void flagsChanged(uint64_t /*modifierFlags*/) {}
  virtual void didResignKey() {}
  std::optional<Cursor> cursor() const { return cursor_; }
  // Shows `cursor` now, as a view sets one for the length of a drag: it stays until the pointer's next
  // move reads the cursor rectangles again (a drag does not).
  void setCursor(Cursor cursor) { cursor_ = cursor; }
  // Starts a drag of the window by the left mouse-down being handled now (as performWindowDrag with
  // the current event): the window follows the pointer until the button goes up, and the views get
  // none of the drag. A press on a view whose mouseDownCanMoveWindow() is true starts one by itself.
  // False outside a left mouse-down, or when the window is not movable.
  bool performDrag();
  bool isBeingDragged() const { return drag_.has_value(); }
  // The deepest view under a point in window coordinates, a platform view represented in declarative
  // views included; none over no view.
  PlatformView* viewAt(Point windowLocation) const;
  // The window handling a mouse-down at this moment: how a view outside a window's view tree (a platform
  // view represented in declarative views) finds the window its press landed in.
  static Window* handlingMouseDown();
  // The type number of the event a window is handling now (NSApp.currentEvent.type: 1 left down, 10 key
  // down, ...); none between events.
  static std::optional<uint32_t> currentEventType();

  // ---- Drawing
  // The window's content drawn at `scale` (its background, then the content view).
  Bitmap render(double scale);
  // The content laid out as its next drawing would lay it out, at the window's size, drawing nothing: a
  // hidden window made ready ahead of its show builds what it will show now. With `asShownKey`, in the
  // control-active state its content would have if it were shown now as the key window (a panel made key
  // as it is ordered in, over another application's windows), which such a show then finds it built in.
  void layoutIfNeeded(bool asShownKey = false);

  // Internal: a view in this window was removed.
  void viewWillLeave(PlatformView* view);

 private:
  void push();
  // Numbers and lists a window first ordered in, with its record; false when it already was.
  bool enterWindowServer();
  void prepareBackingStore() const;
  // Shown and in the window server, its record pushed; a window not shown before gets its backing store.
  void comeOnScreen();
  void updateTracking(const MouseEvent& e);
  // A press on a title-bar button, its drags and its release: true when the event was the button's.
  bool trackTitleBarButton(const MouseEvent& e);
  void drawTitleBarButtons(GraphicsContext& ctx, Appearance appearance) const;
  void moveByDrag(Point windowLocation);
  struct DownInFlight {
    Window* window;
    MouseEvent event;
  };
  static DownInFlight*& currentDown();
  OwnWindow record() const;

  void setSize(Size size);
  Size clampedContentSize(Size size) const;
  // The program stopped or started being active: a window that hides on deactivation leaves or returns.
  void programDidResignActive();
  void programDidBecomeActive();
  // The sheet leaves its parent; the parent takes the keys back when the sheet had them.
  void detachFromSheetParent();
  // Moves the attached sheet and the child windows by the parent's move.
  void moveAttached(double dx, double dy);
  void orderAttachedFront();

  WindowBridge* bridge_{nullptr};
  WindowDelegate* delegate_{nullptr};
  Size contentMinSize_{0, 0};
  Size contentMaxSize_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  bool miniaturized_{false};
  bool fullScreen_{false};
  Rect frameBeforeFullScreen_;
  uint8_t hiddenButtons_{0};
  uint8_t disabledButtons_{0};
  struct TitleBarPress {
    WindowButton button;
    bool inside;
  };
  std::optional<TitleBarPress> titleBarPress_;
  bool titlebarTransparent_{false};
  TitleVisibility titleVisibility_{TitleVisibility::visible};
  bool movable_{true};
  TabbingMode tabbingMode_{TabbingMode::automatic};
  std::optional<Appearance> appearance_;
  std::unique_ptr<ViewController> contentController_;
  uint32_t number_{0};
  uint64_t eventsHandled_{0};
  uint64_t style_{0};
  bool panel_{false};
  bool sheet_{false};
  Window* parent_{nullptr};
  std::vector<Window*> children_;
  Window* sheetParent_{nullptr};
  Window* attachedSheet_{nullptr};
  std::function<void()> sheetCompletion_;  // kept by the sheet, run when it ends
  Rect frame_;
  double backingScale_{0};  // the scale last seen, so that only a change is posted
  int level_{kNormalWindowLevel};
  uint64_t collection_{0};
  bool visible_{false};
  bool key_{false};
  bool ignoresMouse_{false};
  double alpha_{1};
  std::string title_;
  bool runtimeSurface_{false};
  bool hasShadow_{true};
  bool opaque_{true};
  Color background_{Color::system(SystemColor::windowBackground)};
  bool keyOnlyIfNeeded_{false};
  bool hidesOnDeactivate_{false};
  bool hiddenByDeactivation_{false};
  std::vector<ObserverToken> activation_;
  bool movableByBackground_{false};
  std::unique_ptr<PlatformView> content_;
  // The one responder: a platform view, or (focusHost_ set) the hosting view of a host and the serial of
  // its focused view, zero for none; see firstResponder().
  PlatformView* firstResponder_{nullptr};
  ViewHost* focusHost_{nullptr};
  std::weak_ptr<bool> focusHostAlive_;
  uint64_t focusNode_{0};
  // Moves the responder, telling the views that resign and become it and the hosts whose focus changes.
  bool changeResponder(PlatformView* view, ViewHost* host, uint64_t node, bool notify = true);
  ViewHost* focusHost() const { return focusHostAlive_.expired() ? nullptr : focusHost_; }
  PlatformView* mouseTarget_{nullptr};
  bool targetGotDown_{false};
  // A window drag: where the press was on the desktop (y down) and the frame origin then (AppKit's).
  struct Drag {
    Point pressPoint;
    Point startOrigin;
  };
  std::optional<Drag> drag_;
  std::shared_ptr<UndoManager> undo_;
  std::optional<Cursor> cursor_;
};

}  // namespace quillmere::platform::ui
