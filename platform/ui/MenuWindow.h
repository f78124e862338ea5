// MenuWindow: the window every open menu shows in (a pop-up button's, a pull-down's, a context menu, the
// menu-bar extra's): borderless, at the pop-up menu level, placed as the system places menus (a pop-up
// with its selected item over its button, a pull-down below its button, a context menu at the pointer)
// and kept on its screen. It draws its items: checkmarks, symbols, titles, key equivalents right-aligned,
// separators, section headers, disabled items dimmed and the highlighted row, in light or dark. It is
// never wider than its screen's visible frame (a long title ends in an ellipsis, its key equivalent
// stays whole) and never taller: a menu that does not fit is cut at the screen's edge and scrolls, with
// a scroll arrow at each cut end that scrolls while the pointer rests on it, the scroll wheel, and the
// keyboard bringing the highlighted item into view.
//
// While it is open it tracks, as a menu does: every mouse event of the program comes to it first
// (Window::sendMouse hands them over) and it stands first on the key path (KeyPath.h), so nothing under
// it sees them. The pointer highlights
// the enabled item under it; a click on an enabled item, or a press that opened the menu dragged onto an
// item and released, chooses it; Up and Down move the highlight over the enabled items, Return and Space
// choose the highlighted one, an item's key equivalent chooses it, typing highlights the first item that
// begins with what was typed (a pause of a second starts again), Escape closes, and a click outside
// closes the menu and does nothing else. An item with alternates shows the alternate whose modifiers are
// held. One menu is open at a time: opening one closes the other. Main thread.
//
//   MenuWindow::Options o;
//   o.items = menuItems(views);
//   o.anchor = buttonFrameGlobal;
//   o.placement = MenuPlacement::popUp;
//   auto menu = MenuWindow::open(std::move(o));   // tracks until chosen or closed
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

// The size a menu of these items is drawn at, at least `minWidth` wide.
Size menuSize(const std::vector<MenuItem>& items, double minWidth = 0);

class TransientSurface;

class MenuWindow final : public Window {
 public:
  struct Options {
    std::vector<MenuItem> items;
    // Global, y down: the button a pop-up or pull-down opens from; a context menu's point (no size).
    Rect anchor;
    MenuPlacement placement{MenuPlacement::pullDown};
    // A pull-down whose trailing edge lines up with its button's.
    bool alignsTrailing{false};
    Appearance appearance{Appearance::aqua};
    WindowBridge* bridge{nullptr};  // null: the default bridge
    // Called once when the menu closes, chosen or not, before a chosen item's action runs.
    std::function<void()> onClose;
    // Opened by a press still down outside any of the program's windows (on its status item): its drag
    // and release come to the menu as those of a press in a window do.
    bool openedByPress{false};
  };

  // Opens a menu (closing the one open) and starts tracking it. The caller owns it; a menu let go while
  // it handles an event lives until that event is over.
  static std::shared_ptr<MenuWindow> open(Options options);
  // The menu being tracked; none while no menu is open.
  static MenuWindow* tracking();
  // Destroys a menu now, or once the event it is handling is over.
  static void release(std::shared_ptr<MenuWindow> menu);

  ~MenuWindow() override;

  const std::vector<MenuItem>& items() const { return items_; }
  bool isOpen() const { return open_; }
  // Closes without choosing (Escape, a click outside, the owner going away).
  void cancel();
  // Chooses the enabled item with that title (or path "Sub/Item"), as accessibility presses it: the menu
  // closes, then the item runs. False when there is no such enabled item.
  bool choose(const std::string& path);

  // ---- Geometry (window coordinates: points, y down)
  struct Row {
    Rect frame;
    std::size_t item;  // index into items()
  };
  // Where each row lies now: scrolled rows move, and may lie under a scroll arrow or outside the window.
  const std::vector<Row>& rows() const { return rows_; }
  // The frame, in global coordinates, of the row of the item with that title or identifier, where it lies
  // now; none when the menu has no such row.
  std::optional<Rect> globalFrameOfItem(const std::string& titleOrIdentifier) const;
  // The row under a point (window coordinates) whose item can be chosen; none elsewhere (a scroll arrow
  // included).
  std::optional<std::size_t> choosableRowAt(Point local) const;
  std::optional<std::size_t> highlightedRow() const { return highlighted_; }
  // The item a row shows now: its alternate while that alternate's modifiers are held.
  const MenuItem& shownItem(std::size_t row) const;

  // ---- Scrolling (window coordinates)
  // How far the rows are scrolled up: 0 shows the first, maximumScrollOffset() the last.
  double scrollOffset() const { return scrollOffset_; }
  double maximumScrollOffset() const;
  // The band the rows show in, between the scroll arrows shown.
  Rect rowViewport() const;
  // The arrow at the top (towards the first item) or at the bottom; none while that end is not cut.
  std::optional<Rect> scrollArrowFrame(bool towardsTop) const;

  // ---- Tracking: the program's events while the menu is open (global location, y down)
  bool trackMouse(const MouseEvent& event, Point global);
  bool trackScroll(const ScrollEvent& event, Point global);
  bool trackKey(const KeyEvent& event);
  // The held modifiers changed: alternates show or go.
  void trackModifiers(uint64_t modifierFlags);

  // Drawing of the content view.
  void drawMenu(GraphicsContext& ctx) const;

 private:
  explicit MenuWindow(Options options, Rect appKitFrame, std::vector<Row> rows, double titleX, double contentHeight);
  bool isChoosable(std::size_t row) const;
  void setHighlight(std::optional<std::size_t> row);
  void moveHighlight(int step);
  void typeSelect(const std::string& typed);
  void setScrollOffset(double offset);
  void scrollRowIntoView(std::size_t row);
  // The pointer rests at `local`: on a scroll arrow it scrolls that way until it leaves or the end shows.
  void pointerAt(std::optional<Point> local);
  void autoScroll();
  void chooseRow(std::size_t row);
  void end();
  uint64_t heldModifiers() const;

  std::vector<MenuItem> items_;
  std::vector<Row> rows_;
  double titleX_;
  Appearance appearance_;
  std::function<void()> onClose_;
  std::optional<std::size_t> highlighted_;
  bool open_{true};
  // The press that opened the menu is still down: its release chooses only after it moved.
  bool openingPress_{false};
  bool pressMoved_{false};
  bool buttonDown_{false};
  uint64_t eventModifiers_{0};
  // The rows' whole height, padding included; taller than the window when the menu scrolls.
  double contentHeight_;
  double scrollOffset_{0};
  // The pointer's last place over the menu, and the scroll arrow it rests on (-1 top, 1 bottom).
  std::optional<Point> pointer_;
  int autoScrolling_{0};
  ScopedTimer autoScroll_;
  // What was typed so far, lowercased, and when the last of it was.
  std::string typed_;
  Duration typedAt_{0};
  // Its place first on the key path while it is open.
  std::unique_ptr<TransientSurface> keys_;
};

}  // namespace quillmere::platform::ui
